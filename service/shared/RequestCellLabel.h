#pragma once

#include "platform/Label.h"

#include <QFont>
#include <QLabel>
#include <QString>

// A label of the request list rows: the system font at a pixel size, one text colour.
inline QLabel* makeRequestCellLabel(QWidget* parent, int pixels, const QString& colour)
{
    auto* label = new Label(parent);
    QFont font;
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}
