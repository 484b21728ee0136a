#pragma once

#include "platform/WorkerPool.h"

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

// A photo picked from the album or taken with the camera, as a form holds it until it is uploaded: a small
// thumbnail in memory (what a form's grid square shows) and the original on disk (album and camera files) or
// as encoded bytes, so that a form with nine large photos never keeps them decoded together. The upload's
// JPEG is made by uploadBody() on a worker thread, mostly without the whole decoded picture (uploadImage()
// decodes it for those that need it); a larger picture for the screen (the viewer, the crop) is decoded only
// by image(), when it is shown.
//
// What is uploaded is what the thumbnail showed: a file's size and digest are taken when it is picked, and
// the upload uses a picture only when the bytes it was decoded from match them (decoded straight from the
// file, the digest taken as it is read; a file changed or removed since gives nothing, with
// Problem::Changed). Files are refused when picked rather than failing at the upload: anything but a
// regular non-empty file, what no image reader takes, and pictures that cannot be decoded within the memory
// budget (a decompression bomb: a few kilobytes that claim 30000 x 30000 pixels; a JPEG of several scans,
// progressive for one, whose coefficients, which the JPEG library keeps whole at any fraction, are more than
// JpegStream's budget). A JPEG larger than the budget is decoded at its largest half, quarter or eighth that
// fits, which JPEG decodes directly.
//
// The orientation recorded in the file is applied to everything a photo gives (size, thumbnail, upload
// image): a photo always comes out upright. A value type, cheap to copy and safe to read from any thread.
class Photo
{
public:
    // The thumbnail's shorter side in points: the largest square a picked photo is shown in while small (a
    // form's grid square; the profile photo is smaller). The viewer and the crop decode the file at their
    // own size and show the thumbnail only until that comes.
    static constexpr int kThumbnailPoints = 74;
    // kThumbnailPoints in pixels of the screens the app has now (the highest device pixel ratio among them),
    // so that a square is cut from it sharp; the photo's own side when that is shorter. JPEG decodes it
    // straight from an eighth of the photo or more. Reads the screens: call it on the main thread.
    static int thumbnailSide();
    // Its longer side at most, in thumbnail sides (a panorama's thumbnail is cut to this).
    static constexpr int kThumbnailLongestSides = 4;
    // Pixels decoded at most for one picture (4 bytes each: Qt's own allocation limit of 128 MiB).
    static constexpr qint64 kDecodePixels = 32LL * 1024 * 1024;
    // A picture claiming more pixels than this is refused whatever its format.
    static constexpr qint64 kMaxPixels = 256LL * 1024 * 1024;
    // Files larger than this are refused: they are read whole to be checked.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    enum class Problem {
        None,
        Unreadable, // missing, empty, not a regular file, or not an image
        TooLarge,   // cannot be decoded within the budget
        Changed,    // the file changed or went away after it was picked
    };
    // What the user is told about a problem, as the app says it.
    static QString messageFor(Problem problem);

    Photo() = default;

    // Reads and checks the file and makes the thumbnail (decoded scaled down, which JPEG does cheaply) with
    // its shorter side `thumbnailSide` pixels (0: thumbnailSide(), which only the main thread may ask); a
    // null photo, and the reason in `problem`, when it cannot be a photo. Blocks: pickers call it on a worker
    // thread (loadFiles). With `ownsFile` the file belongs to the photo: it is removed when the last copy of
    // the photo (or of a part of it) is gone, or at once when it is refused (camera shots).
    static Photo fromFile(const QString& path, Problem* problem = nullptr, bool ownsFile = false,
                          int thumbnailSide = 0);
    // The same for an image file's bytes held in memory.
    static Photo fromEncoded(const QByteArray& bytes, Problem* problem = nullptr, int thumbnailSide = 0);
    // An image made in memory, kept as PNG bytes (lossless). For small pictures: it encodes at once.
    static Photo fromImage(const QImage& image);

    struct Loaded
    {
        QList<Photo> photos;     // the readable ones, in the given order
        QList<Problem> problems; // one for each file refused, in the given order
    };
    // Reads the files on worker threads; `done` runs on the main thread, unless `context` has been destroyed
    // by then.
    static void loadFiles(const QStringList& paths, QObject* context, std::function<void(Loaded)> done,
                          bool ownsFiles = false);

    bool isNull() const { return !m_data; }
    // Upright size in pixels of the full image (after a crop).
    QSize size() const;
    // Upright; its shorter side the one it was made with (thumbnailSide(); the photo's own when shorter), its
    // longer at most kThumbnailLongestSides times that.
    QImage thumbnail() const;
    // The file the photo reads from; empty when it is held as bytes.
    QString filePath() const;
    // Upright size in pixels of what uploadImage() gives: size(), or a half, quarter or eighth of it for a
    // JPEG larger than kDecodePixels.
    QSize uploadSize() const;
    // The photo decoded for the upload, upright (and cropped), never more than kDecodePixels; null when its
    // file changed or went away since it was picked (`problem` says which). Any thread.
    QImage uploadImage(Problem* problem = nullptr) const;
    // What is uploaded: the photo as JPEG at `quality` (0 to 1), the picture uploadImage() gives. A grey or
    // colour JPEG (not CMYK) is written again as the JPEG library streams it, a band of rows at a time, so
    // that its whole decoded picture never exists (one to turn is held once, at 3 bytes a pixel at most, and
    // turned as it is written); any other photo goes through uploadImage(). Empty when its file changed or
    // went away or its data is broken (`problem` says which); `streamed` tells which way it was made. Blocks;
    // any thread.
    QByteArray uploadBody(double quality, Problem* problem = nullptr, bool* streamed = nullptr) const;
    // The photo to show within `bounds` pixels (upright and cropped, kept in proportion, never larger than
    // uploadImage()): decoded straight at the smallest fraction JPEG offers that still fills them, then
    // scaled down. Null as for uploadImage(). Blocks; any thread.
    QImage image(const QSize& bounds, Problem* problem = nullptr) const;
    // image() on the photo workers; `done` runs on the main thread with it (null when the file changed or
    // went away, or for a null photo), unless `context` has been destroyed by then.
    void loadImage(const QSize& bounds, QObject* context, std::function<void(QImage)> done) const;

    // The part `rect` (upright pixel coordinates of size(), clipped to it) as a photo of its own: the crop is
    // applied when the full image is decoded, so the original stays on disk. A null photo for an empty part.
    Photo cropped(const QRect& rect) const;
    // The crop within the original's upright pixels (the whole photo when uncropped).
    QRect cropRect() const;

    // Decoding and encoding of photos run here, below the main thread's priority: one thread per core, as a
    // plain program decodes, and never more than one full photo decoded on a thread at a time.
    static WorkerPool* workerPool();

    struct Data; // opaque: what the photo keeps

private:
    std::shared_ptr<const Data> m_data;
};
