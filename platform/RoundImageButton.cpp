/*
 * A flat push button paints only its icon through RoundPicture, in the centred circle with the
 * ring from setRing(); paintEvent draws no frame or background.
 */
#include "platform/RoundImageButton.h"

#include "platform/RoundPicture.h"

#include <QPainter>

RoundImageButton::RoundImageButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
}

void RoundImageButton::setRing(const QColor& color, qreal width)
{
    m_ring = color;
    m_ringWidth = width;
    update();
}

QRectF RoundImageButton::circleRect() const
{
    return RoundPicture::circleIn(size());
}

void RoundImageButton::paintEvent(QPaintEvent*)
{
    const QRectF circle = circleRect();
    if (circle.isEmpty())
        return;
    const QSize side = circle.size().toSize();
    // Asked at the circle's size and the screen's pixel ratio, so the picture stays sharp.
    const QPixmap picture = icon().pixmap(side, devicePixelRatioF());
    QPainter p(this);
    RoundPicture::Style style;
    style.ring = m_ring;
    style.ringWidth = m_ringWidth;
    RoundPicture::paint(p, circle, picture, style);
}
