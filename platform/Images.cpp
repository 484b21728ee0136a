#include "platform/Images.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPixmapCache>
#include <QResource>

#include <png.h>

#include <algorithm>
#include <array>

namespace {
// The scales the build renders every drawing at, smallest first.
constexpr std::array<int, 3> kScales = {1, 2, 3};

QString resourcePath(const QString& name, int scale)
{
    return scale == 1 ? QStringLiteral(":/images/%1.png").arg(name)
                      : QStringLiteral(":/images/%1@%2x.png").arg(name).arg(scale);
}

// The smallest scale that covers the ratio, else the largest.
int preferredScale(qreal ratio)
{
    for (int scale : kScales) {
        if (scale >= ratio)
            return scale;
    }
    return kScales.back();
}

// The scales to look for, best first: the preferred one, then larger ones (shrunk when drawn, still sharp),
// then smaller ones, largest first.
std::array<int, kScales.size()> scalesToTry(int preferred)
{
    std::array<int, kScales.size()> order{};
    auto out = order.begin();
    for (int scale : kScales) {
        if (scale >= preferred)
            *out++ = scale;
    }
    for (auto it = kScales.rbegin(); it != kScales.rend(); ++it) {
        if (*it < preferred)
            *out++ = *it;
    }
    return order;
}

// Straight (not premultiplied) 8-bit channels in the byte order of QImage::Format_ARGB32's pixels.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr png_uint_32 kArgb32Layout = PNG_FORMAT_BGRA;
#else
constexpr png_uint_32 kArgb32Layout = PNG_FORMAT_ARGB;
#endif

// PNG bytes to an image, with libpng (which Qt's own PNG reader uses too). Not through Qt's image readers on
// purpose: the first QImageReader of a process reads the metadata of every installed image-format plugin, and
// QImage::load even loads them all, Qt SVG included, which costs milliseconds at launch.
QImage decodePng(const QByteArray& data)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size())))
        return {};
    png.format = kArgb32Layout;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    // One byte per component, so the row stride in components is the line length in bytes.
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

// The image at one scale, if the resources hold it.
QImage readScale(const QString& name, int scale)
{
    const QResource resource(resourcePath(name, scale));
    if (!resource.isValid())
        return {};
    // Uncompressed resource data is not copied.
    return decodePng(resource.uncompressedData());
}
} // namespace

QPixmap imageNamed(const QString& name)
{
    return imageNamed(name, qApp ? qApp->devicePixelRatio() : 1.0);
}

QPixmap imageNamed(const QString& name, qreal devicePixelRatio)
{
    if (name.isEmpty())
        return {};
    const int preferred = preferredScale(devicePixelRatio);
    const QString key = QStringLiteral("kestrune-image:%1@%2").arg(name).arg(preferred);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    for (int scale : scalesToTry(preferred)) {
        QImage image = readScale(name, scale);
        if (image.isNull())
            continue;
        pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(scale);
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }
    return {};
}

QIcon iconNamed(const QString& name)
{
    const QPixmap pixmap = imageNamed(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
