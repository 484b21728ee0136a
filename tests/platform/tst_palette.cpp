#include "platform/Palette.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

// The app's colours are named once: sheets refer to them by name, labels take them through their palette.
class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void sheetsNameTheirColours_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("one colour") << "color: @text;"
                                    << "color: rgb(51, 51, 51);";
        QTest::newRow("two colours") << "QPushButton { background: @ink; border: 1px solid @separator; }"
                                     << "QPushButton { background: rgb(32, 35, 39); border: 1px solid "
                                        "rgb(216, 216, 216); }";
        QTest::newRow("translucent") << "background: @dimmed;"
                                     << "background: rgba(0, 0, 0, 153);";
        QTest::newRow("an unknown name stays") << "color: @nothing;"
                                               << "color: @nothing;";
        QTest::newRow("no names") << "border: none;"
                                  << "border: none;";
    }

    void sheetsNameTheirColours()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, expanded);
        QCOMPARE(Palette::sheet(sheet), expanded);
    }

    // A label coloured through its palette looks exactly like one coloured by its own sheet, without the
    // style pass, also under a sheet its holder carries for other widgets.
    void paletteColourDrawsAsTheSheetDid_data()
    {
        QTest::addColumn<QString>("holderSheet");
        QTest::newRow("no sheet above") << QString();
        QTest::newRow("a holder's sheet for its buttons") << "QPushButton { border: none; }";
    }

    void paletteColourDrawsAsTheSheetDid()
    {
        QFETCH(QString, holderSheet);
        QWidget window;
        window.resize(200, 40);
        window.setStyleSheet(holderSheet);
        auto* bySheet = new QLabel(QStringLiteral("维修 123"), &window);
        bySheet->setGeometry(0, 0, 100, 40);
        bySheet->setStyleSheet(Palette::sheet(QStringLiteral("color: @orange; background: transparent;")));
        auto* byPalette = new QLabel(QStringLiteral("维修 123"), &window);
        byPalette->setGeometry(100, 0, 100, 40);
        Palette::setTextColor(byPalette, Palette::kOrange);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // As the window shows them, side by side.
        const QImage shown = window.grab().toImage();
        const QImage sheetImage = shown.copy(0, 0, 100, 40);
        QCOMPARE(shown.copy(100, 0, 100, 40), sheetImage);
        // Both drew the text in the colour (not two blank pictures).
        bool drewText = false;
        for (int y = 0; y < sheetImage.height() && !drewText; ++y) {
            for (int x = 0; x < sheetImage.width() && !drewText; ++x)
                drewText = sheetImage.pixelColor(x, y) == Palette::kOrange;
        }
        QVERIFY(drewText);
    }

    // No source spells a colour for a sheet or rich text itself; it names one of the palette's.
    void noSourceSpellsASheetColour()
    {
        const QString root = QStringLiteral(QT_TESTCASE_SOURCEDIR "/..");
        static const QRegularExpression literal(
            QStringLiteral("rgba?\\(\\s*\\d|#[0-9a-fA-F]{6}\\b|\"#[0-9a-fA-F]{3}\\b"));
        QStringList found;
        int scanned = 0;
        for (const char* folder : {"platform", "Common", "app", "service", "office"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (QFileInfo(path).baseName() == QLatin1String("Palette"))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++scanned;
                const QString text = QString::fromUtf8(file.readAll());
                for (const QRegularExpressionMatch& m : literal.globalMatch(text))
                    found << QStringLiteral("%1: %2").arg(QDir(root).relativeFilePath(path), m.captured(0));
            }
        }
        QVERIFY2(scanned > 100, "the sources were not found");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
