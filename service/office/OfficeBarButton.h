#pragma once

#include <QString>

class QPushButton;

namespace OfficeBarButton {
// The 70 by 44 point bar button of the office screens: a white title in the 16-point system font.
QPushButton* make(const QString& title);
} // namespace OfficeBarButton
