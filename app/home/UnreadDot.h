#pragma once

class QLabel;
class QWidget;

// The red dot of unread items on a home tile or a service-centre row: a circle 12 points across, without a
// number, hidden until the counter it watches is 1 or more. It is the host's child named "unreadDot".
namespace UnreadDot {
inline constexpr int size = 12;

// Adds a hidden dot to `host` with its top left corner at (x, y); returns it.
QLabel* addTo(QWidget* host, int x, int y);
// The dot of `host`, or nullptr when it has none.
QLabel* of(const QWidget* host);
// Shows or hides the dot of `host`, if it has one.
void setShown(QWidget* host, bool shown);
// Whether `host` has a dot that is not hidden.
bool isShown(const QWidget* host);
} // namespace UnreadDot
