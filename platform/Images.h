#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The app's own pictures by name ("left", "list", "defaultImg", ...), from the compiled resources, which hold
// each picture as PNG at 1x, 2x and 3x ("name.png", "name@2x.png", "name@3x.png"; the build renders our SVG
// drawings to these). The pixmap is read from the smallest scale at least the device pixel ratio (else the
// largest there is) and carries that scale as its own ratio, so its logical size is the picture's whatever
// the screen. Pixmaps are kept in QPixmapCache; a missing name gives a null pixmap.
QPixmap imageNamed(const QString& name);
// The same for a given device pixel ratio instead of the application's (a window on another screen).
QPixmap imageNamed(const QString& name, qreal devicePixelRatio);
QIcon iconNamed(const QString& name);
// Starts decoding the named pictures (at the application's ratio) on a worker thread, in the order given, so
// that a screen being built, which asks for them one by one with imageNamed, finds them decoded or decodes
// the next one itself meanwhile: a home's first frame shows a dozen pictures. Names already cached or
// already on their way are skipped; unknown names come to nothing.
void prefetchImages(const QStringList& names);
