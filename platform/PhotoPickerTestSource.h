#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class CameraBackend;

// Stands in for the album and the camera while installed (PhotoPicker::setTestSource), so that no test needs
// a real device or a real file dialog. The pickers' own code runs as with the real ones: the album answers
// with files that are read on worker threads, the camera dialog shows this source's frames and its shutter
// saves them as JPEG files.
//
//     PhotoPickerTestSource source;                      // installs itself; uninstalls when destroyed
//     source.setAlbumImages({red, green, blue});         // what the user will choose, in order
//     source.setCameraFrames({shot});                    // what the camera sees
//     ... tap "拍照" ...; QTRY_VERIFY(source.pressShutter());
class PhotoPickerTestSource
{
public:
    PhotoPickerTestSource();
    ~PhotoPickerTestSource();
    PhotoPickerTestSource(const PhotoPickerTestSource&) = delete;
    PhotoPickerTestSource& operator=(const PhotoPickerTestSource&) = delete;

    // --- Album
    // The files the user chooses next time the album opens, in the order chosen; none: the user cancels.
    void setAlbumSelection(const QStringList& paths) { m_albumSelection = paths; }
    QStringList albumSelection() const { return m_albumSelection; }
    // Writes the images as files (imageFile) and chooses them.
    void setAlbumImages(const QList<QImage>& images);
    // An album that cannot be reached answers Unavailable.
    void setAlbumAvailable(bool available) { m_albumAvailable = available; }
    bool isAlbumAvailable() const { return m_albumAvailable; }
    // How often the album opened, and the maximum it was given the last time.
    int albumOpenCount() const { return m_albumOpenCount; }
    int lastAlbumMaximum() const { return m_lastAlbumMaximum; }

    // --- Camera
    void setCameraAvailable(bool available) { m_cameraAvailable = available; }
    bool isCameraAvailable() const { return m_cameraAvailable; }
    // What the camera sees: each shot takes the next frame, the last one repeating.
    void setCameraFrames(const QList<QImage>& frames);
    // Presses the shutter of the camera dialog shown; false when none is shown.
    bool pressShutter();
    // Presses "取消" of the camera dialog shown; false when none is shown.
    bool cancelCamera();

    // --- Files
    // Writes `image` as a JPEG file (quality 95) in this source's folder, recording `orientation` as its
    // EXIF orientation (1 upright, 3 turned 180°, 6 to be turned 90° clockwise, 8 counter-clockwise).
    QString imageFile(const QImage& image, int orientation = 1);
    // JPEG bytes of `image` with an EXIF orientation recorded.
    static QByteArray jpegWithOrientation(const QImage& image, int orientation, int quality = 95);

    // Driven by PhotoPicker.
    void albumOpened(int maxCount);
    std::unique_ptr<CameraBackend> openCamera();

private:
    friend class PhotoPickerTestCamera;
    QImage nextFrame();

    QTemporaryDir m_dir;
    int m_fileCount = 0;
    QStringList m_albumSelection;
    bool m_albumAvailable = true;
    int m_albumOpenCount = 0;
    int m_lastAlbumMaximum = -1;
    bool m_cameraAvailable = true;
    QList<QImage> m_frames;
    int m_shots = 0;
};
