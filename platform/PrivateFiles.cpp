/*
 * Creates folders and files that only the current user can read and write. Folder creation climbs
 * to the first existing ancestor and makes each missing level with its restricted mode. Files are
 * created empty with their mode, then set to that mode again, so existing ones are narrowed too.
 * makeSettingsFile prepares the folder and then the file of a QSettings before anything is
 * written.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
// Both the owner and the user flags are set, giving read, write and execute to the owner only
// (0700).
constexpr QFileDevice::Permissions folderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions fileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
} // namespace

namespace PrivateFiles {

bool makeFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // Recursion stops at the root, whose path() is itself. For "/a/b/c" with only "/a"
        // present, "/a/b" is made first.
        if (parent != folder && !QFileInfo(parent).isDir() && !makeFolder(parent))
            return false;
        // Made with its mode at once, so it is never open to others, not even for a moment.
        if (!QDir().mkdir(folder, folderMode) && !QFileInfo(folder).isDir())
            return false;
    }
    return QFile::setPermissions(folder, folderMode);
}

bool makeFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // NewOnly never opens an existing file, so existing contents are kept; the exists check
        // again tolerates a file made meanwhile.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, fileMode) && !QFileInfo::exists(path))
            return false;
    }
    return QFile::setPermissions(path, fileMode);
}

void restrictFile(const QString& path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, fileMode);
}

bool makeSettingsFile(const QSettings& settings)
{
    const QString file = settings.fileName();
    // The && stops at a failed folder, so no file is attempted without it.
    return makeFolder(QFileInfo(file).absolutePath()) && makeFile(file);
}

} // namespace PrivateFiles
