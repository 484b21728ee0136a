#include "platform/ImageLoader.h"

#include "platform/Application.h"
#include "platform/BuildSettings.h"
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
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPixmapCache>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>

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

// A file of the disk cache (empty when missing, unreadable or over `limit`), marked used now, so that the
// cache keeps what was looked at lately.
QByteArray readCacheFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (file.size() > limit || !file.open(QIODevice::ReadOnly))
        return {};
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return file.readAll();
}

// The bytes as downloaded, written whole or not at all, readable by the user only.
bool writeCacheFile(const QString& path, const QString& directory, const QByteArray& data)
{
    QSaveFile file(path);
    if (PrivateFiles::makeFolder(directory) && file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(data) == data.size() && file.commit())
        return true;
    qCWarning(lcImages) << "cannot write the image cache file" << path;
    return false;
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

// The transfer thread's side of the loader: its channel, made there on the first download.
class ImageLoader::Transfers : public QObject
{
public:
    void fetch(const HttpRequest& request, std::function<void(const Download&)> done)
    {
        if (!m_channel)
            m_channel = NetModule::createChannel();
        HttpReply* reply = m_channel->send(request);
        connect(reply, &HttpReply::finished, this, [reply, done = std::move(done)] {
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
        });
    }

private:
    std::unique_ptr<HttpChannel> m_channel;
};

ImageLoader::ImageLoader(QObject* parent) : QObject(parent)
{
    m_memory.setMaxCost(kMemoryCacheBytes);
    // One thread per core, as a plain Qt program decodes (at least two), below the main thread's priority
    // (WorkerPool): with 200 photos decoding on every core the main thread still gets a core the moment it
    // has work, where at the same priority it waited behind the decoders for tens of milliseconds at a time.
    m_workers.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
    m_workers.setObjectName(QStringLiteral("images"));
    // One file at a time, off the decoding threads: writing a photo to disk can take longer than decoding
    // its thumbnail, and a thumbnail never waits for it.
    m_diskWriter.setMaxThreadCount(1);
    m_diskWriter.setObjectName(QStringLiteral("image cache"));
    // Nobody waits for the disk copy. Writing a photo costs about as much as decoding it, and more than the
    // writer's own processor time: the system's page cache takes memory afresh, and the file goes to disk.
    // Written beside the transfers and decoders, the copies of a 200-photo detail held its thumbnails up by
    // a tenth. So files wait while images load (within the backlog; past it the copy is owed and fetched
    // again) and are written once the loader is idle, at the lowest priority, so that what the user waits for
    // on this and other programs comes first.
    m_diskWriter.setNiceStep(WorkerPool::kLowestNice);
    // A transfer that stalls (up to its time-out) keeps the loader loading; the copies wait for it only so
    // long after the last image made progress.
    m_gateTimer.setSingleShot(true);
    m_gateTimer.setInterval(kDiskGateLimitMs);
    connect(&m_gateTimer, &QTimer::timeout, this, [this] {
        m_gateTimedOut = true;
        updateDiskGate();
    });
}

ImageLoader::~ImageLoader()
{
    // Ends the transfers (their channel goes with the thread) before anything they report to is gone.
    {
        // A copy fetched again on the disk-cache thread stops waiting for its transfer.
        const std::lock_guard lock(m_copyMutex);
        m_closing = true;
        m_copyArrived.notify_all();
    }
    m_transferThread.quit();
    m_transferThread.wait();
    holdDiskCache(false);
    blockDiskWriter(m_diskGate, false);
    m_workers.waitForDone();
    m_diskWriter.waitForDone();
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

QString ImageLoader::diskPath(const QString& key) const
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return diskCacheDirectory() + QLatin1Char('/') + QString::fromLatin1(hash);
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
    const QByteArray* unwritten = unwrittenBytes(key);
    const QByteArray data = unwritten ? *unwritten : readCacheFile(diskPath(key), sizeLimitBytes());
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
    waitForDiskCache();
    m_unwritten.clear();
    QDir(diskCacheDirectory()).removeRecursively();
    // Counted afresh by the disk-cache thread, which has no work now.
    m_diskCacheBytes = -1;
}

void ImageLoader::waitForDiskCache()
{
    // Written now, whether images are loading or not; the copies owed are fetched again and written too.
    blockDiskWriter(m_diskGate, false);
    m_diskWriter.waitForDone();
}

void ImageLoader::updateLoading()
{
    const bool loading = !m_pending.isEmpty() || !m_waiting.isEmpty();
    if (loading != m_loading) {
        m_loading = loading;
        if (loading)
            m_imageWork.emplace();
        else
            m_imageWork.reset();
    }
    // Every change of what loads is progress: the copies wait again, for at most the gate's limit.
    m_gateTimedOut = false;
    if (loading)
        m_gateTimer.start();
    else
        m_gateTimer.stop();
    updateDiskGate();
}

void ImageLoader::updateDiskGate()
{
    blockDiskWriter(m_diskGate, m_loading && !m_gateTimedOut);
}

void ImageLoader::setDiskGateLimit(int ms)
{
    m_gateTimer.setInterval(std::max(0, ms));
}

bool ImageLoader::isIdle() const
{
    // An address leaves m_pending only once its decodes came back, which hand its bytes to the disk cache
    // first; those leave m_unwritten once the disk-cache thread is through with them (written or not).
    return m_pending.isEmpty() && m_waiting.isEmpty() && m_unwritten.isEmpty() && m_copiesOwed.load() == 0;
}

void ImageLoader::holdDiskCache(bool held)
{
    blockDiskWriter(m_diskHold, held);
}

void ImageLoader::blockDiskWriter(std::shared_ptr<QSemaphore>& latch, bool blocked)
{
    if (blocked && !latch) {
        // The disk-cache thread takes no file until the latch is let go: files handed to it meanwhile wait
        // (within the backlog) behind this job.
        latch = std::make_shared<QSemaphore>();
        m_diskWriter.start([latch = latch] { latch->acquire(); });
    } else if (!blocked && latch) {
        latch->release();
        latch.reset();
    }
}

void ImageLoader::trimDiskCache(const QString& directory, qint64 added)
{
    const qint64 limit = diskCacheLimitBytes();
    if (m_diskCacheBytes >= 0) {
        m_diskCacheBytes += added;
        if (m_diskCacheBytes <= limit)
            return;
    }
    // Not counted yet in this run, or over the limit: count the folder. Over the limit, the longest unused
    // files go until it is within the limit again, no further: what stays is what the next opening of the
    // same screen does not download.
    const QFileInfoList files =
        QDir(directory).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& file : files)
        total += file.size();
    for (const QFileInfo& file : files) {
        if (total <= limit)
            break;
        if (QFile::remove(file.filePath()))
            total -= file.size();
    }
    m_diskCacheBytes = total;
}

