/*
 * Drives FunctionManager's login redirect against a ScreenTest navigation stack. goToLoginWithNav,
 * checkReply and checkNeedLoginWithInfo show an error text in ProgressHud and, when a login screen
 * factory is registered, push one login screen unless the top screen already is one. init
 * registers TestLoginScreen, builds a fresh stage and pushes a screen over the root, so each test
 * starts with two screens; cleanup destroys the stage and both shared managers so registrations
 * and server settings do not carry over. One test runs two requests against a FixtureServer to
 * show that two expired replies arriving together still push only one login screen.
 */
#include "Common/FunctionManager.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

// The login redirect of an expired session and the reply check every handler starts with.
namespace {
// Waits here use the same upper limit as the other tests' waits.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Stands in for the app's login screen, which lives outside the common code.
class TestLoginScreen : public Screen
{
    Q_OBJECT
public:
    // Counts constructions; the closed-stack test resets it and expects no new one.
    static inline int created = 0;
    TestLoginScreen()
    {
        ++created;
        setTitle(QStringLiteral("登录"));
        auto* label = new Label(QStringLiteral("登录页"), this);
        label->setGeometry(20, 40, 280, 30);
    }
};

// isLoginScreen must accept this subclass when TestLoginScreen's meta-object is the one
// registered.
class BrandedLoginScreen : public TestLoginScreen
{
    Q_OBJECT
};

// A screen that asks the server for two lists and hands each reply to the shared check.
class TwoListsScreen : public Screen
{
    Q_OBJECT
public:
    TwoListsScreen() { setTitle(QStringLiteral("列表")); }

    void load()
    {
        // Each callback holds a QPointer, so a reply that arrives after the screen is deleted is
        // dropped without touching it.
        NetDataManager::sharedInstance()->fetchADWithCallBack(
            [self = QPointer(this)](const QJsonObject& reply) {
                if (self)
                    self->listBack(reply);
            });
        NetDataManager::sharedInstance()->fetchCourtListWithCallBack(
            [self = QPointer(this)](const QJsonObject& reply) {
                if (self)
                    self->listBack(reply);
            });
    }

    int handled = 0;
    int succeeded = 0;

private:
    void listBack(const QJsonObject& reply)
    {
        ++handled;
        // A reply that fails the check ends the handler, so succeeded counts only passing replies.
        if (!FunctionManager::checkReply(reply, navigationController()))
            return;
        ++succeeded;
    }
};

FunctionManager* fm()
{
    return FunctionManager::sharedInstance();
}

// Counts every screen on the stack that isLoginScreen accepts, not just the top one.
int loginScreensOn(NavigationController* nav)
{
    int n = 0;
    for (Screen* s : nav->viewControllers())
        n += fm()->isLoginScreen(s) ? 1 : 0;
    return n;
}
} // namespace

class TestLoginRedirect : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenTest> m_stage;
    QPointer<Screen> m_current;

