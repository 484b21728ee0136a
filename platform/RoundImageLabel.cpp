#include "platform/RoundImageLabel.h"

#include <QPainter>
#include <QPainterPath>

RoundImageLabel::RoundImageLabel(QWidget* parent) : Label(parent) {}

void RoundImageLabel::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

QRectF RoundImageLabel::circleRect() const
{
    const qreal side = qMin(width(), height());
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

void RoundImageLabel::paintEvent(QPaintEvent*)
{
    const QRectF circle = circleRect();
    if (circle.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // One path for the edge, filled antialiased. (A widget mask is a
    // region: its edge is stepped, with stray pixels.)
    QPainterPath path;
    path.addEllipse(circle);
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        if (m_fill.alpha() > 0)
            p.fillPath(path, m_fill);
        return;
    }
    const QSizeF size = picture.deviceIndependentSize();
    if (size.isEmpty())
        return;
    // Covers the circle, kept in proportion, centred: the picture is the brush that fills the path.
    const qreal scale = qMax(circle.width() / size.width(), circle.height() / size.height());
    const QSizeF drawn = size * scale;
    QTransform place;
    place.translate(circle.center().x() - drawn.width() / 2, circle.center().y() - drawn.height() / 2);
    place.scale(drawn.width() / picture.width(), drawn.height() / picture.height());
    QBrush brush(picture);
    brush.setTransform(place);
    if (m_fill.alpha() > 0)
        p.fillPath(path, m_fill);
    p.fillPath(path, brush);
}