qint64 ImageLoader::diskCacheRoom(const QString& directory)
{
    if (m_diskCacheBytes < 0)
        trimDiskCache(directory, 0);
    return diskCacheLimitBytes() - m_diskCacheBytes;
}

const QByteArray* ImageLoader::unwrittenBytes(const QString& key)
{
    const auto unwritten = m_unwritten.find(key);
    if (unwritten == m_unwritten.end())
        return nullptr;
    if (unwritten->settled->load()) {
        m_unwritten.erase(unwritten);
        return nullptr;
    }
    return &unwritten->bytes;
}

void ImageLoader::writeToDiskCache(const QString& key, quint64 serial,
                                   std::shared_ptr<std::atomic<bool>> settled, const QString& path,
                                   const QString& directory, const QByteArray& data)
{
    // The bytes wait in memory until written. A disk slower than the downloads, or a detail of many large
    // photos while its images load, would let them pile up: past the backlog's limit the copy is owed
    // instead (fetched again once the disk cache may write). A file is always taken when nothing waits,
    // however large.
    const qint64 size = data.size();
    const qint64 before = m_diskBacklog.fetch_add(size);
    if (before > 0 && before + size > kDiskBacklogBytes) {
        m_diskBacklog.fetch_sub(size);
        settleDiskCopy(key, serial, settled, size);
        return;
    }
    m_diskWriter.start([this, key, serial, settled, path, directory, data, size] {
        if (!QFile::exists(path) && writeCacheFile(path, directory, data))
            trimDiskCache(directory, size);
        m_diskBacklog.fetch_sub(size);
        settleDiskCopy(key, serial, settled);
    });
}

