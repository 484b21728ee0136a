#include "Common/views/SuperViewController.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WindowKeys.h"

#include <QGuiApplication>
#include <QtTest>

// What a held key leaves behind when the app loses activation, on a real window system (this program runs
// on a virtual X server with Qt's xcb platform, where hiding the only window takes the app's activation).
class TestHeldKeysXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    // The key's release went to another program: back in the app, its next press is a fresh one and acts.
    void aKeyDownWhenTheAppLostActivationActsAfresh()
    {
        ScreenTest t;
        auto* screen = new SuperViewController;
        t.push(screen);
        t.push(new SuperViewController);
        t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window()));
        WindowKeys::press(t.window()->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(t.nav()->topViewController(), screen);

        t.window()->hide();
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive,
                                 TestWaits::kLimitMs);
        t.window()->show();
        t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window()));
        WindowKeys::press(t.window()->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(t.nav()->topViewController(), t.root());
    }
};

QTEST_MAIN(TestHeldKeysXcb)
#include "tst_heldkeys_xcb.moc"
