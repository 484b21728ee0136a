#pragma once

#include "platform/Application.h"
#include "platform/HttpRequest.h"
#include "platform/WorkerPool.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QAbstractButton;
class QLabel;
class QSemaphore;

// Downloads images (http and https only), keeps them in a memory cache and a disk cache, and sets them on
// labels and buttons. The placeholder (an image of the app, by name) shows until the download arrives; a
// failed download leaves the placeholder. A later request for the same label or button replaces an
// earlier one still loading, so a reused row never shows an older row's picture.
//
// Every download is bounded like a reply: its size ("ImageSizeLimitMiB"), the time the whole of it may take
// ("ImageRequestLimitSeconds"), redirects only to its own origin, and decoding under an allocation limit.
// An address that names no file (the server's root) is never fetched. Images are decoded on worker threads
// at the size they are shown (labels and buttons: their size in device pixels when set), and cached by that
// size; only the photo viewer asks for the full image. Few transfers run at once; the rest wait in order.
// The disk cache holds at most "ImageCacheLimitMiB"; past it the files unused the longest go. While images
// load, the copies wait (a few MiB of them in memory; the rest are owed and fetched again once none loads,
// into the room the folder has), so that they take nothing from the pictures still to come.
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Stretch,   // the image fills the target
        AspectFit, // the whole image inside the target, kept in proportion
    };
    using Done = std::function<void(const QImage&)>;

    static ImageLoader& shared();

    // The placeholder is shown aspect-fit; the loaded image as `mode` says, decoded at the label's size.
    void setImage(QLabel* label, const QUrl& url, const QString& placeholderName = {},
                  Mode mode = Mode::Stretch);
    // Decoded at the button's size; the image fills the button.
    void setImage(QAbstractButton* button, const QUrl& url, const QString& placeholderName = {});

    // Loads the full image (the photo viewer); `done` runs on the main thread with the image (null on
    // failure) unless `context` has gone by then.
    void load(const QUrl& url, QObject* context, Done done);
    // Loads the image decoded to `pixelSize` device pixels as `aspect` says (IgnoreAspectRatio: that size,
    // KeepAspectRatio: inside it, KeepAspectRatioByExpanding: covering it), never larger than the file's own
    // size; an empty size is the full image.
    void load(const QUrl& url, const QSize& pixelSize, Qt::AspectRatioMode aspect, QObject* context,
              Done done);

    // The full image if it is in the memory or disk cache, else a null image.
    QImage cachedImage(const QUrl& url);
    // The image decoded at that size if the memory cache holds it, else a null image.
    QImage cachedImage(const QUrl& url, const QSize& pixelSize, Qt::AspectRatioMode aspect) const;
    void clearMemoryCache();
    // Waits for the files handed to the disk cache first.
    void clearDiskCache();
    QString diskCacheDirectory() const;
    // Downloaded images reach the disk cache on a thread of its own, after they are shown and once no image
    // is loading; this has every file handed to it so far written (or given up), the owed copies fetched
    // again and written too, and waits for that.
    void waitForDiskCache();
    // While held, nothing is written to the disk cache and its backlog fills (tests: a slow disk); release
    // it before waiting for the disk cache or clearing it.
    void holdDiskCache(bool held);
    // Nothing is fetched, decoded or waiting for the disk cache: the loader's threads have no work of its
    // left. Their work reads the build settings (limits), so a test changes those only while this holds.
    bool isIdle() const;
    // How many downloaded bytes may wait in memory for the disk cache; the copies past it are owed.
    static constexpr qint64 kDiskBacklogBytes = 4 * 1024 * 1024;
    // While images load the disk cache waits, but for no longer than this after the last image made progress
    // (fetched, decoded): a stalled transfer does not keep the others' copies from the disk.
    static constexpr int kDiskGateLimitMs = 2000;
    // Tests shorten it.
    void setDiskGateLimit(int ms);
    // How far the network may read a photo ahead of the transfer thread.
    static constexpr qint64 kReadAheadBytes = 4 * 1024 * 1024;

    // Transfer time-out in milliseconds (tests shorten it).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // How many images decode at once (worker threads).
    int decodeThreadCount() const { return m_workers.maxThreadCount(); }
    // How many images are fetched (or wait for a decoding thread) at once; the rest wait in the order asked.
    // An image leaves the count when its decoding begins, so the next transfer runs while it decodes; the
    // bytes held stay bounded by this count plus the decoding threads.
    static constexpr int kMaxActive = 6; // what Qt opens to one host at a time

    ~ImageLoader() override;

