#pragma once

#include <QString>

class QPushButton;

// The text button of the worker screens' navigation bars: 70 × 44, white 16-point title, no frame.
QPushButton* workerBarButton(const QString& title);
