#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

class QIODevice;

// A JPEG written again as JPEG while the JPEG library streams it: rows are decoded a small band at a time and
// handed straight to the encoder, so that the whole decoded picture never exists (a 4000 × 3000 photo would
// take 46 MiB). What Qt's reader and writer would give for the same picture, less the memory: decoded the
// same way, encoded with the same settings, its colour profile kept.
namespace JpegStream {

enum class Result {
    Made,     // `body` holds the new JPEG
    NotTaken, // not a picture this takes (see below), or refused at its header: nothing made
    Failed,   // its data broke off with an error after the header: nothing made
};

// Reads a JPEG from `device` in chunks, front to back (a stream is fine), decodes it at 1/`divisor` of each
// side (1, 2, 4 or 8), cuts `part` (pixels of that decoded picture) and writes it at `quality` (0 to 1) into
// `body`. Takes grey and YCbCr/RGB pictures of `storedSize` only (not CMYK, no other size), and says nothing
// on stderr about a broken file: what is missing of a truncated one comes out grey, as with Qt's reader.
// After NotTaken the device has been read from: start again with a fresh one.
Result recompress(QIODevice* device, const QSize& storedSize, int divisor, const QRect& part, double quality,
                  QByteArray* body);

} // namespace JpegStream
