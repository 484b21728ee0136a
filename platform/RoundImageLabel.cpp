/*
 * A label draws only its pixmap through RoundPicture in its centred circle, over the fill colour;
 * no text is painted.
 */
#include "platform/RoundImageLabel.h"

#include "platform/RoundPicture.h"

#include <QPainter>

RoundImageLabel::RoundImageLabel(QWidget* parent) : Label(parent) {}

void RoundImageLabel::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

QRectF RoundImageLabel::circleRect() const
{
    return RoundPicture::circleIn(size());
}

void RoundImageLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    RoundPicture::paint(p, circleRect(), pixmap(), {m_fill});
}
