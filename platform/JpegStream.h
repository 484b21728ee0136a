#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>

class QIODevice;

// A JPEG written again as JPEG while the JPEG library streams it: rows are decoded a small band at a time and
// handed straight to the encoder, so that the whole decoded picture never exists (a 4000 × 3000 photo would
// take 46 MiB). What Qt's reader and writer would give for the same picture, less the memory: decoded the
// same way, turned as Qt's reader turns it, encoded with the same settings, its colour profile kept.
namespace JpegStream {

// The most the JPEG library may keep of a picture's coefficients while it decodes it: what a decoded picture
// may take (Qt's own allocation limit).
constexpr qint64 kCoefficientBudget = 128LL * 1024 * 1024;

// What the JPEG library keeps of the whole picture while it decodes the JPEG that `device` starts with,
// whatever fraction it decodes it at: a picture of several scans (progressive, or its components one after
// another) keeps every coefficient of every component until its last scan, 2 bytes each (width × height ×
// components × 2 at most); a picture of one scan is decoded band by band and keeps none (0). Only the header
// is read, with peek(): the device still starts where it did. -1 when it is no JPEG or its header is broken.
qint64 coefficientBytes(QIODevice* device);

enum class Result {
    Made,     // `body` holds the new JPEG
    NotTaken, // not a picture this takes (see below), or refused at its header: nothing made
    Failed,   // another picture than the one expected, more coefficients than the budget, or its data broke
              // off with an error after the header: nothing made
};

// Reads a JPEG from `device` in chunks, front to back (a stream is fine), decodes it at 1/`divisor` of each
// side (1, 2, 4 or 8), turns it as `transformation` says (the orientation Qt's reader applies), cuts `part`
// (pixels of that decoded, upright picture) and writes it at `quality` (0 to 1) into `body`. Takes grey and
// YCbCr/RGB pictures of `storedSize` only (not CMYK, no other size), and says nothing on stderr about a
// broken file: what is missing of a truncated one comes out grey, as with Qt's reader. A picture to turn is
// held whole while it is read, 1 byte a pixel for grey and 3 for colour (Qt's reader holds 4, and turns it
// into a second picture), and turned a band of rows at a time as they go to the encoder.
// After NotTaken the device has been read from: start again with a fresh one.
Result recompress(QIODevice* device, const QSize& storedSize, QImageIOHandler::Transformations transformation,
                  int divisor, const QRect& part, double quality, QByteArray* body);

} // namespace JpegStream
