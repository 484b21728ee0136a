#pragma once

#include <QImage>
#include <QString>
#include <QtPlugin>

#include <functional>

// One open camera as the camera dialog drives it: live frames for the viewfinder, and a shutter that saves
// the shot to a file. Implemented by the camera module (Qt Multimedia) and by the pickers' test source.
// Everything is called, and calls back, on the main thread.
class CameraBackend
{
public:
    using FrameBlock = std::function<void(const QImage& frame)>;
    // The saved file, or an empty text when the shot failed.
    using CaptureBlock = std::function<void(const QString& filePath)>;

    virtual ~CameraBackend() = default;
    // Starts the live picture; frames arrive at `frames` until the backend is deleted.
    virtual void start(FrameBlock frames) = 0;
    // Takes a picture and saves it as a JPEG file at `filePath` (orientation recorded in the file), then
    // calls `done`. False, without calling it, when the camera is not ready for a shot yet.
    virtual bool capture(const QString& filePath, CaptureBlock done) = 0;
};

// The entry point of the camera module (a Qt plugin), found by CameraModule.
class CameraBackendFactory
{
public:
    virtual ~CameraBackendFactory() = default;
    virtual bool hasCamera() = 0;
    // The default camera, opened; nullptr when there is none. It belongs to the caller.
    virtual CameraBackend* openCamera() = 0;
};

#define KestruneCameraBackendFactory_iid "org.kestrune.CameraBackendFactory/1.0"
Q_DECLARE_INTERFACE(CameraBackendFactory, KestruneCameraBackendFactory_iid)
