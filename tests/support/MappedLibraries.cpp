/*
 * Reads /proc/self/maps line by line, takes each mapped file's path from its first slash onward,
 * and keeps that path once when it contains any of the fragments.
 */
#include "tests/support/MappedLibraries.h"

#include <QFile>

QStringList mappedLibraries(const QStringList& fragments)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no /proc/self/maps>")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        // Mappings with no slash in their line, such as the heap or stack, name no file and are
        // skipped.
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (found.contains(path))
            continue;
        for (const QString& fragment : fragments) {
            if (path.contains(fragment)) {
                found << path;
                break;
            }
        }
    }
    return found;
}
