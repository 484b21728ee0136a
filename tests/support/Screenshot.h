#pragma once

#include <QString>

class QWidget;

// Saves a PNG of a widget (as a user would see it) to the screens folder, build/screens/ by default or
// $KESTRUNE_SCREENS_DIR. Returns the file's path, or an empty text when it could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);
QString screenshotsDirectory();
