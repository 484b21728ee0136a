/*
 * Shows a main window with a navigation controller around one titled screen, then checks the bar's
 * title label. The label must carry the screen's title in 17-pixel bold, in the family named by
 * MainScreen::fontFamily. The test then lays the title out and checks that the family actually
 * drawing each glyph is that same one. A screenshot of the result is saved.
 */
#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "tests/support/Screenshot.h"

#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

// The bar's title draws in the window's one font family, Latin letters and digits included.
class TestNavigationBar : public QObject
{
    Q_OBJECT

private slots:
    void theTitleDrawsInTheWindowsFamily()
    {
        MainWindow window;
        auto* screen = new Screen;
        screen->setTitle(QStringLiteral("Kestrune 登录 2026"));
        auto* nav = new NavigationController(screen);
        window.setRootViewController(nav);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* title = nav->navigationBar()->findChild<QLabel*>();
        QVERIFY(title);
        QCOMPARE(title->text(), screen->title());
        const QFont font = title->font();
        QCOMPARE(font.pixelSize(), 17);
        QVERIFY(font.bold());
        // QFontInfo reports the family that was resolved, not the one requested, so a family
        // missing from the system fails here rather than passing silently.
        QCOMPARE(QFontInfo(font).family(), QString::fromLatin1(MainScreen::fontFamily));

        // Every glyph of the title comes from that family: nothing falls back to another one.
        QTextLayout layout(title->text(), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // glyphRuns splits the line by the raw font used, so a character drawn from a fallback
        // family shows up as a run with another family name.
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun& run : runs)
            QCOMPARE(run.rawFont().familyName(), QString::fromLatin1(MainScreen::fontFamily));
        saveScreenshot(&window, "platform_navigationbar_title");
    }
};

QTEST_MAIN(TestNavigationBar)
#include "tst_navigationbar.moc"
