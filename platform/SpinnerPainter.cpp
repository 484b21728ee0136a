/*
 * Draws the spinner's spokes as round-capped lines running from 45% of the half-side out to the
 * inset edge, rotated so that spoke 0 points up.
 */
#include "platform/SpinnerPainter.h"

#include <QPainter>

#include <cmath>

void SpinnerPainter::paint(QPainter& painter, const QRectF& square, int step, const Style& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.center());
    const qreal outer = std::min(square.width(), square.height()) / 2.0;
    const qreal inner = outer * 0.45;
    const qreal end = outer - style.outerInset;
    for (int i = 0; i < spokes; ++i) {
        // This is how many steps ago the spoke led. With step 3, spoke 3 has age 0 and full alpha,
        // while spoke 4 has age 11, the largest, and loses the whole fade.
        const int age = (step - i + spokes) % spokes;
        QColor colour = style.colour;
        colour.setAlphaF(1.0 - style.fade * age / (spokes - 1));
        painter.setPen(QPen(colour, style.penWidth, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2 * M_PI * i / spokes - M_PI / 2;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * end, std::sin(angle) * end));
    }
    painter.restore();
}
