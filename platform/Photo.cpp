#include "platform/Photo.h"

#include "platform/JpegData.h"
#include "platform/JpegStream.h"
#include "platform/Sha256.h"
#include "platform/ThreadHandOff.h"
#include "platform/WorkerPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QtMath>

#include <cstring>
#include <optional>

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
    QByteArray digest;     // of the file as picked
    QSize storedSize;      // as the file stores it, before the orientation
    QSize originalSize;    // upright
    int divisor = 1;       // the upload decodes the stored picture at 1/divisor of each side
    bool scalable = false; // JPEG: decodes straight at a half, quarter or eighth
    // How its orientation turns or mirrors the stored picture to make it upright.
    QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone;
    QRect crop; // upright coordinates of the original; the whole photo when uncropped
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

// The upload's whole picture: the stored one decoded at 1/divisor, upright.
QSize uprightDecoded(const Photo::Data& data)
{
    return uprightSize(divided(data.storedSize, data.divisor), data.transformation);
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

// Checks what the picture claims and how it can be decoded, then reads the thumbnail, `side` pixels on its
// shorter side.
Photo::Problem readPreview(QIODevice* device, Photo::Data& data, int side)
{
    // A JPEG of several scans (progressive) is held as all its coefficients while it is decoded, at any
    // fraction, the thumbnail's too: judged by its header, before anything decodes it.
    if (JpegStream::coefficientBytes(device) > JpegStream::kCoefficientBudget)
        return Photo::Problem::TooLarge;
    QImageReader reader(device);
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
    data.scalable = scalable;
    data.transformation = reader.transformation();
    // The scaled size is that of the stored picture; the orientation is applied after it. JPEG decodes at the
    // eighth, quarter or half that still covers it and smooths down from there.
    QSize thumbnail = stored.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    const int longest = Photo::kThumbnailLongestSides * side;
    if (qMax(thumbnail.width(), thumbnail.height()) > longest)
        thumbnail = stored.scaled(longest, longest, Qt::KeepAspectRatio);
    if (thumbnail.width() < stored.width() && thumbnail.height() < stored.height())
        reader.setScaledSize(thumbnail.expandedTo(QSize(1, 1)));
    data.thumbnail = reader.read();
    return data.thumbnail.isNull() ? Photo::Problem::Unreadable : Photo::Problem::None;
}

// A picked file as the decoder reads it, taking the file's digest on the way: the photo is decoded straight
// from the file, as a plain program decodes it, and never held whole in memory beside its decoded picture.
// The file is handed over as a stream (no seeking back), so every byte the decoder sees passes here once and
// is hashed; what it decoded counts only when the whole file, read to its end, has the picked size and digest
// (finish()). A format whose reader needs to go back fails on a stream: the caller then reads the file whole.
class CheckedFile : public QIODevice
{
public:
    explicit CheckedFile(const QString& path) : m_file(path) {}

    bool open(OpenMode mode) override
    {
        // A regular file only (a pipe put in its place would block the open).
        return QFileInfo(m_file.fileName()).isFile() &&
               m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && QIODevice::open(mode);
    }
    bool isSequential() const override { return true; }
    // What the decoder may still read: what this device holds read ahead, and the rest of the file.
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + qMax<qint64>(0, m_file.size() - m_file.pos());
    }

    // Hashes what the decoder left unread, up to one byte past the largest file taken; the file's size (as
    // far as read) and digest, or false when it could not be read through.
    bool finish(qint64* size, QByteArray* digest)
    {
        char chunk[64 * 1024];
        for (;;) {
            const qint64 count = readFile(chunk, sizeof chunk);
            if (count < 0)
                return false;
            if (count == 0)
                break;
        }
        *size = m_read;
        *digest = m_hash.result();
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return readFile(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 readFile(char* data, qint64 maxSize)
    {
        const qint64 count = m_file.read(data, qMin(maxSize, Photo::kMaxFileBytes + 1 - m_read));
        if (count > 0) {
            m_hash.addData(data, qsizetype(count));
            m_read += count;
        }
        return count;
    }

    QFile m_file;
    Sha256::Hash m_hash;
    qint64 m_read = 0; // bytes read from the file and hashed
};

// The picture decoded at 1/divisor of each side of the stored one, upright.
QImage decodeAt(QIODevice* device, const Photo::Data& data, int divisor)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    if (divisor > 1)
        reader.setScaledSize(divided(data.storedSize, divisor));
    return reader.read();
}

QImage decodeAt(const QByteArray& bytes, const Photo::Data& data, int divisor)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeAt(&buffer, data, divisor);
}

