#include "platform/Photo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QtMath>

struct Photo::Data
{
    QString path;
    QByteArray bytes;
    QSize originalSize; // upright
    QRect crop;         // upright coordinates of the original; the whole photo when uncropped
    QImage thumbnail;
};

namespace {
// Upright size from the stored size and the recorded orientation.
QSize uprightSize(const QSize& stored, QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

bool configure(QImageReader& reader)
{
    reader.setAutoTransform(true);
    return reader.canRead();
}

// Header and thumbnail of an opened reader; false when it is not an image.
bool readPreview(QImageReader& reader, QSize& originalSize, QImage& thumbnail)
{
    if (!configure(reader))
        return false;
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return false;
    originalSize = uprightSize(stored, reader.transformation());
    // The scaled size is that of the stored picture; the orientation is applied after it. A half, quarter or
    // eighth is what JPEG decodes directly, without decoding larger and smoothing down.
    const int longSide = qMax(stored.width(), stored.height());
    if (longSide > Photo::kThumbnailSide) {
        int divisor = 2;
        while (divisor < 8 && (longSide + divisor - 1) / divisor > Photo::kThumbnailSide)
            divisor *= 2;
        QSize scaled((stored.width() + divisor - 1) / divisor, (stored.height() + divisor - 1) / divisor);
        if (qMax(scaled.width(), scaled.height()) > Photo::kThumbnailSide)
            scaled = stored.scaled(Photo::kThumbnailSide, Photo::kThumbnailSide, Qt::KeepAspectRatio);
        reader.setScaledSize(scaled);
    }
    thumbnail = reader.read();
    return !thumbnail.isNull();
}

QImage decodeWhole(const QString& path, const QByteArray& bytes)
{
    if (!path.isEmpty()) {
        QImageReader reader(path);
        configure(reader);
        return reader.read();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    configure(reader);
    return reader.read();
}
} // namespace

Photo Photo::fromFile(const QString& path)
{
    QImageReader reader(path);
    auto data = std::make_shared<Data>();
    if (!readPreview(reader, data->originalSize, data->thumbnail))
        return {};
    data->path = path;
    data->crop = QRect(QPoint(0, 0), data->originalSize);
    Photo photo;
    photo.m_data = std::move(data);
    return photo;
}

Photo Photo::fromEncoded(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    auto data = std::make_shared<Data>();
    if (!readPreview(reader, data->originalSize, data->thumbnail))
        return {};
    data->bytes = bytes;
    data->crop = QRect(QPoint(0, 0), data->originalSize);
    Photo photo;
    photo.m_data = std::move(data);
    return photo;
}

Photo Photo::fromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return fromEncoded(bytes);
}

void Photo::loadFiles(const QStringList& paths, QObject* context, std::function<void(QList<Photo>)> done)
{
    struct Job
    {
        QMutex mutex;
        QList<Photo> photos;
        int left = 0;
        QPointer<QObject> context;
        bool guarded = false;
        std::function<void(QList<Photo>)> done;
    };
    auto job = std::make_shared<Job>();
    job->photos.resize(paths.size());
    job->left = int(paths.size());
    job->context = context;
    job->guarded = context != nullptr;
    job->done = std::move(done);
    const auto finish = [job] {
        // Back on the main thread; the application object outlives every screen.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job] {
                if (job->guarded && !job->context)
                    return;
                QList<Photo> readable;
                for (const Photo& photo : std::as_const(job->photos)) {
                    if (!photo.isNull())
                        readable.append(photo);
                }
                if (job->done)
                    job->done(readable);
            },
            Qt::QueuedConnection);
    };
    if (paths.isEmpty()) {
        finish();
        return;
    }
    for (int i = 0; i < paths.size(); ++i) {
        workerPool()->start([job, finish, i, path = paths.at(i)] {
            const Photo photo = Photo::fromFile(path);
            QMutexLocker locker(&job->mutex);
            job->photos[i] = photo;
            if (--job->left == 0) {
                locker.unlock();
                finish();
            }
        });
    }
}

QSize Photo::size() const
{
    return m_data ? m_data->crop.size() : QSize();
}

QImage Photo::thumbnail() const
{
    return m_data ? m_data->thumbnail : QImage();
}

QString Photo::filePath() const
{
    return m_data ? m_data->path : QString();
}

QRect Photo::cropRect() const
{
    return m_data ? m_data->crop : QRect();
}

QImage Photo::fullImage() const
{
    if (!m_data)
        return {};
    QImage image = decodeWhole(m_data->path, m_data->bytes);
    if (image.isNull())
        return {};
    // A file changed since it was picked: cut what still fits.
    if (m_data->crop != image.rect())
        image = image.copy(m_data->crop.intersected(image.rect()));
    return image;
}

Photo Photo::cropped(const QRect& rect) const
{
    if (!m_data)
        return {};
    const QRect part = rect.translated(m_data->crop.topLeft()).intersected(m_data->crop);
    if (part.isEmpty())
        return {};
    auto data = std::make_shared<Data>(*m_data);
    data->crop = part;
    // The thumbnail's part in the thumbnail's own scale.
    const double scale = double(m_data->thumbnail.width()) / m_data->crop.width();
    const QPoint offset = part.topLeft() - m_data->crop.topLeft();
    const QRect inThumbnail(qFloor(offset.x() * scale), qFloor(offset.y() * scale),
                            qMax(1, qRound(part.width() * scale)), qMax(1, qRound(part.height() * scale)));
    data->thumbnail = m_data->thumbnail.copy(inThumbnail.intersected(m_data->thumbnail.rect()));
    Photo photo;
    photo.m_data = std::move(data);
    return photo;
}

QThreadPool* Photo::workerPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("photos"));
        return p;
    }();
    return pool;
}
