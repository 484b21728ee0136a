#include "app/home/UnreadDot.h"

#include "platform/Label.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

namespace {
const QString dotName = QStringLiteral("unreadDot");

// The red circle, drawn once for every dot (a style sheet per dot would cost more at the home's start).
QPixmap dotPicture()
{
    static QPixmap picture;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (picture.isNull() || picture.devicePixelRatio() != ratio) {
        picture = QPixmap(QSize(UnreadDot::size, UnreadDot::size) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawEllipse(QRectF(0, 0, UnreadDot::size, UnreadDot::size));
    }
    return picture;
}
} // namespace

QLabel* UnreadDot::addTo(QWidget* host, int x, int y)
{
    auto* dot = new Label(host);
    dot->setObjectName(dotName);
    dot->setGeometry(x, y, size, size);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot->setPixmap(dotPicture());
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
    return dot && !dot->isHidden();
}
