#pragma once

#include <QString>

#include <memory>

class CameraBackend;

// The camera module (Qt Multimedia behind the CameraBackend interface) is a plugin loaded when the camera is
// first asked for: Qt Multimedia brings Qt Network and the media back ends, which launching must not pay for.
// Looked for at $KESTRUNE_CAMERA_MODULE (a file) when set, else as "modules/<file>" next to the executable's
// folder or inside it. A module that cannot be loaded counts as no camera.
class CameraModule
{
public:
    static bool hasCamera();
    // The default camera, opened; nullptr when there is none.
    static std::unique_ptr<CameraBackend> openCamera();

    static bool isLoaded();
    static QString errorString();
};