// The photo as picked decoded at 1/divisor: only the bytes its size and digest were taken from count.
QImage decodePicked(const Photo::Data& data, int divisor, Photo::Problem* problem)
{
    if (data.path.isEmpty())
        return decodeAt(data.bytes, data, divisor);
    {
        CheckedFile file(data.path);
        if (file.open(QIODevice::ReadOnly)) {
            QImage image = decodeAt(&file, data, divisor);
            qint64 size = 0;
            QByteArray digest;
            if (file.finish(&size, &digest)) {
                if (size != data.fileSize || digest != data.digest) {
                    *problem = Photo::Problem::Changed;
                    return {};
                }
                // Not decoded from a stream: read whole below.
                if (!image.isNull())
                    return image;
            }
        }
    }
    // The file could not be read as it passes: whole, checked first.
    QByteArray fileBytes;
    if (readFile(data.path, fileBytes) != Photo::Problem::None || fileBytes.size() != data.fileSize ||
        digestOf(fileBytes) != data.digest) {
        *problem = Photo::Problem::Changed;
        return {};
    }
    return decodeAt(fileBytes, data, divisor);
}

// The photo as picked decoded at 1/divisor, upright and cropped; null with the reason in `problem` when its
// file changed or cannot be decoded.
QImage decodeChecked(const Photo::Data& data, int divisor, Photo::Problem* problem)
{
    Photo::Problem found = Photo::Problem::None;
    QImage image = decodePicked(data, divisor, &found);
    if (found == Photo::Problem::None && image.isNull())
        found = Photo::Problem::Unreadable;
    if (found != Photo::Problem::None) {
        if (problem)
            *problem = found;
        return {};
    }
    const QRect part = scaledCrop(data.crop, data.originalSize, image.size());
    if (part != image.rect())
        image = image.copy(part);
    return image;
}

// The upload body made as the JPEG library streams the photo, for a grey or colour JPEG (see JpegStream);
// nothing when it does not take the photo, which then goes through its decoded picture. As for
// decodePicked(), only the bytes the photo's size and digest were taken from count.
std::optional<QByteArray> streamBody(const Photo::Data& data, double quality, Photo::Problem* problem)
{
    if (!data.scalable)
        return std::nullopt;
    const QRect part = scaledCrop(data.crop, data.originalSize, uprightDecoded(data));
    // From the photo's bytes, or from its file as it passes (its size and digest taken on the way).
    QBuffer buffer;
    CheckedFile file(data.path);
    QIODevice* device = &file;
    if (data.path.isEmpty()) {
        buffer.setData(data.bytes);
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    } else if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt; // a file that cannot be opened: the other way says why
    }
    QByteArray body;
    const JpegStream::Result result = JpegStream::recompress(device, data.storedSize, data.transformation,
                                                             data.divisor, part, quality, &body);
    if (result == JpegStream::Result::NotTaken)
        return std::nullopt;
    if (device == &file) {
        qint64 size = 0;
        QByteArray digest;
        if (!file.finish(&size, &digest))
            return std::nullopt; // not read through: the other way reads it whole
        if (size != data.fileSize || digest != data.digest) {
            *problem = Photo::Problem::Changed;
            return QByteArray();
        }
    }
    if (result == JpegStream::Result::Failed)
        *problem = Photo::Problem::Unreadable;
    return body;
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

int Photo::thumbnailSide()
{
    const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return qCeil(kThumbnailPoints * (gui ? gui->devicePixelRatio() : 1.0));
}

Photo Photo::fromFile(const QString& path, Problem* problem, bool ownsFile, int thumbnailSide)
{
    const int side = thumbnailSide > 0 ? thumbnailSide : Photo::thumbnailSide();
    auto data = std::make_shared<Data>();
    if (ownsFile) {
        data->owned = std::make_shared<OwnedFile>();
        data->owned->path = path;
    }
    // Read as it passes, its size and digest taken on the way (see CheckedFile); whole when that fails.
    const QFileInfo info(path);
    Problem found = !info.exists() || !info.isFile() || info.size() <= 0 ? Problem::Unreadable
                    : info.size() > kMaxFileBytes                        ? Problem::TooLarge
                                                                         : Problem::None;
    bool read = found != Problem::None;
    if (!read) {
        CheckedFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            found = readPreview(&file, *data, side);
            if (found == Problem::TooLarge)
                read = true; // refused by what it claims: no digest needed
            else if (found == Problem::None && (read = file.finish(&data->fileSize, &data->digest)))
                found = data->fileSize > kMaxFileBytes ? Problem::TooLarge
                        : data->fileSize == 0          ? Problem::Unreadable
                                                       : Problem::None;
        }
    }
    if (!read) {
        QByteArray bytes;
        found = readFile(path, bytes);
        if (found == Problem::None) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            found = readPreview(&buffer, *data, side);
        }
        data->fileSize = bytes.size();
        data->digest = digestOf(bytes);
    }
    if (problem)
        *problem = found;
    if (found != Problem::None)
        return {};
    data->path = path;
    data->crop = QRect(QPoint(0, 0), data->originalSize);
    Photo photo;
    photo.m_data = std::move(data);
    return photo;
}

