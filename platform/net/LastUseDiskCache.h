#pragma once

#include <QHash>
#include <QNetworkDiskCache>
#include <QSet>
#include <QString>
#include <QUrl>

#include <set>
#include <utility>

// Qt's disk cache, which writes a reply's body to a file of its own as it arrives, removing what was looked
// at the longest time ago first: past the maximum the files go in the order of their last use (Qt's own order
// is that of their making, and it removes down to nine tenths), only as many as the new file needs, and never
// one held for a reader. A file read counts as used; its modification time keeps that for the next run.
// When the room cannot be made without a held file, the new file is not kept.
//
// The folder must exist (the caller makes it the user's only); the cache makes its own folders in it the
// user's only too.
class LastUseDiskCache : public QNetworkDiskCache
{
public:
    LastUseDiskCache(const QString& directory, qint64 maximumBytes, QObject* parent = nullptr);

    // The body kept for `url`, marked used; empty when none is kept. A damaged file, or one larger than
    // `maxBytes`, is removed.
    QByteArray body(const QUrl& url, qint64 maxBytes);
    // The file kept for `url` (if any) stays until released or removed.
    void hold(const QUrl& url);
    void release(const QUrl& url);

    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override;
    void insert(QIODevice* device) override;
    bool remove(const QUrl& url) override;
    void clear() override;

protected:
    qint64 expire() override;

private:
    // Where Qt keeps the file of `url` (its own naming; a file is used only when its header names the same
    // address).
    QString fileOf(const QUrl& url) const;
    // The kept files, counted from the folder the first time they are needed.
    void index();
    void add(const QString& path, qint64 size, std::pair<qint64, quint64> used);
    void forget(const QString& path);
    void markUsed(const QString& path);
    // Removes files unused the longest, none held and not `replacing` (the file the new one replaces), until
    // `incoming` more bytes fit; false, with nothing removed, when they cannot.
    bool makeRoom(qint64 incoming, const QString& replacing);
    // Removes a kept file.
    void removeFile(const QString& path);

    QString m_dataFolder;
    bool m_indexed = false;
    qint64 m_bytes = 0;
    struct Kept
    {
        qint64 size = 0;
        std::pair<qint64, quint64> used; // milliseconds since the epoch, then the order of use in this run
    };
    QHash<QString, Kept> m_files;
    std::set<std::pair<std::pair<qint64, quint64>, QString>> m_byUse;
    quint64 m_uses = 0;
    QSet<QString> m_held;
    QHash<QIODevice*, QUrl> m_preparing;
    bool m_inserting = false;
};
