/*
 * Adds a small hidden red circle to a host widget and toggles it, finding it again by object name
 * among the host's direct children.
 */
#include "UnreadDot.h"

#include <QLabel>

namespace {
const QString dotName = QStringLiteral("unreadDot");
}

QLabel* UnreadDot::addTo(QWidget* host, int x, int y)
{
    auto* dot = new QLabel(host);
    dot->setObjectName(dotName);
    dot->setGeometry(x, y, size, size);
    // Clicks pass through to the host; the radius is half the size, which makes the square a
    // circle.
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot->setStyleSheet(
        QStringLiteral("QLabel { background: rgb(255, 0, 0); border-radius: %1px; }").arg(size / 2));
    dot->hide();
    return dot;
}

QLabel* UnreadDot::of(const QWidget* host)
{
    return host ? host->findChild<QLabel*>(dotName, Qt::FindDirectChildrenOnly) : nullptr;
}

void UnreadDot::setShown(QWidget* host, bool shown)
{
    if (QLabel* dot = of(host))
        dot->setVisible(shown);
}

bool UnreadDot::isShown(const QWidget* host)
{
    const QLabel* dot = of(host);
    // Uses isHidden, so a dot set to shown counts as shown even while its host is hidden.
    return dot && !dot->isHidden();
}
