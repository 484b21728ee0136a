#include "sample-server/UploadStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

UploadStore::UploadStore(const QString& folder)
{
    if (folder.isEmpty()) {
        m_own =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrune-uploads-XXXXXX"));
        if (m_own->isValid())
            m_folder = m_own->path();
    } else if (QDir().mkpath(folder)) {
        m_folder = QFileInfo(folder).canonicalFilePath();
    }
    if (!m_folder.isEmpty())
        QFile::setPermissions(m_folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
            m_used -= m_kept.at(i).second;
            m_kept.removeAt(i);
            QFile::remove(m_folder + QLatin1Char('/') + path);
            return;
        }
    }
}

bool UploadStore::keep(const QString& path, const QByteArray& bytes)
{
    if (!isValid() || !isPlainPath(path) || bytes.size() > m_fileLimit || bytes.size() > m_totalLimit)
        return false;
    forget(path);
    while (!m_kept.isEmpty() && m_used + bytes.size() > m_totalLimit)
        forget(m_kept.first().first);
    const QString file = m_folder + QLatin1Char('/') + path;
    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    // Kept for this run only: no need to wait for the disk.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        out.remove();
        return false;
    }
    m_kept.append({path, bytes.size()});
    m_used += bytes.size();
    return true;
}

bool UploadStore::contains(const QString& path) const
{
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
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // Served as what the bytes are, never as a page, whatever the name says.
    return FixtureReply::bytes(bytes, contentTypeOf(bytes)).withHeader("X-Content-Type-Options", "nosniff");
}
