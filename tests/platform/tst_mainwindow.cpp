#include "platform/MainWindow.h"

#include <QtTest>

#include <memory>

// Work put off until the window's first frame: never before the window is drawn, at once (on the next
// turn) after that, and never for a context that is gone.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void workWaitsForTheFirstFrame()
    {
        MainWindow window;
        QStringList ran;
        auto gone = std::make_unique<QObject>();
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
        QTRY_COMPARE(ran, (QStringList{"first", "second"}));
        QVERIFY(window.hasDrawnFirstFrame());

        window.afterFirstFrame(&window, [&ran] { ran << "late"; });
        QCOMPARE(ran.size(), 2);
        QTRY_COMPARE(ran.size(), 3);
        QCOMPARE(ran.last(), QStringLiteral("late"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
