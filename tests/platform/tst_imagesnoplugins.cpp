#include "platform/Images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// The shared objects mapped into this process.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so"))
            libraries << QString::fromLocal8Bit(line.mid(slash));
    }
    libraries.removeDuplicates();
    return libraries;
}

// Our picture names as the resources hold them ("name", "name@2x" and "name@3x" give "name").
QStringList pictureNames()
{
    QStringList names;
    for (const QString& file : QDir(QStringLiteral(":/images")).entryList(QDir::Files)) {
        QString name = QFileInfo(file).completeBaseName();
        const qsizetype at = name.lastIndexOf(QLatin1Char('@'));
        if (at > 0)
            name.truncate(at);
        names << name;
    }
    names.removeDuplicates();
    return names;
}
} // namespace

// Showing our pictures must not cost the start-up of image-format plugins (the SVG one brings Qt SVG with
// it). In a program of its own, so that nothing else has loaded a plugin before.
class TestImagesNoPlugins : public QObject
{
    Q_OBJECT

private slots:
    void picturesLoadNoImagePlugin_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
        QTest::newRow("3x") << 3.0;
    }

    void picturesLoadNoImagePlugin()
    {
        QFETCH(qreal, ratio);
        const QStringList before = mappedLibraries();
        QVERIFY2(before.filter(QStringLiteral("libQt6Gui")).size() == 1, "cannot read the mapped libraries");

        const QStringList names = pictureNames();
        QVERIFY(names.size() >= 10);
        QImage canvas(400, 600, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        for (const QString& name : names) {
            const QPixmap pixmap = imageNamed(name, ratio);
            QVERIFY2(!pixmap.isNull(), qPrintable(name));
            painter.drawPixmap(0, 0, pixmap);
            const QIcon icon = iconNamed(name);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            icon.paint(&painter, QRect(0, 0, 40, 40));
        }
        painter.end();

        const QStringList after = mappedLibraries();
        QVERIFY2(after.filter(QStringLiteral("/imageformats/")).isEmpty(),
                 qPrintable(after.filter(QStringLiteral("/imageformats/")).join(QLatin1Char(' '))));
        QVERIFY2(after.filter(QStringLiteral("libQt6Svg")).isEmpty(), "Qt SVG was loaded");
    }
};

QTEST_MAIN(TestImagesNoPlugins)
#include "tst_imagesnoplugins.moc"
