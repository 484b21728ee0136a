#include "platform/PhotoPickerTestSource.h"

#include "platform/CameraBackend.h"
#include "platform/CameraDialog.h"
#include "platform/PhotoPicker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

// The camera of the test source: its viewfinder shows the next frame, the shutter saves it.
class PhotoPickerTestCamera : public CameraBackend
{
public:
    explicit PhotoPickerTestCamera(PhotoPickerTestSource* source) : m_source(source) {}

    void start(FrameBlock frames) override
    {
        // Shows the frame the next shot will take without using it up; with no frames, value() at
        // index -1 gives a null image.
        if (frames)
            frames(m_source->m_frames.value(qMin(m_source->m_shots, int(m_source->m_frames.size()) - 1)));
    }

    bool capture(const QString& filePath, CaptureBlock done) override
    {
        const QImage frame = m_source->nextFrame();
        QFile file(filePath);
        bool saved = false;
        if (!frame.isNull() && file.open(QIODevice::WriteOnly))
            saved = file.write(PhotoPickerTestSource::jpegWithOrientation(frame, 1)) > 0;
        file.close();
        // A real camera saves on its own thread and answers later.
        QTimer::singleShot(0, [done, saved, filePath] { done(saved ? filePath : QString()); });
        return true;
    }

private:
    PhotoPickerTestSource* m_source;
};

PhotoPickerTestSource::PhotoPickerTestSource()
{
    PhotoPicker::setTestSource(this);
}

PhotoPickerTestSource::~PhotoPickerTestSource()
{
    // Uninstalls only if still installed, so destroying an older source leaves a newer one in
    // place.
    if (PhotoPicker::testSource() == this)
        PhotoPicker::setTestSource(nullptr);
}

void PhotoPickerTestSource::setAlbumImages(const QList<QImage>& images)
{
    QStringList paths;
    for (const QImage& image : images)
        paths << imageFile(image);
    m_albumSelection = paths;
}

void PhotoPickerTestSource::setCameraFrames(const QList<QImage>& frames)
{
    m_frames = frames;
    m_shots = 0;
}

QImage PhotoPickerTestSource::nextFrame()
{
    if (m_frames.isEmpty())
        return {};
    // Each shot advances the counter, and once past the end the last frame repeats: with frames
    // {a, b}, shots give a, b, b.
    return m_frames.at(qMin(m_shots++, int(m_frames.size()) - 1));
}

bool PhotoPickerTestSource::pressShutter()
{
    CameraDialog* dialog = CameraDialog::current();
    if (!dialog)
        return false;
    dialog->pressShutter();
    return true;
}

bool PhotoPickerTestSource::cancelCamera()
{
    CameraDialog* dialog = CameraDialog::current();
    if (!dialog)
        return false;
    dialog->cancel();
    return true;
}

QString PhotoPickerTestSource::imageFile(const QImage& image, int orientation)
{
    // Each call takes a new number, so files of one source never overwrite each other. The folder
    // is a QTemporaryDir and goes away with the source.
    const QString path = QDir(m_dir.path()).filePath(QStringLiteral("photo-%1.jpg").arg(++m_fileCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpegWithOrientation(image, orientation)) <= 0)
        return {};
    return path;
}

QByteArray PhotoPickerTestSource::jpegWithOrientation(const QImage& image, int orientation, int quality)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    // The size check guarantees the two start bytes exist before the segment is inserted at offset
    // 2.
    if (!writer.write(image) || jpeg.size() < 2)
        return {};
    if (orientation == 1)
        return jpeg;
    // An APP1 segment right after the start marker: "Exif", a big-endian TIFF header and one IFD entry,
    // Orientation (0x0112, SHORT, 1 value).
    QByteArray tiff;
    tiff.append("MM\0\x2a", 4);
    tiff.append("\0\0\0\x08", 4);
    tiff.append("\0\x01", 2);
    tiff.append("\x01\x12\0\x03\0\0\0\x01", 8);
    tiff.append(char(0));
    tiff.append(char(orientation));
    tiff.append("\0\0", 2);
    tiff.append("\0\0\0\0", 4);
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment length counts its own two bytes, the six-byte Exif header and the TIFF block,
    // but not the marker.
    const quint16 length = quint16(2 + 6 + tiff.size());
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment.append("Exif\0\0", 6);
    segment.append(tiff);
    jpeg.insert(2, segment);
    return jpeg;
}

void PhotoPickerTestSource::albumOpened(int maxCount)
{
    ++m_albumOpenCount;
    // Stays -1 until the album first opens.
    m_lastAlbumMaximum = maxCount;
}

std::unique_ptr<CameraBackend> PhotoPickerTestSource::openCamera()
{
    // The returned camera keeps a plain pointer to this source, so the source must outlive it.
    if (!m_cameraAvailable)
        return nullptr;
    return std::make_unique<PhotoPickerTestCamera>(this);
}
