#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The app's own pictures by name ("left", "list", "defaultImg", ...), from the compiled resources.
// An SVG drawing is rendered at its own size times the device pixel ratio; a missing name gives a null pixmap.
QPixmap imageNamed(const QString& name);
QIcon iconNamed(const QString& name);
