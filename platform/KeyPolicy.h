#pragma once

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
// releases and without the flag. So a press is a repeat when it is flagged, or when its key is already down
// (pressed, and no release seen since); what is down is forgotten when the app loses activation, as the
// releases then go to another program. Repeats of Escape never act (no back, no alert answered, no panel
// closed); repeats of Return, Enter and Space press nothing: they reach only a text input that types them
// (Space in any editable field, Return and Enter in an editable multi-line one). Other keys repeat as usual.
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
    bool judgePress(QObject* watched, const QKeyEvent* key);

    // The keys down, by the key's scan code where the platform gives one, else by its key code.
    QSet<quint64> m_down;
    // The event being delivered: the window hands it to its focused widget, which hands it up to its
    // parents; it is judged once, where it is first seen.
    const QKeyEvent* m_event = nullptr;
    QPointer<QObject> m_receiver;
    int m_type = 0;
    int m_key = 0;
    quint64 m_timestamp = 0;
    bool m_autoRepeat = false;
};