void ImageLoader::oweDiskCopy(const QString& key, qint64 size)
{
    // Owed copies never come to more than the disk cache keeps: past that they would only push each other
    // out again.
    if (m_owedBytes.load() + size > diskCacheLimitBytes() || !m_transfers)
        return;
    m_owedBytes.fetch_add(size);
    m_copiesOwed.fetch_add(1);
    const HttpRequest request = imageRequest(QUrl::fromEncoded(key.toLatin1()));
    // Behind the gate, as the other copies: fetched again and written once no image loads, one at a time,
    // so that only one such download is in memory.
    m_diskWriter.start([this, request, size, path = diskPath(key), directory = diskCacheDirectory()] {
        const auto settle = qScopeGuard([this, size] {
            m_owedBytes.fetch_sub(size);
            m_copiesOwed.fetch_sub(1);
        });
        // Only into room the folder has: when it is full, its files were shown as lately as this one (an
        // opening of more photos than it holds), and pushing one out for it is a download that saves none.
        if (QFile::exists(path) || diskCacheRoom(directory) < size)
            return;
        auto arrived = std::make_shared<std::optional<Download>>();
        {
            const std::lock_guard lock(m_copyMutex);
            if (m_closing)
                return;
        }
        const auto fetch = [this, transfers = m_transfers, request, arrived] {
            // The loader outlives the transfer thread.
            transfers->fetch(request, [this, arrived](const Download& download) {
                const std::lock_guard lock(m_copyMutex);
                *arrived = download;
                m_copyArrived.notify_all();
            });
        };
        QMetaObject::invokeMethod(m_transfers, handOff(fetch));
        QByteArray body;
        {
            std::unique_lock lock(m_copyMutex);
            m_copyArrived.wait(lock, [&] { return arrived->has_value() || m_closing; });
            if (!arrived->has_value() || !(*arrived)->received)
                return;
            body = std::exchange((*arrived)->body, {});
        }
        if (!body.isEmpty() && writeCacheFile(path, directory, body))
            trimDiskCache(directory, body.size());
    });
}

void ImageLoader::settleDiskCopy(const QString& key, quint64 serial,
                                 const std::shared_ptr<std::atomic<bool>>& settled, qint64 owed)
{
    // None when the disk cache was cleared meanwhile.
    if (settled)
        settled->store(true);
    QMetaObject::invokeMethod(
        this, handOff([this, key, serial, owed, cleared = !settled] { diskCopyDone(key, serial, owed, cleared); }),
        Qt::QueuedConnection);
}

void ImageLoader::diskCopyDone(const QString& key, quint64 serial, qint64 owed, bool cleared)
{
    const auto unwritten = m_unwritten.find(key);
    if (unwritten != m_unwritten.end() && unwritten->serial == serial)
        m_unwritten.erase(unwritten);
    if (owed > 0 && !cleared)
        oweDiskCopy(key, owed);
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
        pending = m_pending.insert(key, Pending{url, {}, false, false, {}, ++m_lastPending});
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
        startWaiting();
    } else if ((pending->fromDisk || !pending->bytes.isEmpty()) && !variant.decoding) {
        // The bytes are here already and other sizes decode: this one follows.
        decodeInBackground(key);
    }
}

