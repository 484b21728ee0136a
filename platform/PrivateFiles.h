#pragma once

#include <QString>

class QSettings;

// Files of the user's own data (the store, settings) are readable by the user only: folders 0700, files 0600.
namespace PrivateFiles {

// Makes the folder with every missing level above it, each new one 0700, and the folder itself 0700 even
// when it was already there. False when it cannot be made.
bool makeFolder(const QString& path);
// The file is made (empty) when missing, and is 0600 either way: files written over it later (a save through
// a temporary file) keep its mode. False when it cannot be made.
bool makeFile(const QString& path);
// Sets an existing file to 0600; nothing when there is no such file.
void restrictFile(const QString& path);
// The file of `settings` and its folder, made as makeFolder() and makeFile() make them, before anything is
// written to it: QSettings writes over its file through a temporary one that takes the mode of the file it
// replaces, so the values are never open to others.
bool makeSettingsFile(const QSettings& settings);

} // namespace PrivateFiles
