#pragma once

#include <QByteArray>
#include <QImage>

// Photos go to the server as JPEG: 0.7 for request and approval photos, 0.6 for the profile photo.
namespace JpegData {

// quality from 0 (smallest) to 1 (best); an empty buffer when the image cannot be encoded.
QByteArray fromImage(const QImage& image, double quality);

// The JPEG library's quality (0 to 100) for `quality` from 0 to 1: what every body of the app is written at.
int percent(double quality);

} // namespace JpegData
