/*
 * Wraps the camera plugin, which loads on first use through one shared PluginModule. Its instance
 * is cast to CameraBackendFactory. When loading or the cast yields nothing, hasCamera answers
 * false and openCamera an empty pointer.
 */
#include "platform/CameraModule.h"

#include "platform/CameraBackend.h"
#include "platform/PluginModule.h"

namespace {
PluginModule& module()
{
    static PluginModule m("KESTRUNE_CAMERA_MODULE", "kestrune_camera", "camera module");
    return m;
}

CameraBackendFactory* factory()
{
    return qobject_cast<CameraBackendFactory*>(module().instance());
}
} // namespace

bool CameraModule::hasCamera()
{
    CameraBackendFactory* f = factory();
    return f && f->hasCamera();
}

std::unique_ptr<CameraBackend> CameraModule::openCamera()
{
    CameraBackendFactory* f = factory();
    return std::unique_ptr<CameraBackend>(f ? f->openCamera() : nullptr);
}

bool CameraModule::isLoaded()
{
    return module().isLoaded();
}

QString CameraModule::errorString()
{
    return module().errorString();
}
