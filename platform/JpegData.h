#pragma once

#include <QByteArray>
#include <QImage>

// Photos go to the server as JPEG: 0.7 for request and approval photos, 0.6 for the profile photo.
namespace JpegData {

// quality from 0 (smallest) to 1 (best); an empty buffer when the image cannot be encoded.
QByteArray fromImage(const QImage& image, double quality);

} // namespace JpegData
