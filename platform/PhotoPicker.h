#pragma once

#include "platform/Photo.h"

#include <QList>

#include <functional>

class QObject;
class PhotoPickerTestSource;

// The photo album and the camera, as a screen asks for photos:
//
//     PhotoPicker::pickFromAlbum(9 - photoCount, this, [self = QPointer(this)](const PhotoPicker::Result& r)
//     {
//         if (self && r.status == PhotoPicker::Status::Picked) self->addPhotos(r.photos);
//     });
//     PhotoPicker::takePhoto(this, ...);   // Status::Unavailable when the device has no camera
//
// - Album: a multi-select of image files with a maximum count, in Qt's own file dialog over the app window
//   (the user's pictures folder, else home; later in the run, the folder chosen from last). A larger
//   selection is cut to the first `maxCount` photos in the order chosen, and the progress overlay says so.
//   A maximum of 0 or less opens nothing and answers Cancelled with no photo.
// - Files that cannot be photos (Photo::Problem: unreadable, too large to decode) are left out and the
//   overlay says why (Photo::messageFor); with none left the answer is Cancelled.
// - Camera: the camera dialog (viewfinder, shutter, "取消") on the default camera; with no camera the overlay
//   says so (noCameraMessage, the one message wherever a camera is asked for) and the answer is Unavailable.
//   Shots are kept in a folder of this run that only the user can read, each removed with its photo
//   (uploaded or discarded).
// - squareCrop: after the photo is chosen or taken, the user picks a square of it (the profile photo); the
//   answer then carries the square as the photo (see Photo::cropped), or Cancelled.
//
// Photos come back upright with their thumbnails read; reading happens on worker threads, and the answer
// arrives on the main thread, later (never inside the call), and not at all once `context` is gone.
// Tests install a PhotoPickerTestSource, which stands in for both the album and the camera.
class PhotoPicker
{
public:
    enum class Status { Picked, Cancelled, Unavailable };
    struct Result
    {
        Status status = Status::Cancelled;
        QList<Photo> photos; // in the order chosen; empty unless Picked
    };
    using Callback = std::function<void(const Result&)>;

    static void pickFromAlbum(int maxCount, QObject* context, Callback done, bool squareCrop = false);
    static bool isCameraAvailable();
    static void takePhoto(QObject* context, Callback done, bool squareCrop = false);

    // The overlay text when there is no camera to take a photo with.
    static QString noCameraMessage();
    // The overlay text when a selection was cut to `maxCount`.
    static QString cutMessage(int maxCount);

    // nullptr: the real album and camera again.
    static void setTestSource(PhotoPickerTestSource* source);
    static PhotoPickerTestSource* testSource();
};
