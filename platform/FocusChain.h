#pragma once

#include <QList>
#include <QRect>

class QWidget;

// Where Tab and Shift+Tab take the keyboard's focus in the app's windows: to the next control that a tap
// could reach, in reading order (rows from the top down, each row from left to right; what a scroll view or
// box holds reads where the box lies, in the same order inside it; a list's rows read after its header). A
// stop is enabled, shown, of some size, not cut away by what holds it and not covered by something laid over
// it (a dimmed mask, a panel, an alert). A scroll view's content counts whole, as a finger can scroll to it:
// the control that carries the focus ring is scrolled into view (bringIntoView). While a panel or dialog is
// open over the screen, Tab goes round the stops inside it only. The main window sends every Tab of its
// widgets here, so the rule holds on every screen; alerts and the home's arrows ask here too.

namespace FocusChain {

// The stops inside `within`, in reading order.
QList<QWidget*> stops(QWidget* within);

// The stop after `from` (before it when not `forward`) among the widgets inside `within` (a window, or the
// panel open in it); nullptr when there is no other. Round again at either end. `from` may be null,
// outside `within` or no stop itself (a field that just hid): the first (last) stop, or the one that reads
// after it.
QWidget* next(QWidget* within, QWidget* from, bool forward);

// Whether Tab may stop on `widget` now.
bool isStop(const QWidget* widget);

// The part of `widget` that shows in its window once the scroll views that hold it have scrolled it into
// view, in window coordinates; empty when it cannot be seen there (hidden, cut away, covered).
QRect shownRect(const QWidget* widget);

// Scrolls the scroll views (and Qt's scroll areas) that hold `widget` (innermost first) until it is in view,
// with `margin` pixels
// around it where the content allows (the focus ring's); a paging view turns to the page where `widget`
// starts. A view that a finger is dragging is left where it is. The focus ring calls this for the control
// it comes to, which is how the keyboard's focus is brought into view.
void bringIntoView(QWidget* widget, int margin = 0);

// After `view` scrolled a page (Page Down when `down`): when the focus lies inside it on a control that went
// out of sight, it goes to the first control of `view` wholly in sight (the last, going up), so that the ring
// stays where the user looks. A list's own rows are the list's (TableView).
void keepFocusInSight(QWidget* view, bool down);

} // namespace FocusChain
