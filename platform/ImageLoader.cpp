#include "platform/ImageLoader.h"

#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/Images.h"
#include "platform/NetModule.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcImages, "kestrune.images")

namespace {
// The decoded images kept in memory, in bytes.
constexpr qsizetype kMemoryCacheBytes = 48 * 1024 * 1024;
// Which request a label or button shows; a reply for an older one is dropped.
constexpr char kRequestProperty[] = "_kestrune_imageRequest";

QImage decodeImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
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

QImage placeholderImage(const QString& name)
{
    return name.isEmpty() ? QImage() : imageNamed(name).toImage();
}

// Host and path only: a query may carry a session.
QString describe(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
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

ImageLoader::ImageLoader(QObject* parent) : QObject(parent)
{
    m_memory.setMaxCost(kMemoryCacheBytes);
    m_workers.setMaxThreadCount(2);
}

ImageLoader::~ImageLoader()
{
    m_workers.waitForDone();
}

bool ImageLoader::isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString ImageLoader::keyFor(const QUrl& url)
{
    return QString::fromLatin1(url.adjusted(QUrl::RemoveFragment).toEncoded());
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

QImage ImageLoader::cachedImage(const QUrl& url)
{
    if (!isFetchable(url))
        return {};
    const QString key = keyFor(url);
    QImage image = memoryImage(key);
    if (!image.isNull())
        return image;
    QFile file(diskPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    image = decodeImage(file.readAll());
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), image.sizeInBytes());
    return image;
}

void ImageLoader::clearMemoryCache()
{
    m_memory.clear();
}

void ImageLoader::clearDiskCache()
{
    QDir(diskCacheDirectory()).removeRecursively();
}

void ImageLoader::load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done)
{
    if (!done)
        return;
    Waiter waiter{QPointer<QObject>(context), context != nullptr, std::move(done)};
    // Answers always come later from the event loop, also when they are known now.
    const auto answerSoon = [this](Waiter w, const QImage& image) {
        QMetaObject::invokeMethod(
            this,
            [w, image] {
                if (!w.guarded || w.context)
                    w.done(image);
            },
            Qt::QueuedConnection);
    };
    if (!isFetchable(url)) {
        qCDebug(lcImages) << "not an http(s) image address:" << url.scheme();
        answerSoon(std::move(waiter), QImage());
        return;
    }
    const QString key = keyFor(url);
    const QImage inMemory = memoryImage(key);
    if (!inMemory.isNull()) {
        answerSoon(std::move(waiter), inMemory);
        return;
    }
    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        // One transfer per address, however many wait for it.
        pending->waiters.append(std::move(waiter));
        return;
    }
    m_pending.insert(key, Pending{url, {std::move(waiter)}});
    if (QFile::exists(diskPath(key)))
        decodeInBackground(key, {}, true);
    else
        startDownload(key);
}

void ImageLoader::startDownload(const QString& key)
{
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.constEnd())
        return;
    HttpRequest request(pending->url);
    request.transferTimeoutMs = m_timeoutMs;
    request.redirectPolicy = HttpRequest::RedirectPolicy::NoLessSafe;
    if (!m_channel)
        m_channel = NetModule::createChannel();
    HttpReply* reply = m_channel->send(request);
    connect(reply, &HttpReply::finished, this, [this, key, reply] { downloadFinished(key, reply); });
}

void ImageLoader::downloadFinished(const QString& key, HttpReply* reply)
{
    reply->deleteLater();
    const int status = reply->statusCode();
    // An error status may still carry a body (an error page, even a picture): it is not the image.
    if (reply->hasError() || !reply->receivedResponse() || status < 200 || status > 299) {
        qCDebug(lcImages) << "image download failed:" << describe(m_pending.value(key).url) << status
                          << reply->errorString();
        deliver(key, QImage());
        return;
    }
    decodeInBackground(key, reply->body(), false);
}

void ImageLoader::decodeInBackground(const QString& key, const QByteArray& bytes, bool fromDisk)
{
    const QString path = diskPath(key);
    const QString directory = diskCacheDirectory();
    m_workers.start([this, key, bytes, fromDisk, path, directory] {
        QByteArray data = bytes;
        if (fromDisk) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                data = file.readAll();
        }
        const QImage image = decodeImage(data);
        if (!fromDisk && !image.isNull()) {
            // The bytes as downloaded, written whole or not at all.
            QSaveFile file(path);
            if (!QDir().mkpath(directory) || !file.open(QIODevice::WriteOnly) ||
                file.write(data) != data.size() || !file.commit())
                qCWarning(lcImages) << "cannot write the image cache file" << path;
        }
        // The loader outlives its workers (its destructor waits for them).
        QMetaObject::invokeMethod(
            this, [this, key, image, fromDisk] { decoded(key, image, fromDisk); }, Qt::QueuedConnection);
    });
}

void ImageLoader::decoded(const QString& key, const QImage& image, bool fromDisk)
{
    if (image.isNull() && fromDisk) {
        // A damaged cache file: forget it and fetch the image again.
        QFile::remove(diskPath(key));
        startDownload(key);
        return;
    }
    if (image.isNull())
        qCDebug(lcImages) << "not an image:" << describe(m_pending.value(key).url);
    deliver(key, image);
}

void ImageLoader::deliver(const QString& key, const QImage& image)
{
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), image.sizeInBytes());
    const Pending pending = m_pending.take(key);
    for (const Waiter& w : pending.waiters) {
        if (!w.guarded || w.context)
            w.done(image);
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
    const QImage cached = isFetchable(url) ? memoryImage(keyFor(url)) : QImage();
    if (!cached.isNull()) {
        show(cached);
        return;
    }
    const QImage placeholder = placeholderImage(placeholderName);
    if (placeholder.isNull()) {
        // Never leave the picture of an earlier address (a reused row) in view.
        label->clear();
    } else {
        label->setScaledContents(false);
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(
            scaledPixmap(placeholder, label->size(), label->devicePixelRatioF(), Qt::KeepAspectRatio));
    }
    load(url, label, [label, token, show](const QImage& image) {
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
    const auto show = [button](const QImage& image, Qt::AspectRatioMode mode) {
        const QPixmap pixmap = scaledPixmap(image, button->size(), button->devicePixelRatioF(), mode);
        button->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
        if (!pixmap.isNull())
            button->setIconSize(button->size().isEmpty() ? pixmap.deviceIndependentSize().toSize()
                                                         : button->size());
    };
    const QImage cached = isFetchable(url) ? memoryImage(keyFor(url)) : QImage();
    if (!cached.isNull()) {
        show(cached, Qt::IgnoreAspectRatio);
        return;
    }
    show(placeholderImage(placeholderName), Qt::KeepAspectRatio);
    load(url, button, [button, token, show](const QImage& image) {
        if (!image.isNull() && isCurrentRequest(button, token))
            show(image, Qt::IgnoreAspectRatio);
    });
}
