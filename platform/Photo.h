#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QThreadPool;

// A photo picked from the album or taken with the camera, as a form holds it until it is uploaded: a display
// thumbnail in memory and the original on disk (album and camera files) or as encoded bytes, so that a form
// with nine large photos never keeps them decoded together. The full image is decoded only by fullImage(),
// which the upload calls on a worker thread while it makes the photo's JPEG.
//
// The orientation recorded in the file is applied to everything a photo gives (size, thumbnail, full image):
// a photo always comes out upright. A value type, cheap to copy and safe to read from any thread.
class Photo
{
public:
    // The longest side of the thumbnail: enough for the full-screen viewer at twice the point size.
    static constexpr int kThumbnailSide = 1024;

    Photo() = default;

    // Reads the file's header and a thumbnail (decoded scaled down, which JPEG does cheaply); a null photo
    // when the file is not a readable image. Blocks: pickers call it on a worker thread (loadFiles).
    static Photo fromFile(const QString& path);
    // The same for an image file's bytes held in memory.
    static Photo fromEncoded(const QByteArray& bytes);
    // An image made in memory, kept as PNG bytes (lossless). For small pictures: it encodes at once.
    static Photo fromImage(const QImage& image);

    // Reads the files on worker threads; `done` runs on the main thread with the readable ones in the given
    // order, unless `context` has been destroyed by then.
    static void loadFiles(const QStringList& paths, QObject* context, std::function<void(QList<Photo>)> done);

    bool isNull() const { return !m_data; }
    // Upright size in pixels of the full image (after a crop).
    QSize size() const;
    // Upright, no larger than kThumbnailSide on either side, and more than half of it when the photo is
    // larger (a half, quarter or eighth of the photo).
    QImage thumbnail() const;
    // The file the photo reads from; empty when it is held as bytes.
    QString filePath() const;
    // The whole photo decoded, upright (and cropped); null when its file can no longer be read. Any thread.
    QImage fullImage() const;

    // The part `rect` (upright pixel coordinates of size(), clipped to it) as a photo of its own: the crop is
    // applied when the full image is decoded, so the original stays on disk. A null photo for an empty part.
    Photo cropped(const QRect& rect) const;
    // The crop within the original's upright pixels (the whole photo when uncropped).
    QRect cropRect() const;

    // Decoding and encoding of photos run here: at most two at once, so no more than two full photos are
    // decoded at any time.
    static QThreadPool* workerPool();

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};