private slots:
    void init()
    {
        ProgressHud::dismiss();
        // cleanup destroys the instance and with it this registration, so each test registers
        // again here.
        fm()->registerLoginScreen<TestLoginScreen>();
        m_stage = std::make_unique<ScreenTest>();
        m_current = new Screen;
        m_current->setTitle(QStringLiteral("报修"));
        // The stack now holds the root and this screen, a count of 2.
        m_stage->push(m_current);
    }

    void cleanup()
    {
        m_stage.reset();
        // The stage goes first, then the shared managers, then the overrides.
        FunctionManager::destroyInstance();
        NetDataManager::destroyInstance();
        BuildSettings::clearOverrides();
    }

    void expiredSessionPushesOneLoginScreenOnTop()
    {
        NavigationController* nav = m_stage->nav();
        Screen* root = nav->rootViewController();
        fm()->goToLoginWithNav(nav);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("请先登录"));
        // Root, current screen and the login screen make 3.
        QCOMPARE(nav->count(), 3);
        QVERIFY(qobject_cast<TestLoginScreen*>(nav->topViewController()));
        // Nothing below is popped.
        QCOMPARE(nav->viewControllers().at(0), root);
        QCOMPARE(nav->viewControllers().at(1), m_current.data());
        m_stage->shot("common_login_redirect");

        // A second expired reply finds a login screen on top already.
        Screen* login = nav->topViewController();
        // A second call leaves the count at 3 and the same login screen on top.
        fm()->goToLoginWithNav(nav);
        QCOMPARE(nav->count(), 3);
        QCOMPARE(nav->topViewController(), login);
    }

    void subclassOfTheLoginScreenCountsAsOne()
    {
        // The factory builds the subclass, while the meta-object decides which screens count as
        // login screens.
        fm()->setLoginScreenFactory([] { return new BrandedLoginScreen; },
                                    &TestLoginScreen::staticMetaObject);
        // With a branded login screen already on top, the redirect pushes nothing, so the count
        // stays 3.
        m_stage->push(new BrandedLoginScreen);
        fm()->goToLoginWithNav(m_stage->nav());
        QCOMPARE(m_stage->nav()->count(), 3);
        QVERIFY(fm()->isLoginScreen(m_stage->nav()->topViewController()));
        QVERIFY(!fm()->isLoginScreen(m_current));
        QVERIFY(!fm()->isLoginScreen(nullptr));
    }

    // A login screen further down does not stop the redirect; only the top counts.
    void loginScreenBelowStillGetsOneOnTop()
    {
        NavigationController* nav = m_stage->nav();
        // One login screen sits below a plain screen, and the redirect still adds one on top,
        // giving 5 screens with 2 login screens.
        nav->push(new TestLoginScreen, false);
        m_stage->push(new Screen);
        fm()->goToLoginWithNav(nav);
        QCOMPARE(nav->count(), 5);
        QCOMPARE(loginScreensOn(nav), 2);
        QVERIFY(fm()->isLoginScreen(nav->topViewController()));
    }

    void withoutRegisteredScreenOnlyTheMessageShows()
    {
        // Destroying the instance drops init's registration, so fm() returns a fresh manager with
        // no factory: the message shows, nothing is pushed, and a null stack is ignored.
        FunctionManager::destroyInstance();
        fm()->goToLoginWithNav(m_stage->nav());
        QCOMPARE(ProgressHud::text(), QStringLiteral("请先登录"));
        QCOMPARE(m_stage->nav()->count(), 2);
        fm()->goToLoginWithNav(nullptr);
        QCOMPARE(m_stage->nav()->count(), 2);
    }

    // Over real HTTP: two requests of one screen come back expired at once.
    void twoExpiredRepliesGiveOneLoginScreen()
    {
        FixtureServer server;
        QVERIFY(server.isListening());
        m_stage->useServer(server);
        // isSuccess -2 marks an expired session.
        const QJsonObject expired{{"isSuccess", -2}, {"Result", "登录已过期"}};
        // Both paths requested by TwoListsScreen get the same expired reply.
        server.setJsonReply(NetActionTable::pathByAct(52), expired);
        server.setJsonReply(NetActionTable::pathByAct(37), expired);

        auto* screen = new TwoListsScreen;
        m_stage->push(screen);
        screen->load();
        // Both handlers run and neither succeeds, yet only one login screen lands above the list
        // screen, a count of 4.
        QTRY_COMPARE_WITH_TIMEOUT(screen->handled, 2, kWaitMs);
        QCOMPARE(screen->succeeded, 0);
        QCOMPARE(server.requestCount(), 2);
        NavigationController* nav = m_stage->nav();
        QCOMPARE(nav->count(), 4);
        QCOMPARE(loginScreensOn(nav), 1);
        QVERIFY(fm()->isLoginScreen(nav->topViewController()));
        QCOMPARE(nav->viewControllers().at(2), screen);
        QCOMPARE(ProgressHud::text(), QStringLiteral("请先登录"));
    }

    // The check every reply handler starts with.
    void checkReply_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("login");
        // isSuccess may be a number or text: 1 passes, 0 and -1 fail and show Result, and -2 shows
        // the fixed login text and pushes a login screen; an empty object fails with no text and
        // no push.
        QTest::newRow("success") << QJsonObject{{"isSuccess", 1}, {"Result", "ok"}} << true << QString()
                                 << false;
        QTest::newRow("success as text")
            << QJsonObject{{"isSuccess", "1"}, {"Result", "ok"}} << true << QString() << false;
        QTest::newRow("failure shows Result")
            << QJsonObject{{"isSuccess", 0}, {"Result", "房屋不存在"}} << false << "房屋不存在" << false;
        QTest::newRow("other code shows Result")
            << QJsonObject{{"isSuccess", -1}, {"Result", "参数错误"}} << false << "参数错误" << false;
        QTest::newRow("expired") << QJsonObject{{"isSuccess", -2}, {"Result", "未登录"}} << false
                                 << "请先登录" << true;
        QTest::newRow("expired as text")
            << QJsonObject{{"isSuccess", "-2"}, {"Result", "未登录"}} << false << "请先登录" << true;
        QTest::newRow("not a reply") << QJsonObject() << false << QString() << false;
    }
    void checkReply()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, success);
        QFETCH(QString, message);
        QFETCH(bool, login);
        QCOMPARE(FunctionManager::checkReply(reply, m_stage->nav()), success);
        // A passing reply leaves the hud hidden; any failure leaves it in the error state.
        QCOMPARE(ProgressHud::state(), success ? ProgressHud::State::Hidden : ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        QCOMPARE(m_stage->nav()->count(), login ? 3 : 2);
        QCOMPARE(fm()->isLoginScreen(m_stage->nav()->topViewController()), login);
    }

    void checkNeedLoginShowsResult()
    {
        // On expiry this shows the reply's own Result text rather than the fixed login text, and
        // still pushes a login screen.
        fm()->checkNeedLoginWithInfo({{"isSuccess", 0}, {"Result", "提交失败"}}, m_stage->nav());
        QCOMPARE(ProgressHud::text(), QStringLiteral("提交失败"));
        QCOMPARE(m_stage->nav()->count(), 2);
        fm()->checkNeedLoginWithInfo({{"isSuccess", -2}, {"Result", "未登录"}}, m_stage->nav());
        QCOMPARE(ProgressHud::text(), QStringLiteral("未登录"));
        QCOMPARE(m_stage->nav()->count(), 3);
        QVERIFY(fm()->isLoginScreen(m_stage->nav()->topViewController()));
    }

    void delayedLoginViewPushesWithoutMessage()
    {
        // goToLoginViewWithNav pushes only after this delay and shows no message.
        fm()->setLoginViewDelayMs(10);
        fm()->goToLoginViewWithNav(m_stage->nav());
        // Right after the call the count is still 2; QTRY_COMPARE then polls until the deferred
        // push lands.
        QCOMPARE(m_stage->nav()->count(), 2);
        QTRY_COMPARE(m_stage->nav()->count(), 3);
        QVERIFY(fm()->isLoginScreen(m_stage->nav()->topViewController()));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    void delayedLoginViewForAClosedStackDoesNothing()
    {
        fm()->setLoginViewDelayMs(10);
        fm()->goToLoginViewWithNav(m_stage->nav());
        // The stack is gone before the 10 ms delay ends; resetting the counter afterwards means
        // only a late construction would raise it during the 50 ms wait.
        m_stage.reset();
        TestLoginScreen::created = 0;
        QTest::qWait(50);
        QCOMPARE(TestLoginScreen::created, 0);
    }
};

// The .moc include is needed because the Q_OBJECT classes live in this .cpp file.
QTEST_MAIN(TestLoginRedirect)
#include "tst_loginredirect.moc"
