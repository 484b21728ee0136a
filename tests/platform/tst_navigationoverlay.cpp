#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"

#include <QtTest>

namespace {
// Logs its hooks; optionally pushes another screen while its view loads.
class HookScreen : public Screen
{
public:
    explicit HookScreen(QString name, QStringList* log, std::function<Screen*()> pushOnLoad = {})
        : m_name(std::move(name)), m_log(log), m_pushOnLoad(std::move(pushOnLoad))
    {
    }

protected:
    void viewDidLoad() override
    {
        *m_log << m_name + " load";
        if (m_pushOnLoad)
            navigationController()->push(m_pushOnLoad(), false);
    }
    void viewWillAppear(bool) override { *m_log << m_name + " willAppear"; }
    void viewDidAppear(bool) override { *m_log << m_name + " didAppear"; }
    void viewWillDisappear(bool) override { *m_log << m_name + " willDisappear"; }

private:
    QString m_name;
    QStringList* m_log;
    std::function<Screen*()> m_pushOnLoad;
};

// The index of a child among its siblings, bottom first.
int zIndex(QWidget* w)
{
    const QObjectList siblings = w->parentWidget()->children();
    int index = 0;
    for (QObject* o : siblings) {
        if (o == w)
            return index;
        if (o->isWidgetType())
            ++index;
    }
    return -1;
}
} // namespace

// Two things the start-up relies on: a screen that pushes another while it loads (the launch root), and a
// view laid over the whole stack (the guide) that stays over every screen pushed or uncovered later.
class TestNavigationOverlay : public QObject
{
    Q_OBJECT

private slots:
    void aScreenPushedWhileTheRootLoadsGoesAboveIt()
    {
        QStringList log;
        MainWindow window;
        auto* nav = new NavigationController;
        window.setRootViewController(nav);
        auto* home = new HookScreen("home", &log);
        auto* root = new HookScreen("root", &log, [home] { return home; });
        nav->push(root, false);
        QCOMPARE(nav->viewControllers(), (QList<Screen*>{root, home}));
        QCOMPARE(nav->topViewController(), home);
        QVERIFY(!root->isVisibleTo(nav));
        // The root never appeared: it hears no appear or disappear hooks.
        QCOMPARE(log, (QStringList{"root load", "home load", "home willAppear", "home didAppear"}));

        log.clear();
        nav->popToRoot(false);
        QCOMPARE(nav->topViewController(), root);
        QCOMPARE(log, (QStringList{"home willDisappear", "root willAppear", "root didAppear"}));
    }

    void aNestedPushAboveAShownScreenTellsThatScreen()
    {
        QStringList log;
        MainWindow window;
        auto* below = new HookScreen("below", &log);
        auto* nav = new NavigationController(below);
        window.setRootViewController(nav);
        log.clear();
        auto* inner = new HookScreen("inner", &log);
        nav->push(new HookScreen("outer", &log, [inner] { return inner; }), false);
        QCOMPARE(nav->count(), 3);
        QCOMPARE(nav->topViewController(), inner);
        QCOMPARE(log, (QStringList{"outer load", "inner load", "below willDisappear", "inner willAppear",
                                   "inner didAppear"}));
    }

    void aViewLaidOverTheStackStaysOnTop()
    {
        QStringList log;
        MainWindow window;
        auto* root = new HookScreen("root", &log);
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* overlay = new QWidget(nav);
        overlay->setGeometry(0, 0, 320, 568);
        overlay->show();
        overlay->raise();

        auto* a = new HookScreen("a", &log);
        nav->push(a, false);
        auto* b = new HookScreen("b", &log);
        nav->push(b, false);
        QVERIFY(zIndex(overlay) > zIndex(b));
        QVERIFY(zIndex(overlay) > zIndex(nav->navigationBar()));
        QVERIFY(zIndex(nav->navigationBar()) > zIndex(b));
        nav->pop(false);
        QVERIFY(zIndex(overlay) > zIndex(a));
        QVERIFY(zIndex(nav->navigationBar()) > zIndex(a));
        nav->setNavigationBarHidden(true);
        nav->setNavigationBarHidden(false);
        QVERIFY(zIndex(overlay) > zIndex(nav->navigationBar()));
        // What the user touches at the middle of the window is the overlay.
        QCOMPARE(window.childAt(160, 300), overlay);
        QCOMPARE(window.childAt(160, 30), overlay);
    }
};

QTEST_MAIN(TestNavigationOverlay)
#include "tst_navigationoverlay.moc"
