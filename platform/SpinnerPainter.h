#pragma once

#include <QColor>

class QPainter;
class QRectF;

// The busy spinner of the progress overlay and of the list footers: twelve spokes round the centre of a
// square, the leading one solid and the ones behind it fading. The owner steps it every frameMs.
namespace SpinnerPainter {
inline constexpr int spokes = 12;
inline constexpr int frameMs = 80;

struct Style
{
    QColor colour;
    qreal fade; // how much alpha the last spoke behind the leading one has lost (0 to 1)
    qreal penWidth;
    qreal outerInset; // how far the spokes end inside the square's edge
};

inline int nextStep(int step)
{
    return (step + 1) % spokes;
}

// Draws the spinner at `step` (0 to spokes - 1) in `square`; spoke 0 points up, steps run clockwise.
void paint(QPainter& painter, const QRectF& square, int step, const Style& style);
} // namespace SpinnerPainter
