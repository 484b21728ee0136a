#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// Tab as a keyboard-only user presses it, checked on what the window draws. The screen-test stage walks the
// screen every test leaves (ScreenTest), so every screen the tests open is walked, as it is when the test
// ends: with its data, and with the panel or alert open over it.
namespace TabWalk {

// What one walk found: the faults (empty when none), the stops in the order Tab reached them, what was
// walked (the top screen's class, or the panel's), and whether a stop lay below the window's edge before
// Tab scrolled it into view.
struct Result
{
    QStringList faults;
    QList<QWidget*> stops;
    QString where;
    bool tallerThanWindow = false;
};

// What a walk of `window` walks: the open panel's class, else the top screen's (names as nameOf gives them).
QString subject(QWidget* window);

// Presses Tab in `window` from its last stop until the focus comes back to the first stop; the focus is on
// the stops in reading order (each stop's top not above the previous one's row; within a row, left to
// right; apart from the wrap from the last to the first), every stop carries the focus ring drawn whole
// (checked on the window's pixels), and Tab reaches every control that FocusChain counts as one, those
// that a scroll view holds below the fold included. With a panel or alert open, inside it only.
// `Rings::Unchecked` leaves out the look at the drawn pixels (a walk for what Tab reaches, many times over).
enum class Rings { Checked, Unchecked };
Result walk(QWidget* window, Rings rings = Rings::Checked);

// A fault when the focus ring does not go whole round `marked` in the window's drawn pixels, else empty.
QString ringFault(QWidget* window, QWidget* marked);

// The control that the ring marks for the focused `focus` (a list's focused row, else the control).
QWidget* markedBy(QWidget* focus);

// Whether Tab may go from `previous` to `next` (rectangles in one coordinate system): `next` lies on a
// later row, or on the same row further right.
bool readsAfter(const QRect& previous, const QRect& next);

// A short name of `widget` for messages.
QString nameOf(const QWidget* widget);

// The kind of each stop a walk reached (its class and object name), to compare the stops of one screen
// under other data, whose widgets are others.
QStringList kinds(const Result& result);
// The kinds of stop that `before` has more of than `after` (each named as often as it is missing): what a
// screen no longer lets Tab reach.
QStringList lostStops(const QStringList& before, const QStringList& after);

} // namespace TabWalk
