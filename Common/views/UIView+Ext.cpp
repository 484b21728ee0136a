/*
 * Reads and writes a widget's frame as float over its integer geometry: getters widen the values,
 * setters round to the nearest pixel and change one coordinate or size while keeping the rest.
 */
#include "Common/views/UIView+Ext.h"

#include <QWidget>

#include <cmath>

namespace {
// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
int whole(float value)
{
    return int(std::lround(value));
}
} // namespace

float x(const QWidget* view)
{
    return float(view->x());
}
float y(const QWidget* view)
{
    return float(view->y());
}
float top(const QWidget* view)
{
    return float(view->y());
}
float width(const QWidget* view)
{
    return float(view->width());
}
float height(const QWidget* view)
{
    return float(view->height());
}
float bottom(const QWidget* view)
{
    return float(view->y() + view->height());
}
float right(const QWidget* view)
{
    return float(view->x() + view->width());
}

void setX(QWidget* view, float value)
{
    view->move(whole(value), view->y());
}
void setY(QWidget* view, float value)
{
    view->move(view->x(), whole(value));
}
void setTop(QWidget* view, float value)
{
    setY(view, value);
}
void setWidth(QWidget* view, float value)
{
    // Negative results clamp to 0: a value of -3 gives width 0.
    view->resize(qMax(0, whole(value)), view->height());
}
void setHeight(QWidget* view, float value)
{
    view->resize(view->width(), qMax(0, whole(value)));
}
// Uses the current height, so set the size first: height 40 and bottom 100 put y at 60.
void setBottom(QWidget* view, float value)
{
    setY(view, value - float(view->height()));
}
void setRight(QWidget* view, float value)
{
    setX(view, value - float(view->width()));
}
void setCenterX(QWidget* view, float value)
{
    // Width 101 and centre 50 give 50 - 50.5 = -0.5, which rounds to -1.
    setX(view, value - float(view->width()) / 2.0f);
}
void setCenterY(QWidget* view, float value)
{
    setY(view, value - float(view->height()) / 2.0f);
}
