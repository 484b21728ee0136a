/*
 * Tests the navigation stack: the order of appear and disappear hooks on push and pop, which
 * screens popToRoot and popTo remove and destroy, firstOfClass searching from either end, bar
 * views that follow the top screen, and focus returning to the control that opened a screen, panel
 * or alert. The helper screens append their hooks to a QStringList owned by each test, so a test
 * can compare exact hook sequences. Popped screens are checked through QPointer guards after
 * posted DeferredDelete events are run. ButtonScreen and ChoiceScreen give the keyboard tests
 * their Tab stops and a list whose rows arrive late.
 */
#include "platform/Alert.h"
#include "platform/DatePanel.h"
#include "platform/FocusRing.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TabWalk.h"
#include "tests/support/WindowKeys.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {
// Records the hooks it receives, in order, into a shared log.
class LoggingScreen : public Screen
{
    Q_OBJECT
public:
    // The log belongs to the test and must outlive the screen. The title is the name, so bar title
    // checks can compare against it.
    LoggingScreen(const QString& name, QStringList* log) : m_name(name), m_log(log) { setTitle(name); }
    // Counts viewDidLoad calls; a pushed screen is expected to load exactly once.
    int loads = 0;

protected:
    // Loading is counted but not logged, so the logged sequences hold only the four appearance
    // hooks.
    void viewDidLoad() override { ++loads; }
    // Each hook appends "name:hook", for example "root:willAppear"; the animated flag is ignored.
    void viewWillAppear(bool) override { *m_log << m_name + ":willAppear"; }
    void viewDidAppear(bool) override { *m_log << m_name + ":didAppear"; }
    void viewWillDisappear(bool) override { *m_log << m_name + ":willDisappear"; }
    void viewDidDisappear(bool) override { *m_log << m_name + ":didDisappear"; }

private:
    QString m_name;
    QStringList* m_log;
};

// Same behaviour as LoggingScreen but a distinct class, so firstOfClass<OtherScreen> can tell
// these screens apart from the plain ones pushed between them.
class OtherScreen : public LoggingScreen
{
    Q_OBJECT
public:
    using LoggingScreen::LoggingScreen;
};

