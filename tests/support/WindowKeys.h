#pragma once

// Keys as the window system delivers them: through Qt's window system interface, so that Qt's whole
// delivery runs (the shortcut override, the window, its focused widget, the parents it passes the key to).
// The event loop turns after each event, as it does between the events of a real key, so that what a key
// queued (an alert's answer, a form's submission) happens before the next one arrives. Each key's events
// carry timestamps of their own, later than the last, as a keyboard's do (a repeat shares its release's).

#include "platform/KeyPolicy.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWindow>
#include <QtTest>

namespace WindowKeys {

// How a held key repeats: as release and press pairs with one timestamp flagged isAutoRepeat() (X11's
// auto-repeat as Qt's xcb flags it), or as further presses of the key while it is down, without releases
// and without the flag (an X server that grants detectable auto-repeat). A hold of the second kind says so
// to the app's key rules for its length, as the X server's answer does (KeyPolicy).
enum class Repeat { FlaggedPairs, PlainPresses };

// Hands one key event to the window system interface with the given timestamp, delivered at once.
void deliver(QWindow* window, ulong timestamp, QEvent::Type type, Qt::Key key,
             Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat);

// A timestamp later than any this has given, and than the time since it first gave one.
ulong nextTimestamp();

inline QString textOf(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    default:
        break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter = QChar(u'a' + (key - Qt::Key_A));
        return modifiers & Qt::ShiftModifier ? QString(letter.toUpper()) : QString(letter);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    return {};
}

inline void send(QWindow* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                 bool autoRepeat = false, ulong timestamp = 0)
{
    deliver(window, timestamp ? timestamp : nextTimestamp(), type, key, modifiers, textOf(key, modifiers),
            autoRepeat);
    QCoreApplication::processEvents();
}

inline void press(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    send(window, QEvent::KeyPress, key, modifiers);
}

inline void release(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    send(window, QEvent::KeyRelease, key, modifiers);
}

inline void click(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    press(window, key, modifiers);
    release(window, key, modifiers);
}

// The key goes down, repeats `repeats` times the given way, then comes up.
inline void hold(QWindow* window, Qt::Key key, int repeats, Repeat how, Qt::KeyboardModifiers modifiers = {})
{
    const bool asPressesBefore = KeyPolicy::heldKeysComeAsPresses();
    KeyPolicy::setHeldKeysComeAsPresses(how == Repeat::PlainPresses);
    press(window, key, modifiers);
    for (int i = 0; i < repeats; ++i) {
        const ulong at = nextTimestamp();
        if (how == Repeat::FlaggedPairs)
            send(window, QEvent::KeyRelease, key, modifiers, true, at);
        send(window, QEvent::KeyPress, key, modifiers, how == Repeat::FlaggedPairs, at);
    }
    release(window, key, modifiers);
    KeyPolicy::setHeldKeysComeAsPresses(asPressesBefore);
}

inline const char* nameOf(Repeat how)
{
    return how == Repeat::FlaggedPairs ? "flagged release and press pairs"
                                       : "presses of a key that is down (detectable auto-repeat)";
}

} // namespace WindowKeys

Q_DECLARE_METATYPE(WindowKeys::Repeat)
