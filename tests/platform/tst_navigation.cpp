#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "tests/support/Screenshot.h"

#include <QPointer>
#include <QtTest>

namespace {
// Records the hooks it receives, in order, into a shared log.
class LoggingScreen : public Screen
{
    Q_OBJECT
public:
    LoggingScreen(const QString& name, QStringList* log) : m_name(name), m_log(log) { setTitle(name); }
    int loads = 0;

protected:
    void viewDidLoad() override { ++loads; }
    void viewWillAppear(bool) override { *m_log << m_name + ":willAppear"; }
    void viewDidAppear(bool) override { *m_log << m_name + ":didAppear"; }
    void viewWillDisappear(bool) override { *m_log << m_name + ":willDisappear"; }
    void viewDidDisappear(bool) override { *m_log << m_name + ":didDisappear"; }

private:
    QString m_name;
    QStringList* m_log;
};

class OtherScreen : public LoggingScreen
{
    Q_OBJECT
public:
    using LoggingScreen::LoggingScreen;
};
} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void pushAndPopCallHooksInOrder()
    {
        QStringList log;
        MainWindow window;
        auto* root = new LoggingScreen("root", &log);
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.show();
        log.clear();

        auto* second = new LoggingScreen("second", &log);
        nav->push(second);
        QCOMPARE(log, QStringList({"root:willDisappear", "second:willAppear", "root:didDisappear",
                                   "second:didAppear"}));
        QCOMPARE(second->loads, 1);
        QCOMPARE(nav->topViewController(), second);
        QCOMPARE(nav->navigationBar()->titleText(), QString("second"));
        QVERIFY(second->isVisible());
        QVERIFY(!root->isVisible());
        saveScreenshot(&window, "platform_navigation_pushed");

        log.clear();
        QPointer<Screen> guard(second);
        QCOMPARE(nav->pop(), second);
        // The uncovered screen hears it comes back into view.
        QCOMPARE(log, QStringList({"second:willDisappear", "root:willAppear", "second:didDisappear",
                                   "root:didAppear"}));
        QCOMPARE(nav->count(), 1);
        QCOMPARE(nav->navigationBar()->titleText(), QString("root"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        // Nothing to pop below the root.
        QCOMPARE(nav->pop(), nullptr);
    }

    void popToRootDeletesEveryScreenAbove()
    {
        QStringList log;
        NavigationController nav(new LoggingScreen("root", &log));
        auto* a = new LoggingScreen("a", &log);
        auto* b = new LoggingScreen("b", &log);
        nav.push(a);
        nav.push(b);
        QPointer<Screen> ga(a), gb(b);
        log.clear();
        const QList<Screen*> popped = nav.popToRoot();
        QCOMPARE(popped, QList<Screen*>({a, b}));
        // Only the top screen leaves view; the middle one was never shown.
        QCOMPARE(log,
                 QStringList({"b:willDisappear", "root:willAppear", "b:didDisappear", "root:didAppear"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ga.isNull());
        QVERIFY(gb.isNull());
    }

    void popToScreenAndContains()
    {
        QStringList log;
        NavigationController nav(new LoggingScreen("root", &log));
        auto* a = new LoggingScreen("a", &log);
        auto* b = new LoggingScreen("b", &log);
        auto* c = new LoggingScreen("c", &log);
        nav.push(a);
        nav.push(b);
        nav.push(c);
        QCOMPARE(nav.popTo(a), QList<Screen*>({b, c}));
        QCOMPARE(nav.topViewController(), a);
        QVERIFY(nav.contains(a));
        QVERIFY(!nav.contains(b));
        // A screen that is not on the stack pops nothing.
        LoggingScreen stranger("x", &log);
        QVERIFY(nav.popTo(&stranger).isEmpty());
        QCOMPARE(nav.count(), 2);
    }

    void firstOfClass_data()
    {
        QTest::addColumn<int>("others");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }

    void firstOfClass()
    {
        QFETCH(int, others);
        QStringList log;
        NavigationController nav(new LoggingScreen("root", &log));
        QList<OtherScreen*> pushed;
        for (int i = 0; i < others; ++i) {
            nav.push(new LoggingScreen(QString("plain%1").arg(i), &log));
            auto* o = new OtherScreen(QString("other%1").arg(i), &log);
            pushed << o;
            nav.push(o);
        }
        OtherScreen* fromBottom = nav.firstOfClass<OtherScreen>();
        OtherScreen* fromTop = nav.firstOfClass<OtherScreen>(false);
        if (others == 0) {
            QCOMPARE(fromBottom, nullptr);
            QCOMPARE(fromTop, nullptr);
            return;
        }
        QCOMPARE(fromBottom, pushed.first());
        QCOMPARE(fromTop, pushed.last());
        // Popping to the first of a class from the bottom leaves it on top.
        nav.popTo(fromBottom);
        QCOMPARE(nav.topViewController(), pushed.first());
    }

    void barViewsFollowTheTopScreen()
    {
        QStringList log;
        MainWindow window;
        auto* root = new LoggingScreen("root", &log);
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        auto* rootButton = new QWidget;
        rootButton->resize(40, 44);
        root->navigationItem()->setLeftBarButton(rootButton);
        window.show();
        QCOMPARE(nav->navigationBar()->leftView(), rootButton);
        QVERIFY(rootButton->isVisible());

        auto* second = new LoggingScreen("second", &log);
        nav->push(second);
        QCOMPARE(nav->navigationBar()->leftView(), nullptr);
        QVERIFY(!rootButton->isVisible());
        nav->pop();
        QCOMPARE(nav->navigationBar()->leftView(), rootButton);
        QVERIFY(rootButton->isVisible());

        // A title set while on top shows at once.
        root->setTitle("renamed");
        QCOMPARE(nav->navigationBar()->titleText(), QString("renamed"));
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
