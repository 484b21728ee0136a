#include "platform/ImageLoader.h"

#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/CachingHttpChannel.h"
#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/Images.h"
#include "platform/NetModule.h"
#include "platform/PrivateFiles.h"
#include "platform/ThreadHandOff.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcImages, "kestrune.images")

namespace {
// The decoded images kept in memory, in bytes.
constexpr qsizetype kMemoryCacheBytes = 48 * 1024 * 1024;
// A larger image (a full photo for the viewer) is held by whoever shows it, not by the cache, where it would
// push out hundreds of thumbnails.
constexpr qsizetype kMemoryCacheLargestBytes = kMemoryCacheBytes / 8;
// The most a decode may allocate, whatever the file claims: a small file can declare a huge picture.
constexpr int kAllocationLimitMiB = 256;
constexpr qint64 kMiB = 1024 * 1024;
// Which request a label or button shows; a reply for an older one is dropped.
constexpr char kRequestProperty[] = "_kestrune_imageRequest";

// A positive number of a build setting (fractions allowed, so tests can shorten a limit), else `fallback`.
double positiveSetting(const char* name, double fallback)
{
    bool ok = false;
    const double value = BuildSettings::value(QLatin1String(name)).toDouble(&ok);
    return ok && value > 0 ? value : fallback;
}

qint64 sizeLimitBytes()
{
    return qint64(std::min(positiveSetting("ImageSizeLimitMiB", 8), 1024.0) * double(kMiB));
}

// How much the disk cache may hold; past it the longest unused files go.
qint64 diskCacheLimitBytes()
{
    return qint64(std::min(positiveSetting("ImageCacheLimitMiB", 256), 1024.0 * 1024.0) * double(kMiB));
}

int wholeRequestLimitMs()
{
    return int(std::max(1.0, std::min(positiveSetting("ImageRequestLimitSeconds", 60), 24 * 3600.0) * 1000));
}

// The size to decode at: `wanted` as `aspect` says, in the file's orientation, never larger than the file.
// Invalid: the file's own size.
QSize decodeSize(const QSize& file, QSize wanted, Qt::AspectRatioMode aspect, bool turned)
{
    if (wanted.isEmpty() || file.isEmpty())
        return {};
    if (turned)
        wanted.transpose();
    if (aspect == Qt::IgnoreAspectRatio) {
        const QSize size = wanted.boundedTo(file);
        return size == file ? QSize() : size;
    }
    const QSize size = file.scaled(wanted, aspect);
    return size.width() < file.width() && size.height() < file.height() ? size : QSize();
}

// Reads under the allocation limit, at `wanted` when given (see ImageLoader::load), in `format` alone, or in
// what the reader makes of the content when that is empty. Nothing when the bytes are not of `format`.
std::optional<QImage> readImage(const QByteArray& bytes, const QByteArray& format, const QSize& wanted,
                                Qt::AspectRatioMode aspect)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format.isEmpty()) {
        reader.setDecideFormatFromContent(true);
    } else {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
        if (!reader.canRead())
            return std::nullopt;
    }
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QSize file = reader.size();
    // Checked here too: a format that decodes at full size before scaling would allocate the whole.
    if (file.isValid() && qint64(file.width()) * file.height() * 4 > kAllocationLimitMiB * kMiB) {
        qCDebug(lcImages) << "image too large to decode:" << file;
        return QImage();
    }
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize scaled = decodeSize(file, wanted, aspect, turned);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

// Decodes under the allocation limit, at `wanted` when given (see ImageLoader::load).
QImage decodeImage(const QByteArray& bytes, const QSize& wanted = {},
                   Qt::AspectRatioMode aspect = Qt::KeepAspectRatio)
{
    // Told the format that the system's MIME database finds in the bytes, a reader loads that format's plugin
    // alone (none for a PNG). Left to find it itself, it first loads every installed one to ask it (TIFF,
    // WebP, SVG and the rest, with their libraries), which a process then holds for good.
    const QByteArray format = QMimeDatabase().mimeTypeForData(bytes).preferredSuffix().toLatin1();
    if (!format.isEmpty()) {
        if (std::optional<QImage> image = readImage(bytes, format, wanted, aspect))
            return *image;
    }
    // No format the reader knows by that name: it decides from the content.
    return *readImage(bytes, {}, wanted, aspect);
}

