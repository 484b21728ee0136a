#pragma once

#include <QString>

// The X server's own keyboard, reached as a user's keyboard reaches it: keys go down and up in the server
// (its test extension), and the server's auto-repeat repeats a key held down. Its own connection to the
// display named by DISPLAY. (Xlib's names clash with the app's and Qt's, so they stay in the source file.)
class XKeyboard
{
public:
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // Turns the server's auto-repeat on at `delayMs` and `perSecond`; what the server then holds for the
    // Escape key, as "delay <ms> interval <ms> on <all keys> escape <this key>".
    QString setAutoRepeat(unsigned delayMs, unsigned perSecond);

    void escape(bool down);
    // A key that does nothing on any screen, pressed and released: once its release has reached the app,
    // everything the server sent before it has.
    void marker();

private:
    void fake(unsigned long symbol, bool down);

    void* m_display = nullptr;
};
