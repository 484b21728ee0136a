#pragma once

class QWidget;

// Frame accessors for every widget, used by the hand-made layout of screens, cells and shared views.
// Values are read and written as float; the widget's geometry is kept in whole pixels (rounded).
// Nothing is stored: every value is computed from the widget's geometry in its parent.
//
// Inside a QWidget subclass the members x(), y(), width() and height() hide these functions:
// call them there as ::x(view), ::width(view), ...
float x(const QWidget* view);
float y(const QWidget* view);
float top(const QWidget* view); // the same as y
float width(const QWidget* view);
float height(const QWidget* view);
float bottom(const QWidget* view); // y + height
float right(const QWidget* view);  // x + width

// Each setter keeps the rest of the frame.
void setX(QWidget* view, float value);
void setY(QWidget* view, float value);
void setTop(QWidget* view, float value);
void setWidth(QWidget* view, float value);
void setHeight(QWidget* view, float value);
// Move the widget so that its bottom (right) edge lies at the value; its size is kept.
void setBottom(QWidget* view, float value);
void setRight(QWidget* view, float value);
// Replace one coordinate of the widget's center, keeping the other and the size.
void setCenterX(QWidget* view, float value);
void setCenterY(QWidget* view, float value);
