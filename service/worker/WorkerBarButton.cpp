/*
 * Makes a flat, frameless 70 × 44 bar button with a white 16-pixel title. It is created without a
 * parent, so the caller must place or own it.
 */
#include "service/worker/WorkerBarButton.h"

#include <QPushButton>

QPushButton* workerBarButton(const QString& title)
{
    auto* button = new QPushButton(title);
    button->setGeometry(0, 0, 70, 44);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
    return button;
}
