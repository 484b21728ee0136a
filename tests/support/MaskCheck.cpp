/*
 * Reports the visible widgets of a window that carry a non-empty mask: it gathers the window and
 * all its descendants, then describes each masked one by class name, object name and the mask's
 * bounding rectangle.
 */
#include "tests/support/MaskCheck.h"

#include <QRegion>
#include <QWidget>

QStringList MaskCheck::maskedWidgets(const QWidget* window)
{
    QStringList found;
    if (!window)
        return found;
    QList<const QWidget*> widgets;
    widgets << window;
    // findChildren searches recursively, so grandchildren are checked too.
    for (const QWidget* child : window->findChildren<const QWidget*>())
        widgets << child;
    for (const QWidget* w : std::as_const(widgets)) {
        if (!w->isVisible() || w->mask().isEmpty())
            continue;
        const QRect bounds = w->mask().boundingRect();
        found << QStringLiteral("%1 \"%2\" is masked to %3,%4 %5x%6")
                     .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                     .arg(bounds.x())
                     .arg(bounds.y())
                     .arg(bounds.width())
                     .arg(bounds.height());
    }
    return found;
}
