#pragma once

#include "platform/CameraBackend.h"

#include <QObject>

// The camera module's entry point: the device's cameras through Qt Multimedia.
class CameraPlugin : public QObject, public CameraBackendFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestruneCameraBackendFactory_iid)
    Q_INTERFACES(CameraBackendFactory)
public:
    bool hasCamera() override;
    CameraBackend* openCamera() override;
};