QPixmap scaledPixmap(const QImage& image, const QSize& size, qreal ratio, Qt::AspectRatioMode mode)
{
    if (image.isNull())
        return {};
    if (size.isEmpty())
        return QPixmap::fromImage(image);
    QPixmap pixmap = QPixmap::fromImage(image.scaled(size * ratio, mode, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The placeholder as a target of that size shows it, made once per name, size and mode: a screen with many
// photos would otherwise scale the same picture once per photo on the main thread.
QPixmap placeholderPixmap(const QString& name, const QSize& size, qreal ratio, Qt::AspectRatioMode mode)
{
    if (name.isEmpty())
        return {};
    // Built in one go: a detail asks it once for each of its hundreds of squares while it opens.
    const QString key = QLatin1String("kestrune-placeholder:") + name + QLatin1Char('@') +
                        QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
                        QLatin1Char('*') + QString::number(ratio) + QLatin1Char('/') +
                        QString::number(int(mode));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = scaledPixmap(imageNamed(name).toImage(), size, ratio, mode);
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Host and path only: a query may carry a session.
QString describe(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

QSize pixelSize(const QWidget* target)
{
    return (QSizeF(target->size()) * target->devicePixelRatioF()).toSize();
}
} // namespace

ImageLoader& ImageLoader::shared()
{
    // A child of the application: it goes before the application does, after the worker threads ended.
    static QPointer<ImageLoader> instance;
    if (!instance)
        instance = new ImageLoader(QCoreApplication::instance());
    return *instance;
}

// The transfer thread's side of the loader: its channel, made there on the first need, with the disk cache
// that keeps each download as it arrives.
class ImageLoader::Transfers : public QObject
{
public:
    explicit Transfers(const QString& directory) : m_directory(directory) {}

    // The address from the disk cache when it keeps it (unless `fresh`: what it keeps is dropped first), else
    // downloaded, and kept as it arrives.
    void fetch(const HttpRequest& request, qint64 cacheLimit, bool fresh,
               std::function<void(const Download&)> done)
    {
        // Image work on this thread, whose heap takes the photo's bytes (read from the disk, or the body as
        // it arrives): the allocator's limits for it hold, and the heap gives back what it kept once image
        // work is over.
        auto work = std::make_shared<Application::ImageWork>();
        if (CachingHttpChannel* cache = channel(cacheLimit)) {
            if (fresh) {
                cache->remove(request.url);
            } else {
                QByteArray body = cache->cachedBody(request.url, request.maxReplyBytes);
                cache->release(request.url);
                if (!body.isEmpty()) {
                    Download download;
                    download.received = true;
                    download.fromCache = true;
                    download.body = std::move(body);
                    done(download);
                    return;
                }
            }
        }
        HttpReply* reply = m_channel->send(request);
        connect(reply, &HttpReply::finished, this, [reply, done = std::move(done), work]() mutable {
            reply->deleteLater();
            const int status = reply->statusCode();
            Download download;
            download.status = status;
            // An error status may still carry a body (an error page, even a picture): it is not the image.
            download.received =
                !reply->hasError() && reply->receivedResponse() && status >= 200 && status <= 299;
            download.error = reply->errorString();
            if (download.received)
                download.body = reply->takeBody();
            done(download);
            work.reset();
        });
    }

    // The disk cache keeps these files until each is read or released.
    void hold(const QList<QUrl>& urls, qint64 cacheLimit)
    {
        if (CachingHttpChannel* cache = channel(cacheLimit))
            cache->hold(urls);
    }
    void release(const QUrl& url)
    {
        if (m_cache)
            m_cache->release(url);
    }
    void remove(const QUrl& url)
    {
        if (m_cache)
            m_cache->remove(url);
    }
    void clear(qint64 cacheLimit)
    {
        if (CachingHttpChannel* cache = channel(cacheLimit))
            cache->clear();
        else
            QDir(m_directory).removeRecursively();
    }
    QByteArray cachedBody(const QUrl& url, qint64 maxBytes, qint64 cacheLimit)
    {
        CachingHttpChannel* cache = channel(cacheLimit);
        return cache ? cache->cachedBody(url, maxBytes) : QByteArray();
    }

private:
    // The disk cache, made with the channel; none when it cannot be (the channel then fails every request,
    // saying why).
    CachingHttpChannel* channel(qint64 cacheLimit)
    {
        if (!m_channel) {
            // The user's alone. The files of the former layout (one per address, beside the cache's folders)
            // go.
            if (PrivateFiles::makeFolder(m_directory)) {
                const QDir folder(m_directory);
                for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
                    QFile::remove(folder.filePath(name));
                std::unique_ptr<CachingHttpChannel> caching =
                    NetModule::createCachingChannel(m_directory, cacheLimit);
                m_cache = caching.get();
                m_channel = std::move(caching);
            } else {
                qCWarning(lcImages) << "cannot make the image cache folder" << m_directory;
            }
            if (!m_channel)
                m_channel = NetModule::createChannel();
        }
        if (m_cache)
            m_cache->setMaximumSize(cacheLimit);
        return m_cache;
    }

    QString m_directory;
    std::unique_ptr<HttpChannel> m_channel;
    CachingHttpChannel* m_cache = nullptr; // m_channel when it keeps its replies
};

ImageLoader::ImageLoader(QObject* parent) : QObject(parent)
{
    m_memory.setMaxCost(kMemoryCacheBytes);
    // One thread per core, as a plain Qt program decodes (at least two), below the main thread's priority
    // (WorkerPool): with 200 photos decoding on every core the main thread still gets a core the moment it
    // has work, where at the same priority it waited behind the decoders for tens of milliseconds at a time.
    m_workers.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
    m_workers.setObjectName(QStringLiteral("images"));
}

ImageLoader::~ImageLoader()
{
    // Ends the transfers (their channel and disk cache go with the thread) before anything they report to is
    // gone.
    m_transferThread.quit();
    m_transferThread.wait();
    m_workers.waitForDone();
}

bool ImageLoader::isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An address without a file (an empty photo path joined to the server's base) is no picture.
    const QString path = url.path();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !path.isEmpty() &&
           !path.endsWith(QLatin1Char('/'));
}

QString ImageLoader::keyFor(const QUrl& url)
{
    return QString::fromLatin1(url.adjusted(QUrl::RemoveFragment).toEncoded());
}

QString ImageLoader::memoryKey(const QString& key, const QSize& size, Qt::AspectRatioMode aspect)
{
    if (size.isEmpty())
        return key;
    return key + QLatin1Char('#') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height()) + QLatin1Char('/') + QString::number(int(aspect));
}

QString ImageLoader::diskCacheDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

QImage ImageLoader::memoryImage(const QString& key) const
{
    const QImage* image = m_memory.object(key);
    return image ? *image : QImage();
}

void ImageLoader::remember(const QString& key, const QImage& image)
{
    if (!image.isNull() && image.sizeInBytes() <= kMemoryCacheLargestBytes)
        m_memory.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

QImage ImageLoader::cachedImage(const QUrl& url)
{
    if (!isFetchable(url))
        return {};
    const QString key = keyFor(url);
    QImage image = memoryImage(key);
    if (!image.isNull())
        return image;
    // The disk cache belongs to the transfer thread, which reads the file (it has no long work of its own).
    const QByteArray data =
        onTransfersThread([url, cacheLimit = diskCacheLimitBytes(), limit = sizeLimitBytes()](
                              Transfers& transfers) { return transfers.cachedBody(url, limit, cacheLimit); });
    if (data.isEmpty())
        return {};
    image = decodeImage(data);
    remember(key, image);
    return image;
}

QImage ImageLoader::cachedImage(const QUrl& url, const QSize& pixelSize, Qt::AspectRatioMode aspect) const
{
    return cachedSized(fetchKey(url), pixelSize, aspect);
}

QImage ImageLoader::cachedSized(const QString& key, const QSize& pixelSize, Qt::AspectRatioMode aspect) const
{
    return key.isEmpty() ? QImage() : memoryImage(memoryKey(key, pixelSize, aspect));
}

QString ImageLoader::fetchKey(const QUrl& url)
{
    return isFetchable(url) ? keyFor(url) : QString();
}

qsizetype ImageLoader::variantIndex(const Pending& pending, const QString& sized)
{
    const auto found = std::find_if(pending.variants.cbegin(), pending.variants.cend(),
                                    [&sized](const Variant& v) { return v.key == sized; });
    return found == pending.variants.cend() ? -1 : found - pending.variants.cbegin();
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::clearDiskCache()
{
    if (!m_transfers) {
        QDir(diskCacheDirectory()).removeRecursively();
        return;
    }
    onTransfersThread([cacheLimit = diskCacheLimitBytes()](Transfers& transfers) {
        transfers.clear(cacheLimit);
        return QByteArray();
    });
}

QByteArray ImageLoader::onTransfersThread(std::function<QByteArray(Transfers&)> work)
{
    startTransfers();
    // Shared on the heap and waited for through the standard library's lock, which ThreadSanitizer sees
    // into: Qt's own blocking call has the other thread use the caller's stack, ordered by Qt alone.
    struct Call
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        QByteArray result;
    };
    const auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(m_transfers, handOff([call, work = std::move(work), transfers = m_transfers] {
                                  QByteArray result = work(*transfers);
                                  const std::lock_guard lock(call->mutex);
                                  call->result = std::move(result);
                                  call->done = true;
                                  call->finished.notify_one();
                              }));
    std::unique_lock lock(call->mutex);
    call->finished.wait(lock, [&call] { return call->done; });
    return std::move(call->result);
}

void ImageLoader::updateLoading()
{
    const bool loading = !m_pending.isEmpty() || !m_waiting.isEmpty();
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        m_imageWork.emplace();
    else
        m_imageWork.reset();
}

bool ImageLoader::isIdle() const
{
    // An address leaves m_pending only once its decodes came back, and a download that was no image only
    // once the disk cache has let it go.
    return m_pending.isEmpty() && m_waiting.isEmpty();
}

void ImageLoader::load(const QUrl& url, QObject* context, Done done)
{
    load(url, QSize(), Qt::KeepAspectRatio, context, std::move(done));
}

void ImageLoader::load(const QUrl& url, const QSize& pixelSize, Qt::AspectRatioMode aspect, QObject* context,
                       Done done)
{
    load(url, fetchKey(url), pixelSize, aspect, context, std::move(done));
}

void ImageLoader::load(const QUrl& url, const QString& key, const QSize& pixelSize,
                       Qt::AspectRatioMode aspect, QObject* context, Done done)
{
    if (!done)
        return;
    Waiter waiter{QPointer<QObject>(context), context != nullptr, std::move(done)};
    // Answers always come later from the event loop, also when they are known now.
    const auto answerSoon = [this](Waiter w, const QImage& image) {
        QMetaObject::invokeMethod(
            this,
            [w, image] {
                if (w.wanted())
                    w.done(image);
            },
            Qt::QueuedConnection);
    };
    // No key: not an address to fetch.
    if (key.isEmpty()) {
        qCDebug(lcImages) << "not an image address:" << describe(url);
        answerSoon(std::move(waiter), QImage());
        return;
    }
    const QSize size = pixelSize.isEmpty() ? QSize() : pixelSize;
    const QString sized = memoryKey(key, size, aspect);
    const QImage inMemory = memoryImage(sized);
    if (!inMemory.isNull()) {
        answerSoon(std::move(waiter), inMemory);
        return;
    }
    auto pending = m_pending.find(key);
    const bool isNew = pending == m_pending.end();
    if (isNew)
        pending = m_pending.insert(key, Pending{url, {}, false, {}, ++m_lastPending});
    // One transfer per address, however many wait for it and at whatever sizes.
    qsizetype at = variantIndex(*pending, sized);
    if (at < 0) {
        pending->variants.emplaceBack().key = sized;
        at = pending->variants.size() - 1;
    }
    Variant& variant = pending->variants[at];
    variant.size = size;
    variant.aspect = aspect;
    variant.waiters.append(std::move(waiter));
    if (isNew) {
        m_waiting.append(key);
        m_asked.append(url);
        scheduleStart();
    } else if (!pending->bytes.isEmpty() && !variant.decoding) {
        // The bytes are here already and other sizes decode: this one follows.
        decodeInBackground(key);
    }
}

void ImageLoader::scheduleStart()
{
    if (std::exchange(m_startScheduled, true))
        return;
    QMetaObject::invokeMethod(this, &ImageLoader::startAsked, Qt::QueuedConnection);
}

void ImageLoader::startAsked()
{
    m_startScheduled = false;
    startWaiting();
}

void ImageLoader::startWaiting()
{
    const auto loading = qScopeGuard([this] { updateLoading(); });
    if (!m_asked.isEmpty()) {
        startTransfers();
        // Ahead of any download of theirs: a detail of more photos than the folder holds, opened again, reads
        // what the folder kept of it before a download of the others may push it out.
        QMetaObject::invokeMethod(
            m_transfers,
            handOff([transfers = m_transfers, urls = std::exchange(m_asked, {}),
                     cacheLimit = diskCacheLimitBytes()] { transfers->hold(urls, cacheLimit); }));
    }
    while (m_active < kMaxActive && !m_waiting.isEmpty()) {
        const QString key = m_waiting.takeFirst();
        const auto pending = m_pending.find(key);
        if (pending == m_pending.end())
            continue;
        bool wanted = false;
        for (const Variant& variant : std::as_const(pending->variants)) {
            for (const Waiter& waiter : variant.waiters)
                wanted = wanted || waiter.wanted();
        }
        // Everyone who asked has gone (a screen closed before its turn came): nothing to fetch, nothing held.
        if (!wanted) {
            QMetaObject::invokeMethod(m_transfers, handOff([transfers = m_transfers, url = pending->url] {
                                          transfers->release(url);
                                      }));
            m_pending.erase(pending);
            continue;
        }
        start(key);
    }
}

void ImageLoader::start(const QString& key)
{
    Pending& pending = m_pending[key];
    pending.active = true;
    ++m_active;
    startDownload(key);
}

HttpRequest ImageLoader::imageRequest(const QUrl& url) const
{
    HttpRequest request(url);
    request.transferTimeoutMs = m_timeoutMs;
    request.wholeRequestLimitMs = wholeRequestLimitMs();
    request.maxReplyBytes = sizeLimitBytes();
    // A photo comes in one go: read in steps of 1 MiB, each step waited for a turn of the transfer thread,
    // 200 photos came in far slower than a plain program takes them in. Bounded on its own, not by the size
    // limit, which may be raised far past any photo (the transfers run six at once).
    request.readAheadBytes = std::min(request.maxReplyBytes, kReadAheadBytes);
    // As the server's requests: a redirect may not take the request to another host.
    request.redirectPolicy = HttpRequest::RedirectPolicy::SameOrigin;
    return request;
}

void ImageLoader::startTransfers()
{
    if (m_transfers)
        return;
    // The transfer thread makes its channel when it first needs it; the module it comes from is loaded here,
    // on the main thread.
    NetModule::load();
    m_transfers = new Transfers(diskCacheDirectory());
    m_transfers->moveToThread(&m_transferThread);
    // Made and deleted on the transfer thread, as its channel must be: `finished` is emitted there, as the
    // thread's last act. (A deleteLater() posted from it was never run, so the channel and its disk cache
    // were never closed.)
    connect(&m_transferThread, &QThread::finished, this, [transfers = m_transfers] { delete transfers; },
            Qt::DirectConnection);
    m_transferThread.setObjectName(QStringLiteral("image transfers"));
    m_transferThread.start();
}

void ImageLoader::startDownload(const QString& key, bool fresh)
{
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.constEnd())
        return;
    const HttpRequest request = imageRequest(pending->url);
    startTransfers();
    const auto fetch = [this, transfers = m_transfers, request, key, fresh,
                        cacheLimit = diskCacheLimitBytes()] {
        transfers->fetch(request, cacheLimit, fresh, [this, key](const Download& download) {
            // The loader outlives the transfer thread (its destructor ends the thread first).
            const auto finished = [this, key, download] {
                downloadFinished(key, download);
            };
            QMetaObject::invokeMethod(this, handOff(finished), Qt::QueuedConnection);
        });
    };
    QMetaObject::invokeMethod(m_transfers, handOff(fetch));
}

void ImageLoader::downloadFinished(const QString& key, const Download& download)
{
    const auto pending = m_pending.find(key);
    if (pending == m_pending.end())
        return;
    if (!download.received || download.body.isEmpty()) {
        qCDebug(lcImages) << "image download failed:" << describe(pending->url) << download.status
                          << download.error;
        // An empty body is no image: the disk cache does not keep it.
        if (download.received)
            dropDownload(key, [this, key] { finish(key); });
        else
            finish(key);
        return;
    }
    pending->bytes = download.body;
    pending->fromCache = download.fromCache;
    pending->downloaded = !download.fromCache;
    decodeInBackground(key);
}

void ImageLoader::dropDownload(const QString& key, std::function<void()> then)
{
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.constEnd())
        return;
    const auto drop = [this, transfers = m_transfers, url = pending->url, then = std::move(then)] {
        transfers->remove(url);
        QMetaObject::invokeMethod(this, handOff(then), Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(m_transfers, handOff(drop));
}

void ImageLoader::decodeInBackground(const QString& key)
{
    const auto pending = m_pending.find(key);
    if (pending == m_pending.end())
        return;
    struct Job
    {
        QString key;
        QSize size;
        Qt::AspectRatioMode aspect;
    };
    QList<Job> jobs;
    for (auto it = pending->variants.begin(); it != pending->variants.end(); ++it) {
        if (it->decoding)
            continue;
        it->decoding = true;
        jobs.append(Job{it->key, it->size, it->aspect});
    }
    if (jobs.isEmpty())
        return;
    const QByteArray bytes = pending->bytes;
    const quint64 serial = pending->serial;
    m_workers.start([this, key, serial, jobs, bytes] {
        // Decoding has begun: the next address may be fetched meanwhile.
        QMetaObject::invokeMethod(this, handOff([this, key, serial] { releaseSlot(key, serial); }),
                                  Qt::QueuedConnection);
        QHash<QString, QImage> images;
        bool any = false;
        for (const Job& job : jobs) {
            const QImage image = decodeImage(bytes, job.size, job.aspect);
            any = any || !image.isNull();
            images.insert(job.key, image);
        }
        // The loader outlives its workers (its destructor waits for them).
        QMetaObject::invokeMethod(
            this, handOff([this, key, serial, images, any] { decoded(key, serial, images, !any); }),
            Qt::QueuedConnection);
    });
}

void ImageLoader::releaseSlot(const QString& key, quint64 serial)
{
    const auto pending = m_pending.find(key);
    // A later load of the same address is a transfer of its own.
    if (pending == m_pending.end() || pending->serial != serial || !pending->active)
        return;
    pending->active = false;
    --m_active;
    startWaiting();
}

void ImageLoader::decoded(const QString& key, quint64 serial, const QHash<QString, QImage>& images,
                          bool noImage)
{
    const auto pending = m_pending.find(key);
    // Bytes given up meanwhile (a damaged file of the disk cache) answer nobody.
    if (pending == m_pending.end() || pending->serial != serial)
        return;
    if (noImage && pending->fromCache) {
        // A damaged file of the disk cache: dropped, and the image downloaded as a transfer like any other.
        qCDebug(lcImages) << "damaged image cache file:" << describe(pending->url);
        pending->fromCache = false;
        pending->bytes.clear();
        pending->serial = ++m_lastPending;
        if (!pending->active) {
            pending->active = true;
            ++m_active;
        }
        for (Variant& variant : pending->variants)
            variant.decoding = false;
        startDownload(key, true);
        return;
    }
    if (noImage && std::exchange(pending->downloaded, false)) {
        // The disk cache kept the download as it arrived; bytes that are no image go before anyone hears.
        dropDownload(key, [this, key, serial, images] { decoded(key, serial, images, true); });
        return;
    }
    QList<std::pair<QList<Waiter>, QImage>> answers;
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        if (it->isNull())
            qCDebug(lcImages) << "not an image:" << describe(pending->url);
        remember(it.key(), *it);
        QList<Waiter> waiters;
        if (const qsizetype at = variantIndex(*pending, it.key()); at >= 0) {
            waiters = std::move(pending->variants[at].waiters);
            pending->variants.removeAt(at);
        }
        answers.append({std::move(waiters), *it});
    }
    bool waiting = false;
    for (const Variant& variant : std::as_const(pending->variants))
        waiting = waiting || !variant.decoding;
    if (pending->variants.isEmpty())
        finish(key);
    else if (waiting)
        decodeInBackground(key);
    // Last: a callback may ask for more.
    for (const auto& [waiters, image] : std::as_const(answers)) {
        for (const Waiter& w : waiters) {
            if (w.wanted())
                w.done(image);
        }
    }
}

void ImageLoader::finish(const QString& key)
{
    Pending pending = m_pending.take(key);
    if (pending.active)
        --m_active;
    startWaiting();
    // A failure answers every size still waiting with nothing.
    for (const Variant& variant : std::as_const(pending.variants)) {
        for (const Waiter& w : variant.waiters) {
            if (w.wanted())
                w.done(QImage());
        }
    }
}

quint64 ImageLoader::beginTargetRequest(QObject* target)
{
    const quint64 token = ++m_lastToken;
    target->setProperty(kRequestProperty, token);
    return token;
}

bool ImageLoader::isCurrentRequest(const QObject* target, quint64 token)
{
    return target && target->property(kRequestProperty).toULongLong() == token;
}

void ImageLoader::setImage(QLabel* label, const QUrl& url, const QString& placeholderName, Mode mode)
{
    if (!label)
        return;
    const quint64 token = beginTargetRequest(label);
    const auto show = [label, mode](const QImage& image) {
        const qreal ratio = label->devicePixelRatioF();
        if (mode == Mode::Stretch) {
            label->setScaledContents(true);
            label->setPixmap(scaledPixmap(image, label->size(), ratio, Qt::IgnoreAspectRatio));
        } else {
            label->setScaledContents(false);
            label->setAlignment(Qt::AlignCenter);
            label->setPixmap(scaledPixmap(image, label->size(), ratio, Qt::KeepAspectRatio));
        }
    };
    const QSize size = pixelSize(label);
    const Qt::AspectRatioMode aspect = mode == Mode::Stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    // The address's key once, for the memory cache and the load.
    const QString key = fetchKey(url);
    const QImage cached = cachedSized(key, size, aspect);
    if (!cached.isNull()) {
        show(cached);
        return;
    }
    const QPixmap placeholder =
        placeholderPixmap(placeholderName, label->size(), label->devicePixelRatioF(), Qt::KeepAspectRatio);
    if (placeholder.isNull()) {
        // Never leave the picture of an earlier address (a reused row) in view.
        label->clear();
    } else {
        label->setScaledContents(false);
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(placeholder);
    }
    if (key.isEmpty())
        return;
    load(url, key, size, aspect, label, [label, token, show](const QImage& image) {
        // Only called while the label exists (it is the context).
        if (!image.isNull() && isCurrentRequest(label, token))
            show(image);
    });
}

void ImageLoader::setImage(QAbstractButton* button, const QUrl& url, const QString& placeholderName)
{
    if (!button)
        return;
    const quint64 token = beginTargetRequest(button);
    const auto show = [button](const QPixmap& pixmap) {
        button->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
        if (!pixmap.isNull())
            button->setIconSize(button->size().isEmpty() ? pixmap.deviceIndependentSize().toSize()
                                                         : button->size());
    };
    const auto showImage = [button, show](const QImage& image) {
        show(scaledPixmap(image, button->size(), button->devicePixelRatioF(), Qt::IgnoreAspectRatio));
    };
    const QSize size = pixelSize(button);
    const QString key = fetchKey(url);
    const QImage cached = cachedSized(key, size, Qt::IgnoreAspectRatio);
    if (!cached.isNull()) {
        showImage(cached);
        return;
    }
    show(
        placeholderPixmap(placeholderName, button->size(), button->devicePixelRatioF(), Qt::KeepAspectRatio));
    if (key.isEmpty())
        return;
    load(url, key, size, Qt::IgnoreAspectRatio, button, [button, token, showImage](const QImage& image) {
        if (!image.isNull() && isCurrentRequest(button, token))
            showImage(image);
    });
}
