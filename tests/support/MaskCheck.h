#pragma once

#include <QStringList>

class QWidget;

// Round pictures are drawn with an antialiased path (platform/RoundPicture). A widget mask is a region: it
// cuts a circle with a stepped edge and stray pixels. The screen-test harness checks every screen it drives
// with this: no visible widget of the window carries a mask.
namespace MaskCheck {

// One line per visible masked widget under `window` (itself included): its class, name and mask bounds.
QStringList maskedWidgets(const QWidget* window);

} // namespace MaskCheck
