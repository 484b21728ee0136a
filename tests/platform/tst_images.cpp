#include "platform/Images.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmapCache>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {
// This program runs on a screen of ratio 2, so that imageNamed's own choice of scale is seen at work; the
// explicit-ratio form covers the other ratios. Set before the application exists.
void useRatioTwo()
{
    qputenv("QT_SCALE_FACTOR", "2");
}
Q_CONSTRUCTOR_FUNCTION(useRatioTwo)

// From the test sources' folder: __FILE__ is relative when the compiler cache rewrites paths.
const QString kDrawingsDir = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/images");

QString pngPath(const QString& name, int scale)
{
    return scale == 1 ? QStringLiteral(":/images/%1.png").arg(name)
                      : QStringLiteral(":/images/%1@%2x.png").arg(name).arg(scale);
}

double svgLength(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1String("px")))
        text.chop(2);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : -1;
}

// The drawing's own size as the SVG file states it (width and height, else the view box), read here
// independently of the renderer the build uses.
QSize drawingSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("svg"))
            return {};
        const QXmlStreamAttributes attributes = xml.attributes();
        double width = svgLength(attributes.value(QLatin1String("width")).toString());
        double height = svgLength(attributes.value(QLatin1String("height")).toString());
        if (width <= 0 || height <= 0) {
            const QStringList box =
                attributes.value(QLatin1String("viewBox"))
                    .toString()
                    .split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
            if (box.size() != 4)
                return {};
            width = box.at(2).toDouble();
            height = box.at(3).toDouble();
        }
        return QSize(int(std::lround(width)), int(std::lround(height)));
    }
    return {};
}

QStringList drawingNames()
{
    QStringList names;
    const QStringList files =
        QDir(kDrawingsDir).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        names << QFileInfo(file).completeBaseName();
    return names;
}