Photo Photo::fromEncoded(const QByteArray& bytes, Problem* problem, int thumbnailSide)
{
    auto data = std::make_shared<Data>();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const int side = thumbnailSide > 0 ? thumbnailSide : Photo::thumbnailSide();
    Problem found = bytes.isEmpty()                ? Problem::Unreadable
                    : bytes.size() > kMaxFileBytes ? Problem::TooLarge
                                                   : readPreview(&buffer, *data, side);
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
        const auto answer = [job] {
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
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), handOff(answer), Qt::QueuedConnection);
    };
    if (paths.isEmpty()) {
        finish();
        return;
    }
    // Taken here, on the main thread: the workers may not ask the screens.
    const int side = thumbnailSide();
    for (int i = 0; i < paths.size(); ++i) {
        workerPool()->start([job, finish, i, ownsFiles, side, path = paths.at(i)] {
            Problem problem = Problem::None;
            const Photo photo = Photo::fromFile(path, &problem, ownsFiles, side);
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
    return scaledCrop(m_data->crop, m_data->originalSize, uprightDecoded(*m_data)).size();
}

QImage Photo::uploadImage(Problem* problem) const
{
    if (problem)
        *problem = Problem::None;
    if (!m_data)
        return {};
    return decodeChecked(*m_data, m_data->divisor, problem);
}

QByteArray Photo::uploadBody(double quality, Problem* problem, bool* streamed) const
{
    if (problem)
        *problem = Problem::None;
    if (streamed)
        *streamed = false;
    if (!m_data)
        return {};
    Problem found = Problem::None;
    if (const std::optional<QByteArray> body = streamBody(*m_data, quality, &found)) {
        if (problem)
            *problem = found;
        if (streamed)
            *streamed = true;
        return found == Problem::None ? *body : QByteArray();
    }
    return JpegData::fromImage(uploadImage(problem), quality);
}

QImage Photo::image(const QSize& bounds, Problem* problem) const
{
    if (problem)
        *problem = Problem::None;
    if (!m_data)
        return {};
    if (bounds.isEmpty())
        return uploadImage(problem);
    const QSize part = m_data->crop.size();
    const QSize fit = part.scaled(bounds, Qt::KeepAspectRatio).boundedTo(part).expandedTo(QSize(1, 1));
    // The smallest fraction that still fills `fit` (the upload's own fraction at least: the memory budget).
    int divisor = m_data->divisor;
    while (m_data->scalable && divisor < 8 && part.width() / (2 * divisor) >= fit.width() &&
           part.height() / (2 * divisor) >= fit.height())
        divisor *= 2;
    QImage image = decodeChecked(*m_data, divisor, problem);
    if (image.width() > fit.width() || image.height() > fit.height())
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void Photo::loadImage(const QSize& bounds, QObject* context, std::function<void(QImage)> done) const
{
    struct Answer
    {
        QPointer<QObject> context;
        bool guarded = false;
        std::function<void(QImage)> done;
    };
    auto answer = std::make_shared<Answer>();
    answer->context = context;
    answer->guarded = context != nullptr;
    answer->done = std::move(done);
    workerPool()->start([photo = *this, bounds, answer] {
        const QImage image = photo.image(bounds);
        // Back on the main thread; the application object outlives every screen.
        const auto deliver = [answer, image] {
            if ((answer->guarded && !answer->context) || !answer->done)
                return;
            answer->done(image);
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), handOff(deliver), Qt::QueuedConnection);
    });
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

WorkerPool* Photo::workerPool()
{
    // A pool of its own: a photo's decoding holds a thread for long, and the image loader's thumbnails should
    // not wait behind it.
    static WorkerPool* pool = new WorkerPool(QStringLiteral("photos"), QThread::idealThreadCount());
    return pool;
}
