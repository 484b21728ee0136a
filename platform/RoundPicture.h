#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>

class QPainter;
class QPixmap;

// How every round picture of the app (avatars on labels and on buttons) is drawn: inside the largest circle
// that fits its widget, centred, with one antialiased path for the edge. A widget mask would be a region,
// whose edge is stepped with stray pixels; the path's edge is smooth.
namespace RoundPicture {

struct Style
{
    QColor fill = Qt::transparent; // shows in the circle under the picture, and alone without one
    QColor ring = Qt::transparent; // a line along the inside of the edge
    qreal ringWidth = 0;
};

// The largest circle that fits a widget of `size`, centred.
QRectF circleIn(const QSize& size);

// Fills `circle` with the fill colour, then with `picture` covering it in proportion and centred, then
// strokes the ring inside the edge.
void paint(QPainter& painter, const QRectF& circle, const QPixmap& picture, const Style& style);

} // namespace RoundPicture
