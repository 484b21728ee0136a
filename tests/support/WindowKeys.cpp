/*
 * Hands key events to Qt's window system interface for delivery at once, and gives out timestamps
 * that only rise.
 */
#include "tests/support/WindowKeys.h"

#include <QElapsedTimer>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>

namespace WindowKeys {

void deliver(QWindow* window, ulong timestamp, QEvent::Type type, Qt::Key key,
             Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat)
{
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, timestamp, type, key, modifiers, text, autoRepeat);
}

ulong nextTimestamp()
{
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid())
        clock.start();
    // One past the last keeps timestamps rising within one millisecond: last 7 and elapsed 3 give
    // 8.
    last = std::max(last + 1, ulong(clock.elapsed()) + 1);
    return last;
}

} // namespace WindowKeys
