/*
 * Builds the launch window by hand, with a ViewController as root of a NavigationController in a
 * MainWindow, and checks the window's size, that the root is on top with its view loaded, and
 * where it sits, then saves a picture.
 */
#include "MainWindow.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "Screenshot.h"
#include "ViewController.h"

#include <QtTest>

// The window the app opens with: the launch root on the one navigation stack.
class TestLaunchRoot : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheLaunchRoot()
    {
        MainWindow window;
        auto* root = new ViewController;
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(320, 568));
        QCOMPARE(nav->topViewController(), root);
        QVERIFY(root->isViewLoaded());
        // The root starts 64 below the window's top and takes the rest of its 568 height: 568 - 64
        // = 504.
        QCOMPARE(root->geometry(), QRect(0, 64, 320, 504));
        QVERIFY(!saveScreenshot(&window, "app_launch_root").isEmpty());
    }
};

QTEST_MAIN(TestLaunchRoot)
#include "tst_launchroot.moc"
