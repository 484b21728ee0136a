#pragma once

#include <QRectF>
#include <QtGlobal>

// Where the slots of a photo grid lie: squares of `side` points, four to a row, with the gap
// g = (width − 4 × side) / 5 (single precision) before each column and above each row. Slot i lies in column
// i mod 4 and row i div 4, at x = g × (column + 1) + side × column and y = top + g × (row + 1) + side × row.
struct PhotoGridGeometry
{
    int width = 320;
    int side = 74;
    float top = 0;

    float gap() const { return (float(width) - 4.0f * float(side)) / 5.0f; }
    // The gap in whole points: the inset a form gives its other rows so that they line up with the grid's
    // first and last columns.
    int edgeInset() const { return qRound(gap()); }
    QRectF slotRect(int index) const;
    // The slots of `photoCount` photos on a grid that takes `maxCount`: one per photo, plus one for the add
    // button while there are fewer photos than the maximum.
    static int slotCount(int photoCount, int maxCount);
    // The bottom edge of the last of `slotCount` slots, cut to whole points; `top` (cut) when there is none.
    int bottom(int slotCount) const;
};
