/*
 * Keeps uploads and demo pictures as files under one folder, with a list of uploads, oldest first,
 * and a running byte count. keep() goes through makeRoom(), which evicts the oldest uploads until
 * the new size fits, then writes the bytes or renames the spooled part, and only then records the
 * entry. keepOwn() writes demo pictures into a list of their own, never evicted nor counted.
 * serve() answers only paths one of the two lists holds, so other files in the folder are never
 * served.
 */
#include "sample-server/UploadStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

UploadStore::UploadStore(const QString& folder)
{
    // If the temporary folder cannot be made, m_folder stays empty and the store is invalid.
    if (folder.isEmpty()) {
        m_own =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrune-uploads-XXXXXX"));
        if (m_own->isValid())
            m_folder = m_own->path();
    } else if (QDir().mkpath(folder)) {
        // Canonicalised after mkpath, so the folder exists to be resolved.
        m_folder = QFileInfo(folder).canonicalFilePath();
    }
    // Only the owner may read, write or enter the folder.
    if (!m_folder.isEmpty())
        QFile::setPermissions(m_folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Parts of requests that were never taken (a server stopped mid-upload) do not pile up.
    if (isValid()) {
        // The incoming folder is emptied and remade on each start; if it cannot be remade the
        // store becomes invalid and keeps nothing.
        QDir(incomingFolder()).removeRecursively();
        if (!QDir().mkpath(incomingFolder()))
            m_folder.clear();
    }
}

QString UploadStore::incomingFolder() const
{
    return isValid() ? m_folder + QStringLiteral("/.incoming") : QString();
}

UploadStore::~UploadStore() = default;

void UploadStore::setLimits(qint64 perFile, qint64 total)
{
    m_fileLimit = perFile;
    m_totalLimit = total;
}

bool UploadStore::isPlainPath(const QString& path)
{
    static const QRegularExpression plain(
        QStringLiteral("^uploads?(/[A-Za-z0-9_-][A-Za-z0-9_.-]{0,63}){1,4}$"));
    // The pattern allows one to four parts of up to 64 characters, none starting with a dot;
    // "upload/a..png" passes it but is refused by the second check.
    return plain.match(path).hasMatch() && !path.contains(QStringLiteral(".."));
}

QByteArray UploadStore::contentTypeOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    return "application/octet-stream";
}

void UploadStore::forget(const QString& path)
{
    for (qsizetype i = 0; i < m_kept.size(); ++i) {
        if (m_kept.at(i).first == path) {
            // The file first: `path` may be the entry's own, which goes with it.
            QFile::remove(m_folder + QLatin1Char('/') + path);
            m_used -= m_kept.at(i).second;
            m_kept.removeAt(i);
            return;
        }
    }
}

bool UploadStore::makeRoom(const QString& path, qint64 size)
{
    // A path a demo picture holds, or a size over either limit, is refused before anything is
    // removed.
    if (!isValid() || !isPlainPath(path) || size > m_fileLimit || size > m_totalLimit ||
        m_demoFiles.contains(path))
        return false;
    // The old file at the same path goes first, so its bytes do not count against the new one.
    forget(path);
    // With a 256 MiB total and 250 MiB used, a 10 MiB upload removes the oldest uploads until at
    // most 246 MiB remain, or none are left.
    while (!m_kept.isEmpty() && m_used + size > m_totalLimit)
        forget(m_kept.first().first);
    return true;
}

QString UploadStore::prepare(const QString& path) const
{
    const QString file = m_folder + QLatin1Char('/') + path;
    // Empty when the file's folder cannot be made, which write and the rename treat as failure.
    return QDir().mkpath(QFileInfo(file).path()) ? file : QString();
}

bool UploadStore::write(const QString& path, const QByteArray& bytes) const
{
    const QString file = prepare(path);
    // Kept for this run only: no need to wait for the disk.
    QFile out(file);
    if (file.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(bytes) != bytes.size()) {
        // A partly written file is removed, so no half file is left at the path.
        out.remove();
        return false;
    }
    return true;
}

bool UploadStore::keep(const QString& path, const QByteArray& bytes)
{
    if (!makeRoom(path, bytes.size()))
        return false;
    if (!write(path, bytes))
        return false;
    m_kept.append({path, bytes.size()});
    m_used += bytes.size();
    return true;
}

bool UploadStore::keep(const QString& path, const FixtureFilePart& part)
{
    if (part.spoolPath.isEmpty())
        return keep(path, part.data);
    // The size on disk is what counts, since the bytes are not in memory.
    const qint64 size = QFileInfo(part.spoolPath).size();
    if (!makeRoom(path, size))
        return false;
    const QString file = prepare(path);
    // Within the store's folder: a rename, which replaces what was there at once.
    if (file.isEmpty() ||
        std::rename(QFile::encodeName(part.spoolPath).constData(), QFile::encodeName(file).constData()) != 0)
        return false;
    m_kept.append({path, size});
    m_used += size;
    return true;
}

bool UploadStore::keepOwn(const QString& path, const QByteArray& bytes)
{
    if (!isValid() || !isPlainPath(path))
        return false;
    // An upload at the same path is dropped first, so the picture is not also counted as an
    // upload.
    forget(path);
    if (!write(path, bytes))
        return false;
    // Keeping a demo picture again does not list it twice.
    if (!m_demoFiles.contains(path))
        m_demoFiles.append(path);
    return true;
}

bool UploadStore::contains(const QString& path) const
{
    if (m_demoFiles.contains(path))
        return true;
    for (const auto& [kept, size] : m_kept) {
        if (kept == path)
            return true;
    }
    return false;
}

std::optional<FixtureReply> UploadStore::serve(const QString& path) const
{
    if (!contains(path))
        return std::nullopt;
    QFile in(m_folder + QLatin1Char('/') + path);
    // A listed file missing from disk answers nothing, as an unknown path does.
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // Served as what the bytes are, never as a page, whatever the name says.
    return FixtureReply::bytes(bytes, contentTypeOf(bytes)).withHeader("X-Content-Type-Options", "nosniff");
}
