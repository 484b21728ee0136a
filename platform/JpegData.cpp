#include "platform/JpegData.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace JpegData {

int percent(double quality)
{
    return qBound(0, qRound(quality * 100), 100);
}

QByteArray fromImage(const QImage& image, double quality)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(percent(quality));
    // JPEG has no alpha channel: flatten onto white rather than let transparent areas turn black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque))
        return {};
    // A body waits for the others and for its request: it keeps only its bytes, not the room the buffer
    // grew into while it was written (up to as much again).
    data.squeeze();
    return data;
}

} // namespace JpegData
