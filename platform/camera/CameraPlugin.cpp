/*
 * Finds cameras through Qt Multimedia and opens the default one as a MultimediaCamera.
 */
#include "platform/camera/CameraPlugin.h"

#include "platform/camera/MultimediaCamera.h"

#include <QMediaDevices>

bool CameraPlugin::hasCamera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

CameraBackend* CameraPlugin::openCamera()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // No default input: the caller gets null.
    if (device.isNull())
        return nullptr;
    return new MultimediaCamera(device);
}
