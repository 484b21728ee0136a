/*
 * Wraps one Qt Multimedia camera: a capture session joins the camera, a JPEG still capture and a
 * video sink whose frames reach the start() block as images. Each shot's block waits in m_pending
 * under its capture id until the file is saved or the capture fails.
 */
#include "platform/camera/MultimediaCamera.h"

#include <QVideoFrame>

MultimediaCamera::MultimediaCamera(const QCameraDevice& device) : m_camera(device)
{
    m_session.setCamera(&m_camera);
    m_session.setImageCapture(&m_imageCapture);
    m_session.setVideoSink(&m_sink);
    m_imageCapture.setFileFormat(QImageCapture::JPEG);
    m_imageCapture.setQuality(QImageCapture::VeryHighQuality);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (m_frames)
            m_frames(frame.toImage());
    });
    connect(&m_imageCapture, &QImageCapture::imageSaved, this,
            [this](int id, const QString& fileName) { finishCapture(id, fileName); });
    connect(&m_imageCapture, &QImageCapture::errorOccurred, this,
            [this](int id, QImageCapture::Error, const QString&) { finishCapture(id, QString()); });
}

MultimediaCamera::~MultimediaCamera()
{
    // Emptied first, so a capture ending while the camera stops finds no block to call.
    m_pending.clear();
    m_camera.stop();
}

void MultimediaCamera::start(FrameBlock frames)
{
    m_frames = std::move(frames);
    m_camera.start();
}

bool MultimediaCamera::capture(const QString& filePath, CaptureBlock done)
{
    if (!m_imageCapture.isReadyForCapture())
        return false;
    const int id = m_imageCapture.captureToFile(filePath);
    if (id < 0)
        return false;
    m_pending.insert(id, std::move(done));
    return true;
}

void MultimediaCamera::finishCapture(int id, const QString& filePath)
{
    // take() removes the block, so an id reported twice calls it once; a failed capture passes an
    // empty path.
    const CaptureBlock done = m_pending.take(id);
    if (done)
        done(filePath);
}
