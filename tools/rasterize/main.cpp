// kestrune_rasterize DRAWING.svg OUTPUT_BASE SCALE...
//
// Renders the drawing at each scale into OUTPUT_BASE.png (scale 1) or OUTPUT_BASE@<scale>x.png, each
// <scale> times the drawing's own size. The app ships these PNGs instead of the SVG, so that showing a
// picture needs neither the SVG image plugin nor Qt SVG. Exits non-zero, writing nothing further, on any
// failure, so that a broken drawing breaks the build.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {
int fail(const QString& message)
{
    std::fprintf(stderr, "kestrune_rasterize: %s\n", qPrintable(message));
    return 1;
}

QString outputPath(const QString& base, int scale)
{
    return scale == 1 ? base + QStringLiteral(".png") : QStringLiteral("%1@%2x.png").arg(base).arg(scale);
}

// Rendered as Qt's SVG image reader does: the whole drawing into a transparent premultiplied image.
QImage render(QSvgRenderer& renderer, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}
} // namespace

int main(int argc, char* argv[])
{
    // Drawings may hold text, which needs a GUI application for its fonts; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Setting up the platform warns about the build's environment (no runtime folder), once per drawing; a
    // platform that cannot start still fails loudly. Warnings about the drawing itself stay on.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QString());
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return fail(QStringLiteral("usage: kestrune_rasterize DRAWING.svg OUTPUT_BASE SCALE..."));

    QSvgRenderer renderer;
    if (!renderer.load(args.at(1)) || !renderer.isValid())
        return fail(QStringLiteral("cannot read the drawing %1").arg(args.at(1)));
    const QSize logical = renderer.defaultSize();
    if (logical.isEmpty())
        return fail(QStringLiteral("the drawing %1 has no size").arg(args.at(1)));

    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int scale = args.at(i).toInt(&ok);
        if (!ok || scale < 1)
            return fail(QStringLiteral("bad scale %1").arg(args.at(i)));
        const QImage image = render(renderer, logical * scale);
        if (image.isNull())
            return fail(QStringLiteral("cannot render %1 at scale %2").arg(args.at(1)).arg(scale));
        // Written whole or not at all, so an interrupted build never leaves a truncated picture behind.
        QSaveFile file(outputPath(args.at(2), scale));
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    }
    return 0;
}
