#pragma once

#include "platform/ElidingLabel.h"
#include "platform/Palette.h"
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

// A label of the request list rows: the system font at a pixel size, one text colour; a text too long for
// the row ends with "…".
inline QLabel* makeRequestCellLabel(QWidget* parent, int pixels, const QColor& colour)
{
    auto* label = new ElidingLabel(parent);
    QFont font;
    font.setPixelSize(pixels);
    label->setFont(font);
    Palette::setTextColor(label, colour);
    return label;
}
