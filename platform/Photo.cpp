#include "platform/Photo.h"

#include "platform/Sha256.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QtMath>

namespace {
// A file that belongs to the photos made from it (a camera shot): removed with the last of them.
struct OwnedFile
{
    QString path;
    ~OwnedFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};
} // namespace

struct Photo::Data
{
    QString path;
    QByteArray bytes;
    qint64 fileSize = 0;
    QByteArray digest;  // of the file as picked
    QSize storedSize;   // as the file stores it, before the orientation
    QSize originalSize; // upright
    int divisor = 1;    // the upload decodes the stored picture at 1/divisor of each side
    QRect crop;         // upright coordinates of the original; the whole photo when uncropped
    QImage thumbnail;
    std::shared_ptr<OwnedFile> owned;
};

namespace {
// Upright size from the stored size and the recorded orientation.
QSize uprightSize(const QSize& stored, QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

QSize divided(const QSize& size, int divisor)
{
    return QSize((size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor);
}

// The crop (upright pixels of the original) in a decoded picture of `decoded` size, one scale for both sides
// so a square stays square.
QRect scaledCrop(const QRect& crop, const QSize& original, const QSize& decoded)
{
    const QRect bounds(QPoint(0, 0), decoded);
    if (decoded == original)
        return crop.intersected(bounds);
    const double scale = double(decoded.width()) / qMax(1, original.width());
    const QRect part(qFloor(crop.x() * scale), qFloor(crop.y() * scale),
                     qMax(1, qRound(crop.width() * scale)), qMax(1, qRound(crop.height() * scale)));
    return part.intersected(bounds);
}

QByteArray digestOf(const QByteArray& bytes)
{
    return Sha256::of(bytes);
}

// The bytes of a regular, non-empty file of at most kMaxFileBytes. Reads no more than that whatever the
// file turns out to be (a device put in its place meanwhile).
Photo::Problem readFile(const QString& path, QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.size() <= 0)
        return Photo::Problem::Unreadable;
    if (info.size() > Photo::kMaxFileBytes)
        return Photo::Problem::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Photo::Problem::Unreadable;
    // Into a buffer of the size the file tells and one byte more (to see it grew meanwhile), grown only when
    // it did: a buffer of the whole limit would cost a photo a large allocation, and reading through Qt's
    // own buffer a copy.
    constexpr qint64 limit = Photo::kMaxFileBytes + 1;
    bytes.resize(qsizetype(qMin(qMax<qint64>(file.size(), 0) + 1, limit)));
    qint64 filled = 0;
    while (filled < limit) {
        if (filled == bytes.size())
            bytes.resize(qsizetype(qMin(limit, 2 * filled)));
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            bytes.clear();
            return Photo::Problem::Unreadable;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(qsizetype(filled));
    if (bytes.isEmpty())
        return Photo::Problem::Unreadable;
    return bytes.size() > Photo::kMaxFileBytes ? Photo::Problem::TooLarge : Photo::Problem::None;
}

// Checks what the picture claims and how it can be decoded, then reads the thumbnail.
Photo::Problem readPreview(const QByteArray& bytes, Photo::Data& data)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return Photo::Problem::Unreadable;
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return Photo::Problem::Unreadable;
    const qint64 pixels = qint64(stored.width()) * stored.height();
    if (pixels > Photo::kMaxPixels)
        return Photo::Problem::TooLarge;
    // Only JPEG decodes straight at a fraction of its size; other formats are decoded whole, even for a
    // thumbnail, so they must fit as they are.
    const bool scalable = reader.format() == "jpeg";
    int divisor = 1;
    while (pixels / (qint64(divisor) * divisor) > Photo::kDecodePixels) {
        if (!scalable || divisor == 8)
            return Photo::Problem::TooLarge;
        divisor *= 2;
    }
    data.storedSize = stored;
    data.divisor = divisor;
    data.originalSize = uprightSize(stored, reader.transformation());
    // The scaled size is that of the stored picture; the orientation is applied after it. A half, quarter or
    // eighth is what JPEG decodes directly, without decoding larger and smoothing down.
    const int longSide = qMax(stored.width(), stored.height());
    if (longSide > Photo::kThumbnailSide) {
        int thumbnailDivisor = 2;
        while (thumbnailDivisor < 8 &&
               (longSide + thumbnailDivisor - 1) / thumbnailDivisor > Photo::kThumbnailSide)
            thumbnailDivisor *= 2;
        QSize scaled = divided(stored, thumbnailDivisor);
        if (qMax(scaled.width(), scaled.height()) > Photo::kThumbnailSide)
            scaled = stored.scaled(Photo::kThumbnailSide, Photo::kThumbnailSide, Qt::KeepAspectRatio);
        reader.setScaledSize(scaled);
    }
    data.thumbnail = reader.read();
    return data.thumbnail.isNull() ? Photo::Problem::Unreadable : Photo::Problem::None;
}

QImage decodeForUpload(const QByteArray& bytes, const Photo::Data& data)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (data.divisor > 1)
        reader.setScaledSize(divided(data.storedSize, data.divisor));
    return reader.read();
}
} // namespace

