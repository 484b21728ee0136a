/*
 * Two helpers give the centred square circle of a size and paint a picture covering it, clipped by
 * one antialiased ellipse path.
 */
#include "platform/RoundPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace RoundPicture {

QRectF circleIn(const QSize& size)
{
    // Example: 80 by 60 gives side 60 at (10, 0).
    const qreal side = qMin(size.width(), size.height());
    return QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
}

void paint(QPainter& painter, const QRectF& circle, const QPixmap& picture, const Style& style)
{
    if (circle.isEmpty())
        return;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addEllipse(circle);
    if (style.fill.alpha() > 0)
        painter.fillPath(path, style.fill);
    const QSizeF size = picture.isNull() ? QSizeF() : picture.deviceIndependentSize();
    if (!size.isEmpty()) {
        // Covers the circle, kept in proportion, centred: the picture is the brush that fills the path.
        const qreal scale = qMax(circle.width() / size.width(), circle.height() / size.height());
        const QSizeF drawn = size * scale;
        QTransform place;
        place.translate(circle.center().x() - drawn.width() / 2, circle.center().y() - drawn.height() / 2);
        // The brush works in the pixmap's own pixels, so the scale is from pixel size; a 240 by
        // 120 pixel picture at ratio 2 is 120 by 60 here.
        place.scale(drawn.width() / picture.width(), drawn.height() / picture.height());
        QBrush brush(picture);
        brush.setTransform(place);
        painter.fillPath(path, brush);
    }
    if (style.ring.alpha() > 0 && style.ringWidth > 0) {
        // A pen is centred on its line; insetting by half its width keeps the ring inside the
        // circle.
        const qreal half = style.ringWidth / 2;
        painter.setPen(QPen(style.ring, style.ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(half, half, -half, -half));
    }
    painter.restore();
}

} // namespace RoundPicture