void ImageLoader::startWaiting()
{
    // Every change of what loads comes through here: the disk cache waits while anything does.
    const auto gate = qScopeGuard([this] { updateLoading(); });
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
        // Everyone who asked has gone (a screen closed before its turn came): nothing to fetch.
        if (!wanted) {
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
    // Downloaded a moment ago, its disk copy still to be written: decoded from those bytes.
    if (const QByteArray* unwritten = unwrittenBytes(key)) {
        pending.bytes = *unwritten;
        decodeInBackground(key);
        return;
    }
    QFile file(diskPath(key));
    if (file.exists() && file.size() <= sizeLimitBytes()) {
        pending.fromDisk = true;
        decodeInBackground(key);
        return;
    }
    // Nothing larger than the limit stays in the cache (a file of an earlier build).
    if (file.exists())
        file.remove();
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

void ImageLoader::startDownload(const QString& key)
{
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.constEnd())
        return;
    const HttpRequest request = imageRequest(pending->url);
    if (!m_transfers) {
        // The transfer thread makes its channel with the first download; the module it comes from is loaded
        // here, on the main thread.
        NetModule::load();
        m_transfers = new Transfers;
        m_transfers->moveToThread(&m_transferThread);
        // Made and deleted on the transfer thread, as its channel must be.
        connect(&m_transferThread, &QThread::finished, m_transfers, &QObject::deleteLater);
        m_transferThread.setObjectName(QStringLiteral("image transfers"));
        m_transferThread.start();
    }
    const auto fetch = [this, transfers = m_transfers, request, key] {
        transfers->fetch(request, [this, key](const Download& download) {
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
        finish(key);
        return;
    }
    pending->bytes = download.body;
    pending->toDisk = true;
    m_unwritten.insert(
        key, Unwritten{pending->bytes, pending->serial, std::make_shared<std::atomic<bool>>(false)});
    decodeInBackground(key);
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
    const bool fromDisk = pending->fromDisk;
    const QByteArray bytes = pending->bytes;
    const quint64 serial = pending->serial;
    // The first sizes decoded from a download hand it to the disk cache; later sizes have nothing to add.
    const bool toDisk = std::exchange(pending->toDisk, false);
    const auto unwritten = m_unwritten.constFind(key);
    const std::shared_ptr<std::atomic<bool>> settled =
        toDisk && unwritten != m_unwritten.constEnd() && unwritten->serial == serial ? unwritten->settled
                                                                                     : nullptr;
    const QString path = diskPath(key);
    const QString directory = diskCacheDirectory();
    const qint64 limit = sizeLimitBytes();
    m_workers.start([this, key, serial, jobs, bytes, fromDisk, toDisk, settled, path, directory, limit] {
        // Decoding has begun: the next address may be fetched meanwhile.
        QMetaObject::invokeMethod(this, handOff([this, key, serial] { releaseSlot(key, serial); }),
                                  Qt::QueuedConnection);
        QByteArray data = bytes;
        if (fromDisk)
            data = readCacheFile(path, limit);
        QHash<QString, QImage> images;
        bool any = false;
        for (const Job& job : jobs) {
            const QImage image = decodeImage(data, job.size, job.aspect);
            any = any || !image.isNull();
            images.insert(job.key, image);
        }
        // Handed to the disk cache before the images go back, so that whoever sees them can wait for the
        // file (waitForDiskCache()). Bytes that are no image are not kept.
        if (toDisk && any) {
            writeToDiskCache(key, serial, settled, path, directory, data);
        } else if (settled) {
            settleDiskCopy(key, serial, settled);
        }
        const bool damaged = fromDisk && !any;
        // The loader outlives its workers (its destructor waits for them).
        QMetaObject::invokeMethod(this,
                                  handOff([this, key, images, damaged] { decoded(key, images, damaged); }),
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

void ImageLoader::decoded(const QString& key, const QHash<QString, QImage>& images, bool damaged)
{
    const auto pending = m_pending.find(key);
    if (pending == m_pending.end())
        return;
    if (damaged) {
        // A damaged cache file: forget it and fetch the image again, as a transfer like any other.
        QFile::remove(diskPath(key));
        pending->fromDisk = false;
        if (!pending->active) {
            pending->active = true;
            ++m_active;
        }
        for (Variant& variant : pending->variants)
            variant.decoding = false;
        startDownload(key);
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
