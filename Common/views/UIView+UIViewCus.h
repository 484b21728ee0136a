#pragma once

class QWidget;

// A field's own distance above the keyboard. 0 (never set) keeps the keyboard manager's default
// (keyboardDistanceFromTextField); a value of 1 or more replaces it for that field.
// Kept on the widget itself under "upDistanceKey", so it lives and dies with the widget.
int getUpDistance(const QWidget* view);
inline int upDistance(const QWidget* view)
{
    return getUpDistance(view);
}
void setUpDistance(QWidget* view, int distance);
