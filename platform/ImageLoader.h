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
#include <QUrl>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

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
// A download is written to the disk cache as it arrives (the network module's, on the transfer thread), so
// nothing is fetched twice to be kept and no copy waits in memory. The disk cache holds at most
// "ImageCacheLimitMiB"; past it the files unused the longest go, never one that a load asked for and has not
// read yet (a download that would need one to go is not kept): the photos shown last are the ones kept.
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
    void clearDiskCache();
    QString diskCacheDirectory() const;
    // Nothing is fetched, decoded or waiting: the loader's threads have no work of its left (a download that
    // answered is in the disk cache already, or was no image and is not). Their work reads the build settings
    // (limits), so a test changes those only while this holds.
    bool isIdle() const;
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
        bool active = false;     // counted in m_active: fetching, or waiting for a worker
        QByteArray bytes;        // as read or downloaded, kept while sizes still decode
        quint64 serial = 0;      // tells this load of the address from a later one
        bool fromCache = false;  // the bytes came from the disk cache
        bool downloaded = false; // the bytes came from the network, and the disk cache may keep them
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
    QImage memoryImage(const QString& key) const;
    void remember(const QString& memoryKey, const QImage& image);
    // Issues a request for an image label or button; the token tells a later request from an earlier one.
    quint64 beginTargetRequest(QObject* target);
    static bool isCurrentRequest(const QObject* target, quint64 token);

    // Addresses asked for in one pass of the event loop start in the next, together: the disk cache first
    // holds every one it keeps, so that no download of theirs pushes out a file about to be read.
    void scheduleStart();
    void startAsked();
    // Starts what waits, as far as kMaxActive allows, after the disk cache holds what was asked.
    void startWaiting();
    void start(const QString& key);
    // The transfer thread and its side of the loader (Transfers: the channel and its disk cache), started
    // with the first need of them.
    class Transfers;
    void startTransfers();
    // Runs `work` on the transfer thread (which owns the disk cache), waits for it and returns what it did.
    QByteArray onTransfersThread(std::function<QByteArray(Transfers&)> work);
    // Reads the address from the disk cache or downloads it (`fresh`: downloads it, dropping what the disk
    // cache keeps of it).
    void startDownload(const QString& key, bool fresh = false);
    // What a download brought, handed from the transfer thread to the main thread.
    struct Download
    {
        bool received = false; // a whole response with a 2xx status, or a file of the disk cache
        bool fromCache = false;
        int status = 0;
        QString error;
        QByteArray body;
    };
    void downloadFinished(const QString& key, const Download& download);
    // Decodes the sizes not yet decoding on a worker thread; results come back through decoded().
    void decodeInBackground(const QString& key);
    // A worker began decoding the address: it no longer counts against kMaxActive.
    void releaseSlot(const QString& key, quint64 serial);
    // The sizes decoded from the bytes of the load `serial` of the address; `noImage` when none decoded.
    void decoded(const QString& key, quint64 serial, const QHash<QString, QImage>& images, bool noImage);
    // A download that is no image leaves the disk cache (which kept it as it arrived) before `then` runs on
    // the main thread.
    void dropDownload(const QString& key, std::function<void()> then);
    void finish(const QString& key);
    // While images load (fetched, read or decoded, or waiting to be): image work for the allocator.
    void updateLoading();

    // The downloads and the disk cache run on a thread of their own, started with the first one: taking in a
    // photo's bytes (megabytes written to memory not touched before) and writing them to disk would otherwise
    // hold up the main thread for about as long as the transfer itself. Only the finished bytes come to the
    // main thread.
    QThread m_transferThread;
    Transfers* m_transfers = nullptr; // lives on m_transferThread
    WorkerPool m_workers;
    bool m_loading = false;
    std::optional<Application::ImageWork> m_imageWork; // while loading
    QCache<QString, QImage> m_memory;                  // costs in bytes
    QHash<QString, Pending> m_pending;
    QList<QString> m_waiting; // addresses not started yet, in the order asked
    QList<QUrl> m_asked;      // addresses asked for in this pass, for the disk cache to hold
    bool m_startScheduled = false;
    int m_active = 0;
    quint64 m_lastToken = 0;
    quint64 m_lastPending = 0;
    int m_timeoutMs = 30000;
};
