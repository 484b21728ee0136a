#pragma once

#include <QStringList>

class QWidget;

// Widgets under `root` that carry a style sheet of their own where the app names its looks once: any widget
// inside a list row (a TableViewCell), and any run of five or more siblings of one class with the same sheet
// (photo buttons, tiles). Each such sheet costs a style pass per widget; their look belongs in the palette or
// in one sheet on the widget that holds them. Returns a description of each offender (empty: none).
QStringList widgetsStyledOneByOne(const QWidget* root);

// Fails the running test, naming the offenders, when widgetsStyledOneByOne(root) finds any. Every screenshot
// runs it, so each screen test guards the screens it drives.
void failOnWidgetsStyledOneByOne(const QWidget* root, const char* file, int line);