QString Photo::messageFor(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::Unreadable:
        return QStringLiteral("无法读取所选照片");
    case Problem::TooLarge:
        return QStringLiteral("照片过大，无法上传");
    case Problem::Changed:
        return QStringLiteral("照片已更改或删除，请重新选择");
    }
    return {};
}

Photo Photo::fromFile(const QString& path, Problem* problem, bool ownsFile)
{
    auto data = std::make_shared<Data>();
    if (ownsFile) {
        data->owned = std::make_shared<OwnedFile>();
        data->owned->path = path;
    }
    QByteArray bytes;
    Problem found = readFile(path, bytes);
    if (found == Problem::None)
        found = readPreview(bytes, *data);
    if (problem)
        *problem = found;
    if (found != Problem::None)
        return {};
    data->path = path;
    data->fileSize = bytes.size();
    data->digest = digestOf(bytes);
    data->crop = QRect(QPoint(0, 0), data->originalSize);
    Photo photo;
    photo.m_data = std::move(data);
    return photo;
}

Photo Photo::fromEncoded(const QByteArray& bytes, Problem* problem)
{
    auto data = std::make_shared<Data>();
    Problem found = bytes.isEmpty()                ? Problem::Unreadable
                    : bytes.size() > kMaxFileBytes ? Problem::TooLarge
                                                   : readPreview(bytes, *data);
    if (problem)
        *problem = found;
    if (found != Problem::None)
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

void Photo::loadFiles(const QStringList& paths, QObject* context, std::function<void(Loaded)> done,
                      bool ownsFiles)
{
    struct Job
    {
        QMutex mutex;
        QList<Photo> photos;
        QList<Problem> problems;
        int left = 0;
        QPointer<QObject> context;
        bool guarded = false;
        std::function<void(Loaded)> done;
    };
    auto job = std::make_shared<Job>();
    job->photos.resize(paths.size());
    job->problems.resize(paths.size());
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
                Loaded loaded;
                for (int i = 0; i < job->photos.size(); ++i) {
                    if (!job->photos.at(i).isNull())
                        loaded.photos.append(job->photos.at(i));
                    else
                        loaded.problems.append(job->problems.at(i));
                }
                if (job->done)
                    job->done(loaded);
            },
            Qt::QueuedConnection);
    };
    if (paths.isEmpty()) {
        finish();
        return;
    }
    for (int i = 0; i < paths.size(); ++i) {
        workerPool()->start([job, finish, i, ownsFiles, path = paths.at(i)] {
            Problem problem = Problem::None;
            const Photo photo = Photo::fromFile(path, &problem, ownsFiles);
            QMutexLocker locker(&job->mutex);
            job->photos[i] = photo;
            job->problems[i] = problem;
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

QSize Photo::uploadSize() const
{
    if (!m_data)
        return {};
    if (m_data->divisor == 1)
        return m_data->crop.size();
    const QSize whole = divided(m_data->storedSize, m_data->divisor);
    const QSize upright = m_data->originalSize == m_data->storedSize ? whole : whole.transposed();
    return scaledCrop(m_data->crop, m_data->originalSize, upright).size();
}

QImage Photo::uploadImage(Problem* problem) const
{
    if (problem)
        *problem = Problem::None;
    if (!m_data)
        return {};
    QByteArray fileBytes;
    if (!m_data->path.isEmpty()) {
        // Only the bytes the thumbnail was made from go out.
        if (readFile(m_data->path, fileBytes) != Problem::None || fileBytes.size() != m_data->fileSize ||
            digestOf(fileBytes) != m_data->digest) {
            if (problem)
                *problem = Problem::Changed;
            return {};
        }
    }
    QImage image = decodeForUpload(m_data->path.isEmpty() ? m_data->bytes : fileBytes, *m_data);
    fileBytes = QByteArray();
    if (image.isNull()) {
        if (problem)
            *problem = Problem::Unreadable;
        return {};
    }
    const QRect part = scaledCrop(m_data->crop, m_data->originalSize, image.size());
    if (part != image.rect())
        image = image.copy(part);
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
