#pragma once

#include "platform/Label.h"

#include <QColor>
#include <QLabel>
#include <QString>

// Labels of the device views: one font size and colour each, laid out by hand.
namespace DeviceLabels {

inline QLabel* make(QWidget* parent, int pixelSize, const QColor& color = QColor(51, 51, 51),
                    const QString& text = QString())
{
    auto* label = new Label(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

inline void setColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace DeviceLabels
