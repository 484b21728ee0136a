#pragma once

#include <QStringList>

// The files mapped into this process (from /proc/self/maps) whose paths contain any of `fragments`, each
// once; "<no /proc/self/maps>" when the map cannot be read, so that a check for none fails rather than
// passing blind.
QStringList mappedLibraries(const QStringList& fragments);
