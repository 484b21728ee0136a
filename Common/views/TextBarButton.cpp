/*
 * Builds a flat, transparent, borderless bar button, `width` by 44, with white 16-pixel text and a
 * pointing-hand cursor.
 */
#include "Common/views/TextBarButton.h"

#include <QPushButton>

QPushButton* makeTextBarButton(const QString& title, int width)
{
    auto* button = new QPushButton(title);
    button->setGeometry(0, 0, width, 44);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
    return button;
}
