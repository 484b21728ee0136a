#include "platform/MainWindow.h"

#include <QtTest>

#include <memory>

// Work put off until the window's first frame: never before the window is drawn, at once (on the next
// turn) after that, and never for a context that is gone. The first frame is announced once, ahead of that
// work.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void workWaitsForTheFirstFrame()
    {
        MainWindow window;
        QStringList ran;
        auto gone = std::make_unique<QObject>();
        connect(&window, &MainWindow::firstFrameDrawn, this, [&ran] { ran << "frame"; });
        window.afterFirstFrame(&window, [&ran] { ran << "first"; });
        window.afterFirstFrame(gone.get(), [&ran] { ran << "gone"; });
        window.afterFirstFrame(&window, [&ran] { ran << "second"; });
        gone.reset();
        QCoreApplication::processEvents();
        QVERIFY(ran.isEmpty());
        QVERIFY(!window.hasDrawnFirstFrame());

        window.show();
        QVERIFY(ran.isEmpty()); // not inside show()
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(ran, (QStringList{"frame", "first", "second"}));
        QVERIFY(window.hasDrawnFirstFrame());

        window.afterFirstFrame(&window, [&ran] { ran << "late"; });
        QCOMPARE(ran.size(), 3);
        QTRY_COMPARE(ran.size(), 4);
        QCOMPARE(ran.last(), QStringLiteral("late"));
        window.update();
        QCoreApplication::processEvents();
        QCOMPARE(ran.count(QStringLiteral("frame")), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
