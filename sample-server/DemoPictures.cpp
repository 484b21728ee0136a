/*
 * Draws the demo's pictures with QPainter and encodes them as PNG bytes in memory. Each avatar is
 * cached per account behind a mutex, and the receipt is drawn once into a function-local static,
 * so repeated calls return the stored bytes.
 */
#include "sample-server/DemoPictures.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <mutex>

namespace {
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

namespace DemoPictures {

QByteArray avatarPng(const QString& account)
{
    // Drawn once per account for the whole run.
    static std::mutex mutex;
    static QHash<QString, QByteArray> drawn;
    // The lock covers the lookup, the drawing and the insert, so two threads asking for a new
    // account draw it only once.
    std::lock_guard lock(mutex);
    if (const auto it = drawn.constFind(account); it != drawn.cend())
        return *it;
    const QByteArray hash = QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha1);
    // The first SHA-1 byte, read unsigned, picks the hue from 0 to 359: byte 128 gives 128 * 359 /
    // 255 = 180.
    const QColor disc = QColor::fromHsv(quint8(hash.at(0)) * 359 / 255, 110, 210);
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, 120, 120));
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, 120, 120));
    // Clipping to the disc cuts the shoulders ellipse, which reaches y = 152, off at the disc's
    // edge.
    p.setClipPath(clip);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QRectF(38, 22, 44, 44));
    p.drawEllipse(QRectF(18, 72, 84, 80));
    p.end();
    return drawn.insert(account, png(image)).value();
}

QByteArray receiptPng()
{
    static const QByteArray drawn = [] {
        QImage image(480, 640, QImage::Format_RGB32);
        image.fill(QColor(214, 206, 190));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(252, 251, 246));
        p.drawRect(QRectF(60, 40, 360, 560));
        p.setBrush(QColor(70, 70, 70));
        p.drawRect(QRectF(140, 80, 200, 18));
        for (int i = 0; i < 9; ++i) {
            const qreal y = 140 + i * 38;
            // Line widths cycle through 170, 140 and 110 so the bars look like text of varying
            // length.
            p.drawRect(QRectF(90, y, 170 - (i % 3) * 30, 10));
            p.drawRect(QRectF(330, y, 60, 10));
        }
        p.drawRect(QRectF(90, 500, 300, 3));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(200, 40, 40), 6));
        p.drawEllipse(QRectF(270, 470, 110, 110));
        p.end();
        return png(image);
    }();
    return drawn;
}

} // namespace DemoPictures
