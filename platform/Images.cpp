#include "platform/Images.h"

#include "platform/ThreadHandOff.h"
#include "platform/WorkerPool.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPixmapCache>
#include <QResource>
#include <QWaitCondition>

#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace {
// The scales the build renders every drawing at, smallest first.
constexpr std::array<int, 3> kScales = {1, 2, 3};

QString resourcePath(const QString& name, int scale)
{
    return scale == 1 ? QStringLiteral(":/images/%1.png").arg(name)
                      : QStringLiteral(":/images/%1@%2x.png").arg(name).arg(scale);
}

// The smallest scale that covers the ratio, else the largest.
int preferredScale(qreal ratio)
{
    for (int scale : kScales) {
        if (scale >= ratio)
            return scale;
    }
    return kScales.back();
}

// The scales to look for, best first: the preferred one, then larger ones (shrunk when drawn, still sharp),
// then smaller ones, largest first.
std::array<int, kScales.size()> scalesToTry(int preferred)
{
    std::array<int, kScales.size()> order{};
    auto out = order.begin();
    for (int scale : kScales) {
        if (scale >= preferred)
            *out++ = scale;
    }
    for (auto it = kScales.rbegin(); it != kScales.rend(); ++it) {
        if (*it < preferred)
            *out++ = *it;
    }
    return order;
}

// Straight (not premultiplied) 8-bit channels in the byte order of QImage::Format_ARGB32's pixels.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr png_uint_32 kArgb32Layout = PNG_FORMAT_BGRA;
#else
constexpr png_uint_32 kArgb32Layout = PNG_FORMAT_ARGB;
#endif

// PNG bytes to an image, with libpng (which Qt's own PNG reader uses too). Not through Qt's image readers on
// purpose: the first QImageReader of a process reads the metadata of every installed image-format plugin, and
// QImage::load even loads them all, Qt SVG included, which costs milliseconds at launch.
QImage decodePng(const QByteArray& data)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return {};
    png.format = kArgb32Layout;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    // One byte per component, so the row stride in components is the line length in bytes.
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

// The image at one scale, if the resources hold it.
QImage readScale(const QString& name, int scale)
{
    const QResource resource(resourcePath(name, scale));
    if (!resource.isValid())
        return {};
    // Uncompressed resource data is not copied.
    return decodePng(resource.uncompressedData());
}

// The picture at the best scale there is for `preferred`, and that scale (0 when there is none).
std::pair<QImage, int> readBest(const QString& name, int preferred)
{
    for (int scale : scalesToTry(preferred)) {
        QImage image = readScale(name, scale);
        if (!image.isNull())
            return {std::move(image), scale};
    }
    return {QImage(), 0};
}

QString cacheKey(const QString& name, int preferred)
{
    return QStringLiteral("kestrune-image:%1@%2").arg(name).arg(preferred);
}

// A picture being decoded ahead of its imageNamed call. Whoever claims it first (the worker or the caller)
// decodes it; a caller that finds it claimed by the worker waits for it.
struct Prefetch
{
    QString name;
    int preferred = 1;
    std::atomic<bool> claimed{false};
    std::pair<QImage, int> result; // written under the queue's lock
    bool done = false;
};

struct PrefetchQueue
{
    QMutex mutex;
    QWaitCondition decoded;
    QHash<QString, std::shared_ptr<Prefetch>> waiting; // by cache key, until imageNamed takes it
};

PrefetchQueue& prefetchQueue()
{
    static PrefetchQueue queue;
    return queue;
}

// The prefetched picture for the key, decoded here if the worker has not started on it; nothing when it was
// not prefetched.
std::optional<std::pair<QImage, int>> takePrefetched(const QString& key)
{
    PrefetchQueue& queue = prefetchQueue();
    QMutexLocker lock(&queue.mutex);
    const std::shared_ptr<Prefetch> entry = queue.waiting.take(key);
    if (!entry)
        return std::nullopt;
    if (!entry->claimed.exchange(true)) {
        lock.unlock();
        return readBest(entry->name, entry->preferred);
    }
    while (!entry->done)
        waitUnlocking(queue.decoded, queue.mutex);
    return std::move(entry->result);
}
} // namespace

QPixmap imageNamed(const QString& name)
{
    return imageNamed(name, qApp ? qApp->devicePixelRatio() : 1.0);
}

QPixmap imageNamed(const QString& name, qreal devicePixelRatio)
{
    if (name.isEmpty())
        return {};
    const int preferred = preferredScale(devicePixelRatio);
    const QString key = cacheKey(name, preferred);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    std::optional<std::pair<QImage, int>> prefetched = takePrefetched(key);
    auto [image, scale] = prefetched ? std::move(*prefetched) : readBest(name, preferred);
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(scale);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void prefetchImages(const QStringList& names)
{
    const int preferred = preferredScale(qApp ? qApp->devicePixelRatio() : 1.0);
    QList<std::shared_ptr<Prefetch>> batch;
    QPixmap cached;
    {
        PrefetchQueue& queue = prefetchQueue();
        QMutexLocker lock(&queue.mutex);
        for (const QString& name : names) {
            const QString key = cacheKey(name, preferred);
            if (name.isEmpty() || queue.waiting.contains(key) || QPixmapCache::find(key, &cached))
                continue;
            auto entry = std::make_shared<Prefetch>();
            entry->name = name;
            entry->preferred = preferred;
            queue.waiting.insert(key, entry);
            batch.append(entry);
        }
    }
    if (batch.isEmpty())
        return;
    // One worker: the caller, building its screen, takes the pictures in the same order and decodes the
    // next unclaimed one itself, so the two share the work. Below the main thread's priority, as all the
    // app's workers: the screen being built comes first.
    static WorkerPool* pool = new WorkerPool(QStringLiteral("pictures"));
    pool->start([batch] {
        PrefetchQueue& queue = prefetchQueue();
        for (const std::shared_ptr<Prefetch>& entry : batch) {
            if (entry->claimed.exchange(true))
                continue;
            std::pair<QImage, int> result = readBest(entry->name, entry->preferred);
            QMutexLocker lock(&queue.mutex);
            entry->result = std::move(result);
            entry->done = true;
            queue.decoded.wakeAll();
        }
    });
}

QIcon iconNamed(const QString& name)
{
    const QPixmap pixmap = imageNamed(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
