#include "Images.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPixmapCache>

namespace {
QString resourcePath(const QString& name)
{
    static const char* const suffixes[] = {".svg", ".png", ".jpg"};
    for (const char* suffix : suffixes) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return {};
}
} // namespace

QPixmap imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key = QStringLiteral("kestrune-image:%1@%2").arg(name).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    const QSize logical = reader.size();
    if (logical.isValid() && path.endsWith(QLatin1String(".svg")))
        reader.setScaledSize(logical * ratio);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(image);
    if (path.endsWith(QLatin1String(".svg")))
        pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon iconNamed(const QString& name)
{
    const QPixmap pixmap = imageNamed(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
