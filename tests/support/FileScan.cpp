/*
 * Recursively reads each regular file under the roots and collects the paths whose bytes hold the
 * needle, each path listed once.
 */
#include "tests/support/FileScan.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList filesContaining(const QStringList& roots, const QByteArray& needle)
{
    QStringList hits;
    // An empty needle matches no file rather than every file.
    if (needle.isEmpty())
        return hits;
    for (const QString& root : roots) {
        if (root.isEmpty())
            continue;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // Links are skipped even when they point at a regular file.
            if (info.isSymLink() || !info.isFile())
                continue; // sockets and pipes cannot be read as files
            QFile file(path);
            // The whole file is read into memory; a file that will not open is passed over; the
            // hits check keeps a path once when roots overlap.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle) && !hits.contains(path))
                hits << path;
        }
    }
    return hits;
}
