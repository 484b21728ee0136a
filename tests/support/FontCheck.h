#pragma once

#include <QStringList>

// The app draws all its text in one family (MainScreen::fontFamily). The screen-test harness checks every
// screen it drives with this: every visible text widget (labels, buttons, line and text edits, combo and
// spin boxes, menus) of every shown window must resolve to that family.
namespace FontCheck {

// One line per visible text widget that resolves to another family: its class, name, text and family.
QStringList widgetsInOtherFamilies();

} // namespace FontCheck