// A screen that tells how many connections its destroyed() signal has.
class CountingScreen : public Screen
{
    Q_OBJECT
public:
    // receivers() is protected in QObject; this exposes the count for destroyed(QObject*) so a
    // test can check that pushes and pops leave no connections behind on the covered screen.
    int destroyedReceivers() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

// A screen with a row of buttons, each a Tab stop that Return presses; what a button does is the test's.
class ButtonScreen : public Screen
{
    Q_OBJECT
public:
    // Buttons stack downward 50 px apart: button i sits at y = 20 + 50·i, so the second starts at
    // y = 70. Tab focus only means a mouse click would not take the focus, but Tab does.
    explicit ButtonScreen(const QStringList& titles)
    {
        for (int i = 0; i < titles.size(); ++i) {
            auto* button = new QPushButton(titles.at(i), this);
            button->setFocusPolicy(Qt::TabFocus);
            button->setGeometry(20, 20 + 50 * i, 120, 40);
            // Kept in title order so a test can pick a button by index; the screen owns them as
            // their parent.
            buttons << button;
        }
    }
    QList<QPushButton*> buttons;
};

// A list of choices that are still coming: its rows arrive when the test says (as a reply would), and a
// chosen row is handed back before the screen pops itself.
class ChoiceScreen : public Screen, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    // The table starts with no rows, because choices is empty until arrive() is called.
    ChoiceScreen()
    {
        table = new TableView(QRect(0, 0, 320, 400), TableView::Style::Plain, this);
        // The identifier registered here is the one cellForRowAtIndexPath dequeues.
        table->registerCellFactory(QStringLiteral("choice"),
                                   [] { return new TableViewCell(TableViewCell::Style::Default, "choice"); });
        table->setDataSource(this);
        table->setDelegate(this);
    }
    // Replaces the rows, then reloads and lays out at once, so cells exist before the test checks
    // where the focus went.
    void arrive(const QStringList& rows)
    {
        choices = rows;
        table->reloadData();
        table->layoutIfNeeded();
    }
    // The section argument is ignored, so the list is read as one section of all the choices.
    int numberOfRowsInSection(TableView*, int) override { return int(choices.size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* view, const IndexPath& path) override
    {
        TableViewCell* cell = view->dequeueReusableCellWithIdentifier(QStringLiteral("choice"));
        cell->textLabel()->setText(choices.at(path.row));
        return cell;
    }
    // The choice is stored before pop(), so the test can still read it through its guard if the
    // screen survives.
    void didSelectRowAtIndexPath(TableView*, const IndexPath& path) override
    {
        chosen = choices.at(path.row);
        navigationController()->pop();
    }
    TableView* table;
    QStringList choices;
    QString chosen;
};
} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    // Clearing the log after show() drops the root's first appearance, leaving only the hooks
    // caused by the push.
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
        // The outgoing screen's will-hook comes first, then the incoming one's, and the did-hooks
        // follow in the same order.
        QCOMPARE(log, QStringList({"root:willDisappear", "second:willAppear", "root:didDisappear",
                                   "second:didAppear"}));
        QCOMPARE(second->loads, 1);
        QCOMPARE(nav->topViewController(), second);
        QCOMPARE(nav->navigationBar()->titleText(), QString("second"));
        QVERIFY(second->isVisible());
        QVERIFY(!root->isVisible());
        saveScreenshot(&window, "platform_navigation_pushed");

        log.clear();
        // The guard turns null once the popped screen is destroyed.
        QPointer<Screen> guard(second);
        QCOMPARE(nav->pop(), second);
        // The uncovered screen hears it comes back into view.
        QCOMPARE(log, QStringList({"second:willDisappear", "root:willAppear", "second:didDisappear",
                                   "root:didAppear"}));
        QCOMPARE(nav->count(), 1);
        QCOMPARE(nav->navigationBar()->titleText(), QString("root"));
        // Runs pending deferred deletions, so the guard can show the popped screen is now
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        // Nothing to pop below the root.
        QCOMPARE(nav->pop(), nullptr);
    }

    void popToRootDeletesEveryScreenAbove()
    {
        QStringList log;
        // The controller is not in a window here, yet the expected log shows that the hooks still
        // fire.
        NavigationController nav(new LoggingScreen("root", &log));
        auto* a = new LoggingScreen("a", &log);
        auto* b = new LoggingScreen("b", &log);
        nav.push(a);
        nav.push(b);
        QPointer<Screen> ga(a), gb(b);
        log.clear();
        // Popped screens come back from bottom to top: a before b.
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
        // Returns the screens above a, in stack order, and leaves a on top.
        QCOMPARE(nav.popTo(a), QList<Screen*>({b, c}));
        QCOMPARE(nav.topViewController(), a);
        QVERIFY(nav.contains(a));
        QVERIFY(!nav.contains(b));
        // A screen that is not on the stack pops nothing.
        LoggingScreen stranger("x", &log);
        // Stack count stays 2: the root and a.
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

    // With n others, the stack is root, plain0, other0, plain1, other1 and so on, so n = 2 gives
    // five screens. firstOfClass searches from the bottom by default and from the top when passed
    // false.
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
        // A bare 40×44 widget serves as the root's left bar view.
        auto* rootButton = new QWidget;
        rootButton->resize(40, 44);
        root->navigationItem()->setLeftBarButton(rootButton);
        window.show();
        QCOMPARE(nav->navigationBar()->leftView(), rootButton);
        QVERIFY(rootButton->isVisible());

        auto* second = new LoggingScreen("second", &log);
        nav->push(second);
        // The second screen sets no left view, so the bar shows none and the root's widget is
        // hidden, not carried over.
        QCOMPARE(nav->navigationBar()->leftView(), nullptr);
        QVERIFY(!rootButton->isVisible());
        nav->pop();
        QCOMPARE(nav->navigationBar()->leftView(), rootButton);
        QVERIFY(rootButton->isVisible());

        // A title set while on top shows at once.
        root->setTitle("renamed");
        QCOMPARE(nav->navigationBar()->titleText(), QString("renamed"));
    }

    // The stack keeps the control that opened a screen on the screen's own entry: a thousand pushes and pops
    // over one screen leave it with the connections it had, and the popped screens are gone.
    void pushesAndPopsLeaveTheCoveredScreenAsItWas()
    {
        MainWindow window;
        auto* root = new CountingScreen;
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        // The opener holds the focus before each push; after each pop the loop checks the focus is
        // back on it.
        auto* opener = new QPushButton(QStringLiteral("打开"), root);
        opener->setFocusPolicy(Qt::TabFocus);
        opener->setGeometry(20, 20, 120, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Taken after the window is shown, so any connections made while showing are part of the
        // baseline.
        const int before = root->destroyedReceivers();
        QList<QPointer<Screen>> popped;
        for (int i = 0; i < 1000; ++i) {
            opener->setFocus(Qt::OtherFocusReason);
            auto* screen = new Screen;
            // Pushes and pops without animation, so the loop can check pop's result and the focus
            // at once.
            nav->push(screen, false);
            // Every 100th screen is guarded, ten in all, to check afterwards that popped screens
            // are destroyed.
            if (i % 100 == 0)
                popped << screen;
            QCOMPARE(nav->pop(false), screen);
            QCOMPARE(QApplication::focusWidget(), opener);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An equal count means no push or pop left a connection on the root's destroyed() signal.
        QCOMPARE(root->destroyedReceivers(), before);
        for (const QPointer<Screen>& screen : std::as_const(popped))
            QVERIFY(screen.isNull());
    }

    void theFocusGoesBackToTheOpener_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("back by Escape") << "back";
        QTest::newRow("back by the bar's button") << "bar";
        QTest::newRow("a choice screen") << "choice";
        QTest::newRow("a form sent under the busy overlay") << "sent";
        QTest::newRow("a date panel") << "panel";
        QTest::newRow("an alert") << "alert";
    }

    // Opened from the keyboard, a screen, panel or alert gives the focus back to the control that opened it
    // as it closes, and the ring shows there, drawn whole.
    void theFocusGoesBackToTheOpener()
    {
        QFETCH(QString, what);
        // With no animation, the date panel shows and hides without the test having to wait.
        DatePanel::setAnimationDuration(0);
        MainWindow window;
        auto* root = new ButtonScreen({QStringLiteral("第一"), QStringLiteral("打开")});
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keys go to the window handle, so they take the normal route to the focused widget.
        QWindow* keys = window.windowHandle();
        QPushButton* opener = root->buttons.at(1);
        QPointer<ChoiceScreen> choices;
        DatePanel* panel = nullptr;
        // The opener's click opens what the row names; "back", "bar" and "sent" share the final
        // branch, a one-button screen with a back button in the bar.
        connect(opener, &QPushButton::clicked, root, [&] {
            if (what == QStringLiteral("panel")) {
                panel = new DatePanel(DatePanel::Mode::Date, root);
                panel->showPanel();
            } else if (what == QStringLiteral("alert")) {
                Alert::showAlert(QStringLiteral("提示"), QStringLiteral("确定删除吗？"),
                                 QStringLiteral("取消"), {QStringLiteral("删除")});
            } else if (what == QStringLiteral("choice")) {
                choices = new ChoiceScreen;
                nav->push(choices);
            } else {
                auto* screen = new ButtonScreen({QStringLiteral("提交")});
                // Parentless until setLeftBarButton places it in the bar.
                auto* back = new QPushButton(QStringLiteral("‹"));
                back->setFocusPolicy(Qt::TabFocus);
                connect(back, &QPushButton::clicked, nav, [nav] { nav->pop(); });
                screen->navigationItem()->setLeftBarButton(back);
                connect(screen->buttons.first(), &QPushButton::clicked, screen, [nav] {
                    // As a form sends: the blocking overlay, the reply, the message, back to the list.
                    ProgressHud::showBlocking(QStringLiteral("提交中..."));
                    // Queued, so the pop and success message come on a later turn of the event
                    // loop, after the blocking overlay is up.
                    QMetaObject::invokeMethod(
                        nav,
                        [nav] {
                            nav->pop();
                            ProgressHud::showSuccess(QStringLiteral("提交成功"));
                        },
                        Qt::QueuedConnection);
                });
                nav->push(screen);
            }
        });
        // Focus starts on the first button and Tab moves it to the opener, so the opener is
        // reached from the keyboard.
        root->buttons.at(0)->setFocus(Qt::OtherFocusReason);
        WindowKeys::click(keys, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), opener);
        // Return presses the focused opener and runs the handler above.
        WindowKeys::click(keys, Qt::Key_Return);
        if (what == QStringLiteral("back")) {
            WindowKeys::click(keys, Qt::Key_Escape);
        } else if (what == QStringLiteral("bar")) {
            // Opened by a key, the screen has the focus on its first control; Shift+Tab goes to the bar.
            QCOMPARE(TabWalk::nameOf(QApplication::focusWidget()), QStringLiteral("QPushButton \"提交\""));
            WindowKeys::click(keys, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), nav->navigationBar()->leftView());
            WindowKeys::click(keys, Qt::Key_Return);
        } else if (what == QStringLiteral("sent")) {
            QCOMPARE(TabWalk::nameOf(QApplication::focusWidget()), QStringLiteral("QPushButton \"提交\""));
            WindowKeys::click(keys, Qt::Key_Return);
            // Waits for the queued pop to bring the stack back to the root alone.
            QTRY_COMPARE(nav->count(), 1);
            // Clears the success message so it does not linger into later rows.
            ProgressHud::dismiss();
        } else if (what == QStringLiteral("choice")) {
            QVERIFY(choices);
            // The rows come after the screen: the list takes the focus then, on its first row.
            choices->arrive({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
            QCOMPARE(QApplication::focusWidget(), choices->table);
            QCOMPARE(choices->table->focusedRow(), (IndexPath{0, 0}));
            // Down moves from row 0 to row 1 ("乙"); Return selects it, which pops the choice
            // screen.
            WindowKeys::click(keys, Qt::Key_Down);
            WindowKeys::click(keys, Qt::Key_Return);
            QCOMPARE(nav->count(), 1);
        } else if (what == QStringLiteral("panel")) {
            QVERIFY(panel && panel->isShown());
            QVERIFY(panel->isAncestorOf(QApplication::focusWidget()));
            WindowKeys::click(keys, Qt::Key_Escape);
            QVERIFY(!panel->isShown());
        } else {
            QVERIFY(Alert::current());
            WindowKeys::click(keys, Qt::Key_Escape);
            QTRY_VERIFY(!Alert::current());
        }
        QCOMPARE(nav->topViewController(), root);
        QVERIFY2(QApplication::focusWidget() == opener,
                 qPrintable(TabWalk::nameOf(QApplication::focusWidget())));
        // An empty result means the focus ring is drawn whole around the opener.
        QCOMPARE(TabWalk::ringFault(&window, opener), QString());
        if (what == QStringLiteral("choice")) {
            // The choice screen may already be destroyed, so the chosen row is only checked while
            // it lives.
            QVERIFY(choices.isNull() || choices->chosen == QStringLiteral("乙"));
        }
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
