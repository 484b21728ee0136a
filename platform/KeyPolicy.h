#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class QKeyEvent;
class QWidget;

// The rules for keys that hold in every window of the app, whatever screen is shown. The main window
// installs them for the whole application.
//
// A held key acts once. The window system says which presses are repeats: most platforms flag them
// isAutoRepeat(). X11 sends a held key as release and press pairs, which Qt's xcb flags only when it finds
// the press already queued as it handles the release, so on X11 the app asks the server for XKB's detectable
// auto-repeat when it starts: the server then sends a held key as presses and one release at the end, and a
// press of a key that is already down (pressed, and no release seen since) is a repeat, and nothing else is
// (Qt's xcb still flags a release and a press that share a timestamp: two taps in one millisecond). Where
// the server refuses, or on another platform, only the flag tells a repeat: two taps, however close, are two
// presses, and a release of a key that is not down changes nothing. A press made without a timestamp (a
// test's, an accessibility tool's) never counts as down, as no release may follow it.
//
// A key's down state ends when its release reaches any window of the app, and when the window loses the
// keyboard (to another window of the app, another program, a grab), as the release may then go where the
// app never sees it. On X the app reads the server's own key events and focus changes as its connection
// receives them (a native event filter), before an input method takes a release for itself (a pinyin
// method takes a letter's release by how it reads: a capital let go after Shift reads as the lower-case
// letter whose press the method takes) and before Qt drops one sent to a window that a modal dialog blocks
// (the album's file dialog, where the window manager leaves the keyboard with the main window): whether a
// press came while its key was down is read from them. For keys the server did not send (made by
// the app or a test), what the app's windows received tells, forgotten when the focus window changes or the
// app loses activation.
//
// A repeat goes only where its press went: to the control that took the fresh press. When the press moved
// the focus (Return walks a form's fields) or opened something, its repeats are dropped. The keys that walk
// the focus (walksTheFocus: Tab, Shift+Tab, the arrows) are left to walk on while held, as Qt walks them.
// Escape, Return, Enter and Space act once per press: repeats of Escape never act (no back, no alert
// answered, no panel closed); repeats of Return, Enter and Space press nothing: they reach only a text input
// that types them (Space in any editable field, Return and Enter in an editable multi-line one). Other keys
// repeat as usual.
//
// Enter presses the focused button, once per press, as Space does on its release.
class KeyPolicy : public QObject
{
    Q_OBJECT
public:
    // Starts applying the rules; harmless to call again.
    static void install();

    // Whether the window system sends a held key as presses of a key that is down (X11 with detectable
    // auto-repeat granted). install() sets it from the X server's answer; a test that sends keys that way
    // through Qt's window system interface says so.
    static bool heldKeysComeAsPresses();
    static void setHeldKeysComeAsPresses(bool asPresses);
    // The X server's answer to the request for detectable auto-repeat, as "supported <0|1> set <0|1>" or
    // "error <code>"; empty where the app is not on X11.
    static QString detectableAutoRepeatAnswer();

    // The keys whose repeats walk on while held: each repeat moves the focus a step, as a press does.
    static bool walksTheFocus(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ServerKeys;

    explicit KeyPolicy(QObject* parent);
    ~KeyPolicy() override;
    bool seenAlready(QObject* watched, const QKeyEvent* key);
    bool handedOn(const QKeyEvent* key) const;
    bool judgePress(QObject* watched, const QKeyEvent* key);
    void judgeRelease(const QKeyEvent* key);
    void forgetKeys();

    // The keys down, by the key's scan code where the platform gives one, else by its key code.
    QSet<quint64> m_down;
    // Where each key's last fresh press went, and the timestamps of its last press and release.
    QHash<quint64, QPointer<QObject>> m_pressedOn;
    QHash<quint64, quint64> m_pressedAt;
    QHash<quint64, quint64> m_releasedAt;
    // The event being delivered: the window hands it to its focused widget, which hands it up to its
    // parents; it is judged once, where it is first seen.
    const QKeyEvent* m_event = nullptr;
    QPointer<QObject> m_receiver;
    int m_type = 0;
    int m_key = 0;
    quint64 m_timestamp = 0;
    bool m_autoRepeat = false;
    // The X server's key events, where the server sends held keys as presses.
    std::unique_ptr<ServerKeys> m_serverKeys;
};
