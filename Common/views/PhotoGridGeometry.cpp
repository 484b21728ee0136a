/*
 * Lays out four-column square slots, each column and row preceded by a gap, below top; slotCount
 * adds the add slot, and bottom gives the lower edge.
 */
#include "Common/views/PhotoGridGeometry.h"

#include <QtGlobal>

QRectF PhotoGridGeometry::slotRect(int index) const
{
    const int column = index % 4;
    const int row = index / 4;
    const float g = gap();
    const float x = g * float(column + 1) + float(side * column);
    const float y = top + g * float(row + 1) + float(side * row);
    return QRectF(x, y, side, side);
}

int PhotoGridGeometry::slotCount(int photoCount, int maxCount)
{
    const int photos = qMax(0, photoCount);
    // 3 photos of 9 give 4 slots; 9 of 9 give 9.
    return photos < maxCount ? photos + 1 : photos;
}

int PhotoGridGeometry::bottom(int slotCount) const
{
    if (slotCount <= 0)
        return int(top);
    return int(slotRect(slotCount - 1).bottom() + 0.0f);
}