bool hasVisiblePixel(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

QImage comparable(QImage image)
{
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

class TestImages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_fixtureDir;
    QString m_fixtureRcc;

    // Compiles PNGs of the given names (colour and size each) into a resource file with rcc and registers it,
    // so the loader meets pictures that lack some scales, as hand-made PNGs may.
    bool registerFixturePictures(const QList<std::tuple<QString, QSize, QColor>>& pictures)
    {
        QDir dir(m_fixtureDir.path());
        dir.mkpath(QStringLiteral("images"));
        QString qrc = QStringLiteral("<RCC><qresource prefix=\"/\">\n");
        for (const auto& [file, size, colour] : pictures) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(colour);
            if (!image.save(dir.filePath(QStringLiteral("images/") + file), "PNG"))
                return false;
            qrc += QStringLiteral("<file>images/%1</file>\n").arg(file);
        }
        qrc += QStringLiteral("</qresource></RCC>\n");
        QFile qrcFile(dir.filePath(QStringLiteral("fixture.qrc")));
        if (!qrcFile.open(QIODevice::WriteOnly) || qrcFile.write(qrc.toUtf8()) < 0)
            return false;
        qrcFile.close();
        m_fixtureRcc = dir.filePath(QStringLiteral("fixture.rcc"));
        const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(rcc, {QStringLiteral("--binary"), QStringLiteral("fixture.qrc"), QStringLiteral("-o"),
                            m_fixtureRcc});
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning() << "rcc failed:" << rcc << process.readAllStandardError();
            return false;
        }
        return QResource::registerResource(m_fixtureRcc);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!drawingNames().isEmpty(), qPrintable(QStringLiteral("no drawings in ") + kDrawingsDir));
        QVERIFY(m_fixtureDir.isValid());
        QVERIFY(registerFixturePictures({
            {QStringLiteral("fixture_only1x.png"), QSize(10, 6), Qt::red},
            {QStringLiteral("fixture_only2x@2x.png"), QSize(20, 12), Qt::green},
            {QStringLiteral("fixture_no3x.png"), QSize(10, 6), Qt::red},
            {QStringLiteral("fixture_no3x@2x.png"), QSize(20, 12), Qt::blue},
        }));
    }

    void cleanupTestCase()
    {
        if (!m_fixtureRcc.isEmpty())
            QResource::unregisterResource(m_fixtureRcc);
    }

    void init() { QPixmapCache::clear(); }

    // Each drawing is compiled in as PNG at 1x, 2x and 3x of its own size, with something drawn on it.
    void everyDrawingIsRenderedAtEachScale_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("expected");
        for (const QString& name : drawingNames()) {
            const QSize size = drawingSize(kDrawingsDir + QLatin1Char('/') + name + QStringLiteral(".svg"));
            for (int scale : {1, 2, 3}) {
                QTest::addRow("%s@%dx", qPrintable(name), scale) << pngPath(name, scale) << size * scale;
            }
        }
    }

    void everyDrawingIsRenderedAtEachScale()
    {
        QFETCH(QString, path);
        QFETCH(QSize, expected);
        QVERIFY2(expected.isValid() && !expected.isEmpty(), "the SVG states no size");
        QVERIFY2(QResource(path).isValid(), qPrintable(path + QStringLiteral(" is not in the resources")));
        QImageReader reader(path, "png");
        QCOMPARE(reader.size(), expected);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QVERIFY2(hasVisiblePixel(image), "the picture is blank");
    }

    void noDrawingShipsAsSvg()
    {
        const QStringList svgs = QDir(QStringLiteral(":/images")).entryList({QStringLiteral("*.svg")});
        QVERIFY2(svgs.isEmpty(), qPrintable(svgs.join(QLatin1Char(' '))));
    }

    // Whatever the ratio, the pixmap is the scale that covers it (else the largest) and keeps the drawing's
    // logical size.
    void pixmapKeepsTheLogicalSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("scale");
        const struct
        {
            qreal ratio;
            int scale;
        } cases[] = {{0.5, 1}, {1, 1}, {1.25, 2}, {2, 2}, {2.5, 3}, {3, 3}, {4, 3}};
        // icon_a's view box differs from its size; home_top is not square.
        for (const char* name : {"icon_a", "home_top"}) {
            for (const auto& c : cases)
                QTest::addRow("%s at %.2f", name, c.ratio) << QString::fromLatin1(name) << c.ratio << c.scale;
        }
    }

    void pixmapKeepsTheLogicalSize()
    {
        QFETCH(QString, name);
        QFETCH(qreal, ratio);
        QFETCH(int, scale);
        const QSize logical = drawingSize(kDrawingsDir + QLatin1Char('/') + name + QStringLiteral(".svg"));
        QVERIFY(!logical.isEmpty());
        const QPixmap pixmap = imageNamed(name, ratio);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
        QCOMPARE(pixmap.size(), logical * scale);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(logical));
    }

    void followsTheApplicationRatio()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        const QSize logical = drawingSize(kDrawingsDir + QStringLiteral("/login_logo.svg"));
        const QPixmap pixmap = imageNamed(QStringLiteral("login_logo"));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        QCOMPARE(pixmap.size(), logical * 2);

        // An icon drawn at the logical size uses the sharp pixels.
        const QPixmap fromIcon = iconNamed(QStringLiteral("login_logo")).pixmap(logical);
        QCOMPARE(fromIcon.deviceIndependentSize(), QSizeF(logical));
        QCOMPARE(fromIcon.size(), logical * 2);
    }

    // Pictures lacking some scales: the next larger one is taken, else the largest smaller one, and the
    // pixmap still has the picture's logical size.
    void missingScalesFallBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QSize>("logical");
        QTest::newRow("1x only, at 1") << "fixture_only1x" << 1.0 << 1 << QColor(Qt::red) << QSize(10, 6);
        QTest::newRow("1x only, at 3") << "fixture_only1x" << 3.0 << 1 << QColor(Qt::red) << QSize(10, 6);
        QTest::newRow("2x only, at 1") << "fixture_only2x" << 1.0 << 2 << QColor(Qt::green) << QSize(10, 6);
        QTest::newRow("1x and 2x, at 1") << "fixture_no3x" << 1.0 << 1 << QColor(Qt::red) << QSize(10, 6);
        QTest::newRow("1x and 2x, at 2.5") << "fixture_no3x" << 2.5 << 2 << QColor(Qt::blue) << QSize(10, 6);
        QTest::newRow("1x and 2x, at 3") << "fixture_no3x" << 3.0 << 2 << QColor(Qt::blue) << QSize(10, 6);
    }

    void missingScalesFallBack()
    {
        QFETCH(QString, name);
        QFETCH(qreal, ratio);
        QFETCH(int, scale);
        QFETCH(QColor, colour);
        QFETCH(QSize, logical);
        const QPixmap pixmap = imageNamed(name, ratio);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(logical));
        QCOMPARE(pixmap.toImage().pixelColor(0, 0), colour);
    }

    // The loader's own PNG decoding gives the same pixels, transparency included, as Qt's PNG reader.
    void decodesLikeQtsReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("scale");
        for (const QString& name : drawingNames()) {
            for (int scale : {1, 2, 3})
                QTest::addRow("%s@%dx", qPrintable(name), scale) << name << scale;
        }
    }

    void decodesLikeQtsReader()
    {
        QFETCH(QString, name);
        QFETCH(int, scale);
        const QImage expected(pngPath(name, scale), "png");
        QVERIFY(!expected.isNull());
        const QPixmap pixmap = imageNamed(name, scale);
        QCOMPARE(pixmap.devicePixelRatio(), qreal(scale));
        QCOMPARE(comparable(pixmap.toImage()), comparable(expected));
    }

    void repeatedCallsShareOnePixmap()
    {
        const QPixmap first = imageNamed(QStringLiteral("home_top"));
        QVERIFY(!first.isNull());
        QCOMPARE(imageNamed(QStringLiteral("home_top")).cacheKey(), first.cacheKey());
        // A ratio that picks the same scale shares it too; another scale is another pixmap.
        QCOMPARE(imageNamed(QStringLiteral("home_top"), 1.5).cacheKey(), first.cacheKey());
        QVERIFY(imageNamed(QStringLiteral("home_top"), 3).cacheKey() != first.cacheKey());
        // Once the cache is emptied the picture is read anew.
        QPixmapCache::clear();
        QVERIFY(imageNamed(QStringLiteral("home_top")).cacheKey() != first.cacheKey());
    }

    // Pictures decoded ahead on a worker are the same pictures, at the same scale, in whatever order the
    // screen then asks for them; unknown names among them come to nothing.
    void prefetchedPicturesAreTheSame_data()
    {
        QTest::addColumn<QStringList>("prefetched");
        QTest::addColumn<QStringList>("asked");
        const QStringList tiles{QStringLiteral("home_top"), QStringLiteral("icon_a"),
                                QStringLiteral("icon_b"), QStringLiteral("icon_c"), QStringLiteral("icon_j")};
        QStringList reversed = tiles;
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("in the order prefetched") << tiles << tiles;
        QTest::newRow("in the opposite order") << tiles << reversed;
        QTest::newRow("some never asked") << tiles << tiles.mid(0, 2);
        QTest::newRow("with unknown names")
            << QStringList{QStringLiteral("no_such_picture"), QStringLiteral("icon_a"), QString()}
            << QStringList{QStringLiteral("no_such_picture"), QStringLiteral("icon_a")};
        QTest::newRow("twice the same") << QStringList{QStringLiteral("left"), QStringLiteral("left")}
                                        << QStringList{QStringLiteral("left")};
    }

    void prefetchedPicturesAreTheSame()
    {
        QFETCH(QStringList, prefetched);
        QFETCH(QStringList, asked);
        prefetchImages(prefetched);
        prefetchImages(prefetched); // already on their way: nothing more
        for (const QString& name : asked) {
            const QPixmap pixmap = imageNamed(name);
            const QImage expected(pngPath(name, 2), "png");
            if (expected.isNull()) {
                QVERIFY2(pixmap.isNull(), qPrintable(name));
                continue;
            }
            QCOMPARE(pixmap.devicePixelRatio(), 2.0);
            QCOMPARE(comparable(pixmap.toImage()), comparable(expected));
        }
    }

    void unknownNamesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("no such picture") << QStringLiteral("no_such_picture");
        QTest::newRow("file name with suffix") << QStringLiteral("left.png");
        QTest::newRow("drawing source") << QStringLiteral("left.svg");
    }

    void unknownNamesGiveNothing()
    {
        QFETCH(QString, name);
        QVERIFY(imageNamed(name).isNull());
        QVERIFY(imageNamed(name, 3).isNull());
        QVERIFY(iconNamed(name).isNull());
    }
};

QTEST_MAIN(TestImages)
#include "tst_images.moc"
