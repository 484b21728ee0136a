#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QFocusEvent;

// The mark of the control that has the keyboard's focus: a ring in the palette's focus colour
// (Palette::paintFocusRing) laid around the control, over its parent and above the control in the stack,
// so that it never moves the layout and whatever lies over the control covers its ring too, while the
// neighbours that only meet its margin do not cut it. Where the parent, or what holds it (a scroll view, a
// box), ends at the control's edge the ring runs just inside that edge.
//
// It shows while the keyboard leads: from a Tab or Shift+Tab (or Space, Return or Enter on a control) until
// the next mouse press or touch, on whatever control then holds the focus (moved there by Tab, by Return in a
// form, or by Qt when a screen hides), unless a click gave it. So a screen that focuses a field as it opens
// shows no ring until the user turns to the keyboard. A control that a scroll view holds out of sight is
// scrolled into view as the ring comes to it. The main window installs it for the whole application.
//
// A widget that takes the focus without being a control (an alert's mask, the busy overlay) shows no ring,
// and a list puts it on its focused row: see setTarget.
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    // Starts following the application's focus; harmless to call again.
    static void install();

    // While `owner` has the focus, the ring goes on `target` instead, just inside its edge when `inside`;
    // a null target: no ring for `owner`. Calling it again moves the ring at once.
    static void setTarget(QWidget* owner, QWidget* target, bool inside = false);

    // What the ring marks while `focus` has the focus: the target given for it, else `focus` itself.
    static QWidget* targetFor(QWidget* focus);

    // The ring shown now, or nullptr; the widget it marks (tests).
    static FocusRing* shown();
    QWidget* target() const { return m_target; }
    // Whether the keyboard leads, so that focus shows (tests).
    static bool keyboardLeads();
    // For what opens (a sheet, a picker, an alert): while a key's press or release is being handled, so
    // that the key opened it, puts the focus on `choice` (its first choice, or its default) with the ring
    // shown, as the keyboard now leads; false (and nothing changes) otherwise: opened by a tap, or later by a
    // reply.
    static bool showOnKey(QWidget* choice);
    // Whether a key's press or release is being handled now, so that what opens now is opened by that key.
    static bool keyActsNow();
    // Where `area` (in the coordinates of `target`'s parent) starts below what is laid over its top across
    // its whole width (a section's title over a row taller than its list); its own top when nothing is.
    static int topUncovered(const QWidget* target, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QWidget* parent);
    friend class FocusRingFollower;
    void mark(QWidget* target, bool inside);
    void place();

    QPointer<QWidget> m_target;
    bool m_inside = false;
};
