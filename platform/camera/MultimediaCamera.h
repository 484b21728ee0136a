#pragma once

#include "platform/CameraBackend.h"

#include <QCamera>
#include <QHash>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QObject>
#include <QVideoSink>

// The default camera: frames through a video sink, shots saved to file by the image capture.
class MultimediaCamera : public QObject, public CameraBackend
{
    Q_OBJECT
public:
    explicit MultimediaCamera(const QCameraDevice& device);
    ~MultimediaCamera() override;

    void start(FrameBlock frames) override;
    bool capture(const QString& filePath, CaptureBlock done) override;

private:
    void finishCapture(int id, const QString& filePath);

    QMediaCaptureSession m_session;
    QCamera m_camera;
    QImageCapture m_imageCapture;
    QVideoSink m_sink;
    FrameBlock m_frames;
    QHash<int, CaptureBlock> m_pending;
};
