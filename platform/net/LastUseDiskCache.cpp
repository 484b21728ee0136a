#include "platform/net/LastUseDiskCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The folders Qt keeps its files in: the bodies still arriving, and those kept, in sixteen folders by name
// (its file format 8, Qt 6's).
const QString kPreparedFolder = QStringLiteral("prepared");
const QString kDataFolder = QStringLiteral("data8");
const QString kFileSuffix = QStringLiteral(".d");
constexpr QFileDevice::Permissions kFolderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                 QFileDevice::WriteUser | QFileDevice::ExeUser;

// Qt makes its folders with the process's umask: made first, they are the user's alone.
void makePrivateFolder(const QString& path)
{
    QDir().mkdir(path, kFolderMode);
    QFile::setPermissions(path, kFolderMode);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

LastUseDiskCache::LastUseDiskCache(const QString& directory, qint64 maximumBytes, QObject* parent)
    : QNetworkDiskCache(parent)
{
    const QString root = QDir(directory).absolutePath() + QLatin1Char('/');
    m_dataFolder = root + kDataFolder + QLatin1Char('/');
    makePrivateFolder(root + kPreparedFolder);
    makePrivateFolder(m_dataFolder);
    for (int i = 0; i < 16; ++i)
        makePrivateFolder(m_dataFolder + QString::number(i, 16));
    // Bodies that were arriving when a run ended without Qt removing them (a process killed).
    const QDir prepared(root + kPreparedFolder);
    for (const QString& name : prepared.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(prepared.filePath(name));
    setCacheDirectory(root);
    setMaximumCacheSize(maximumBytes);
}

QString LastUseDiskCache::fileOf(const QUrl& url) const
{
    QUrl clean = url;
    clean.setPassword(QString());
    clean.setFragment(QString());
    const QByteArray hash = QCryptographicHash::hash(clean.toEncoded(), QCryptographicHash::Sha1);
    // The first eight bytes of the digest as a number in the machine's byte order, in base 36, eight digits.
    qlonglong first = 0;
    std::memcpy(&first, hash.constData(), sizeof first);
    const QByteArray id = QByteArray::number(first, 36).left(8);
    const uint folder = uint(id.back()) % 16;
    return m_dataFolder + QString::number(folder, 16) + QLatin1Char('/') + QLatin1String(id) + kFileSuffix;
}

QByteArray LastUseDiskCache::body(const QUrl& url, qint64 maxBytes)
{
    index();
    const QString path = fileOf(url);
    if (!m_files.contains(path))
        return {};
    const QNetworkCacheMetaData meta = metaData(url);
    if (!meta.isValid()) {
        removeFile(path);
        return {};
    }
    // Another address's file under the same name.
    if (meta.url() != url)
        return {};
    const std::unique_ptr<QIODevice> device(data(url));
    QByteArray bytes;
    if (const auto* buffer = qobject_cast<const QBuffer*>(device.get()))
        bytes = buffer->data();
    else if (device)
        bytes = device->readAll();
    if (bytes.size() > maxBytes) {
        removeFile(path);
        return {};
    }
    if (!bytes.isEmpty())
        markUsed(path);
    return bytes;
}

void LastUseDiskCache::hold(const QUrl& url)
{
    index();
    const QString path = fileOf(url);
    if (m_files.contains(path))
        m_held.insert(path);
}

void LastUseDiskCache::release(const QUrl& url)
{
    m_held.remove(fileOf(url));
}

QIODevice* LastUseDiskCache::prepare(const QNetworkCacheMetaData& metaData)
{
    QIODevice* device = QNetworkDiskCache::prepare(metaData);
    if (device)
        m_preparing.insert(device, metaData.url());
    return device;
}

void LastUseDiskCache::insert(QIODevice* device)
{
    const auto preparing = m_preparing.constFind(device);
    if (preparing == m_preparing.constEnd()) {
        // Not one of ours: Qt says so.
        QNetworkDiskCache::insert(device);
        return;
    }
    const QUrl url = m_preparing.take(device);
    index();
    const QString path = fileOf(url);
    if (!makeRoom(device->size(), path)) {
        // Not kept: Qt drops a body still to be kept this way.
        QNetworkDiskCache::remove(url);
        return;
    }
    // Qt replaces the address's earlier file, asks expire() for room (made above), and puts the new one in
    // place.
    m_inserting = true;
    QNetworkDiskCache::insert(device);
    m_inserting = false;
    forget(path);
    const QFileInfo file(path);
    if (file.exists())
        add(path, file.size(), {nowMs(), ++m_uses});
}

bool LastUseDiskCache::remove(const QUrl& url)
{
    // Qt cancels a body still arriving this way (its transfer failed).
    for (auto it = m_preparing.begin(); it != m_preparing.end(); ++it) {
        if (it.value() == url) {
            m_preparing.erase(it);
            return QNetworkDiskCache::remove(url);
        }
    }
    index();
    const QString path = fileOf(url);
    const bool removed = QNetworkDiskCache::remove(url);
    if (!QFileInfo::exists(path)) {
        forget(path);
        m_held.remove(path);
    }
    return removed;
}

void LastUseDiskCache::clear()
{
    // Counted afresh: another run may have changed the folder.
    m_indexed = false;
    m_files.clear();
    m_byUse.clear();
    m_bytes = 0;
    index();
    const QStringList paths = m_files.keys();
    for (const QString& path : paths)
        removeFile(path);
    m_held.clear();
}

qint64 LastUseDiskCache::expire()
{
    index();
    // Within insert() the room is made before.
    if (!m_inserting)
        makeRoom(0, QString());
    return m_bytes;
}

void LastUseDiskCache::index()
{
    if (m_indexed)
        return;
    m_indexed = true;
    QDirIterator files(m_dataFolder, {QLatin1Char('*') + kFileSuffix}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        const QFileInfo file = files.fileInfo();
        add(file.filePath(), file.size(), {file.lastModified().toMSecsSinceEpoch(), 0});
    }
}

void LastUseDiskCache::add(const QString& path, qint64 size, std::pair<qint64, quint64> used)
{
    forget(path);
    m_files.insert(path, Kept{size, used});
    m_byUse.insert({used, path});
    m_bytes += size;
}

void LastUseDiskCache::forget(const QString& path)
{
    const auto kept = m_files.constFind(path);
    if (kept == m_files.constEnd())
        return;
    m_byUse.erase({kept->used, path});
    m_bytes -= kept->size;
    m_files.erase(kept);
}

void LastUseDiskCache::markUsed(const QString& path)
{
    const auto kept = m_files.constFind(path);
    if (kept == m_files.constEnd())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    add(path, kept->size, {now.toMSecsSinceEpoch(), ++m_uses});
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(now, QFileDevice::FileModificationTime);
}

bool LastUseDiskCache::makeRoom(qint64 incoming, const QString& replacing)
{
    const qint64 limit = maximumCacheSize();
    qint64 total = m_bytes - m_files.value(replacing).size;
    if (total + incoming <= limit)
        return true;
    qint64 held = 0;
    for (const QString& path : std::as_const(m_held)) {
        if (path != replacing)
            held += m_files.value(path).size;
    }
    if (held + incoming > limit)
        return false;
    for (auto it = m_byUse.cbegin(); it != m_byUse.cend() && total + incoming > limit;) {
        const QString path = it->second;
        ++it;
        if (path == replacing || m_held.contains(path))
            continue;
        total -= m_files.value(path).size;
        removeFile(path);
    }
    return true;
}

void LastUseDiskCache::removeFile(const QString& path)
{
    // Through Qt when the file is its address's (and none of the address arrives), so that Qt forgets what
    // it read of it.
    const QUrl url = fileMetaData(path).url();
    const bool arriving = std::find(m_preparing.cbegin(), m_preparing.cend(), url) != m_preparing.cend();
    if (!url.isValid() || fileOf(url) != path || arriving || !QNetworkDiskCache::remove(url))
        QFile::remove(path);
    forget(path);
    m_held.remove(path);
}
