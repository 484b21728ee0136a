/*
 * Makes the office screens' bar buttons: each call returns a new, parentless flat button of fixed
 * 70 by 44 size with a white 16-pixel title on a transparent background.
 */
#include "service/office/OfficeBarButton.h"

#include <QPushButton>

namespace OfficeBarButton {

QPushButton* make(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setFixedSize(70, 44);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    return button;
}

} // namespace OfficeBarButton
