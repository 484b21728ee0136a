#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QKeyEvent;
class QWidget;

// The rules for keys that hold in every window of the app, whatever screen is shown. The main window
// installs them for the whole application.
//
// A held key acts once. The window system repeats a held key: X11's auto-repeat reaches Qt as press and
// release pairs flagged isAutoRepeat(), while a VNC viewer and some platforms send further presses without
// releases and without the flag. X sends each repeat as a release and a press with one timestamp, and Qt's
// xcb flags the pair only when it finds the press already queued as it handles the release; on a busy
// machine it often does not. So a press is a repeat when it is flagged, when its key is already down
// (pressed, and no release seen since), or when it comes right after its key's release with the release's
// timestamp (a key released in the millisecond it went down was not held, so that release starts nothing).
// What is down is forgotten when the app loses activation, as the releases then go to another program.
//
// A repeat goes only where its press went: to the control that took the fresh press. When the press moved
// the focus (Return walks a form's fields) or opened something, its repeats are dropped; Tab and Shift+Tab
// are left to walk on, as moving the focus is what they are for. Repeats of Escape never act (no back, no
// alert answered, no panel closed); repeats of Return, Enter and Space press nothing: they reach only a text
// input that types them (Space in any editable field, Return and Enter in an editable multi-line one).
// Other keys repeat as usual.
//
// Enter presses the focused button, once per press, as Space does on its release.
class KeyPolicy : public QObject
{
    Q_OBJECT
public:
    // Starts applying the rules; harmless to call again.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyPolicy(QObject* parent);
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
    // The last key event judged, when it was a key's plain release after the key was held: the release of
    // an unflagged X repeat pair (0 when not).
    quint64 m_pairKey = 0;
    quint64 m_pairAt = 0;
    // The event being delivered: the window hands it to its focused widget, which hands it up to its
    // parents; it is judged once, where it is first seen.
    const QKeyEvent* m_event = nullptr;
    QPointer<QObject> m_receiver;
    int m_type = 0;
    int m_key = 0;
    quint64 m_timestamp = 0;
    bool m_autoRepeat = false;
};