private:
    explicit ImageLoader(QObject* parent = nullptr);

    struct Waiter
    {
        QPointer<QObject> context;
        bool guarded = false; // a context was given, so its loss cancels the callback
        Done done;
        bool wanted() const { return !guarded || context; }
    };
    // One size of an image that someone waits for.
    struct Variant
    {
        QString key; // in the memory cache
        QSize size;  // empty: the full image
        Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
        QList<Waiter> waiters;
        bool decoding = false;
    };
    // One address being fetched (from disk, then from the network) and decoded at each size asked for.
    struct Pending
    {
        QUrl url;
        // Mostly one: a list, where a hash would cost every address a table of its own (200 of them, made
        // when a detail's squares are, held up its first frame).
        QList<Variant> variants;
        bool active = false; // counted in m_active: fetching, or waiting for a worker
        bool fromDisk = false;
        QByteArray bytes;    // as downloaded, kept while sizes still decode
        quint64 serial = 0;  // tells this load of the address from a later one
        bool toDisk = false; // the bytes were downloaded and are not yet handed to the disk cache
    };
    // A download whose copy the disk cache has not written yet (see m_unwritten).
    struct Unwritten
    {
        QByteArray bytes;
        quint64 serial = 0; // the Pending it came from
        // Set by the disk-cache thread once the file is written or given up: from then on the disk (or a
        // new download) is the image's source, before diskCopyDone() has come round to forget the bytes.
        std::shared_ptr<std::atomic<bool>> settled;
    };

    static bool isFetchable(const QUrl& url);
    // The request of an image download, bounded like a reply.
    HttpRequest imageRequest(const QUrl& url) const;
    static QString keyFor(const QUrl& url);
    // keyFor() of an address to fetch; empty for any other.
    static QString fetchKey(const QUrl& url);
    // cachedImage() for an address whose fetchKey() is known (empty: none).
    QImage cachedSized(const QString& key, const QSize& pixelSize, Qt::AspectRatioMode aspect) const;
    // load() for an address whose key (keyFor()) is known.
    void load(const QUrl& url, const QString& key, const QSize& pixelSize, Qt::AspectRatioMode aspect,
              QObject* context, Done done);
    // Where `pending` holds the variant for the memory key `sized`, or -1.
    static qsizetype variantIndex(const Pending& pending, const QString& sized);
    static QString memoryKey(const QString& key, const QSize& size, Qt::AspectRatioMode aspect);
    QString diskPath(const QString& key) const;
    QImage memoryImage(const QString& key) const;
    void remember(const QString& memoryKey, const QImage& image);
    // Issues a request for an image label or button; the token tells a later request from an earlier one.
    quint64 beginTargetRequest(QObject* target);
    static bool isCurrentRequest(const QObject* target, quint64 token);

    void startWaiting();
    void start(const QString& key);
    void startDownload(const QString& key);
    // What a download brought, handed from the transfer thread to the main thread.
    struct Download
    {
        bool received = false; // a whole response with a 2xx status
        int status = 0;
        QString error;
        QByteArray body;
    };
    void downloadFinished(const QString& key, const Download& download);
    // Reads (from disk) and decodes the sizes not yet decoding on a worker thread; results come back
    // through decoded().
    void decodeInBackground(const QString& key);
    // A worker began decoding the address: it no longer counts against kMaxActive.
    void releaseSlot(const QString& key, quint64 serial);
    void decoded(const QString& key, const QHash<QString, QImage>& images, bool damaged);
    // Called where the disk copy of the download `serial` of the address ends (written, given up, or owed:
    // `owed` bytes not taken now): marks `settled` at once and has diskCopyDone() forget the bytes on the
    // loader's thread.
    void settleDiskCopy(const QString& key, quint64 serial, const std::shared_ptr<std::atomic<bool>>& settled,
                        qint64 owed = 0);
    // The disk copy of the download `serial` of the address is written, or will not be, or is owed (unless
    // the disk cache was cleared meanwhile).
    void diskCopyDone(const QString& key, quint64 serial, qint64 owed, bool cleared);
    // A copy of `size` bytes that could not wait in memory: fetched again on the disk-cache thread when it
    // may write, if the folder has room for it then.
    void oweDiskCopy(const QString& key, qint64 size);
    void finish(const QString& key);
    // The bytes of a download of `key` whose disk copy is still to come, or nothing.
    const QByteArray* unwrittenBytes(const QString& key);
    // Called on a decoding thread: queues the downloaded bytes for the disk cache, or owes the copy when too
    // many wait already; either way `settled` is set and diskCopyDone() follows once that is so.
    void writeToDiskCache(const QString& key, quint64 serial, std::shared_ptr<std::atomic<bool>> settled,
                          const QString& path, const QString& directory, const QByteArray& data);
    // On the disk-cache thread, after a file of `added` bytes was written: keeps the folder within
    // "ImageCacheLimitMiB", the longest unused files going first.
    void trimDiskCache(const QString& directory, qint64 added);
    // On the disk-cache thread: the bytes the folder may still take before anything must go.
    qint64 diskCacheRoom(const QString& directory);
    // While images load (fetched, read or decoded, or waiting to be): image work for the allocator, and the
    // gate before the disk-cache thread closed, for at most kDiskGateLimitMs after the last progress.
    void updateLoading();
    void updateDiskGate();
    // Holds the disk-cache thread behind `latch` (a job that waits on it), or lets it go.
    void blockDiskWriter(std::shared_ptr<QSemaphore>& latch, bool blocked);

    // The downloads run on a thread of their own, started with the first one: taking in a photo's bytes
    // (megabytes written to memory not touched before) would otherwise hold up the main thread for about as
    // long as the transfer itself. Only the finished bytes come to the main thread.
    class Transfers;
    QThread m_transferThread;
    Transfers* m_transfers = nullptr; // lives on m_transferThread
    WorkerPool m_workers;
    WorkerPool m_diskWriter;
    std::atomic<qint64> m_diskBacklog{0};   // bytes handed to the disk cache, not yet written
    std::shared_ptr<QSemaphore> m_diskHold; // holdDiskCache()
    std::shared_ptr<QSemaphore> m_diskGate; // closed while images load (updateLoading())
    bool m_loading = false;
    std::optional<Application::ImageWork> m_imageWork; // while loading
    QTimer m_gateTimer;                                // the gate's limit since the last progress
    bool m_gateTimedOut = false;
    std::atomic<qint64> m_owedBytes{0}; // copies owed, not yet fetched again and written
    std::atomic<int> m_copiesOwed{0};
    // An owed copy's transfer hands its download to the disk-cache thread here (the standard library's, which
    // ThreadSanitizer sees into).
    std::mutex m_copyMutex;
    std::condition_variable m_copyArrived;
    bool m_closing = false; // the loader is going: no owed copy waits any more
    // The disk-cache thread's count of the folder; -1 until counted (set back by clearDiskCache(), while that
    // thread has no work).
    qint64 m_diskCacheBytes = -1;
    QCache<QString, QImage> m_memory; // costs in bytes
    QHash<QString, Pending> m_pending;
    // Downloads on their way to the disk cache, by address: until a file is written, another size of the
    // image (asked for once the first sizes are shown) is decoded from these bytes instead of being fetched
    // again. Bounded by the disk cache's backlog.
    QHash<QString, Unwritten> m_unwritten;
    QList<QString> m_waiting; // addresses not started yet, in the order asked
    int m_active = 0;
    quint64 m_lastToken = 0;
    quint64 m_lastPending = 0;
    int m_timeoutMs = 30000;
};
