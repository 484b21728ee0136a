#pragma once

#include <QStringList>

class QWidget;

// Text inputs that lose or garble what the user has on a desktop: a line field that keeps Qt's own limit of
// 32767 characters (it cuts whatever fills it, a text set before the field is shown too, without a sign;
// make line fields as platform/LineField), and a multi-line input in which Tab types a tab instead of
// moving on (make them as PlaceholderTextView). The screen-test harness checks every screen it drives with
// this.
namespace FieldCheck {

// One line per such input of `window`'s own (inputs of other windows, a file dialog's, are not the app's):
// its class, name and what is wrong.
QStringList faultyFields(const QWidget* window);

} // namespace FieldCheck
