/*
 * Drives the application delegate's start-up under Qt Test, against a local fixture server, with
 * settings and the database in a temporary directory. initTestCase points settings, the credential
 * store, the SQLite file and both server base URLs at throwaway places once. init resets the
 * shared singletons before each test, and cleanup destroys the window and then the delegate. Each
 * test calls launch(), which builds a fresh delegate and takes the main window that
 * Application::launch returns. The test then inspects the navigation stack, the guides laid
 * directly on it, the push client and the fixture server's request log. A test may call cleanup
 * and launch again to model a second start.
 */
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeScreens.h"
#include "app/start/AppDelegate.h"
#include "app/start/GuideView.h"
#include "app/start/ViewController.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/PushClient.h"
#include "platform/Screen.h"
#include "platform/ShareKit.h"
#include "platform/SmsCodeService.h"
#include "platform/UserDefaults.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Notes, for every view that joins the navigation stack's view, whether the first-launch flag was already
// written at that moment (the view is not yet of its final class then, so the test matches it later).
class ChildWatcher : public QObject
{
public:
    // Keyed by the child pointer, with the isFirstIn value read at the moment of its ChildAdded
    // event; insert replaces, so a child added twice keeps the later reading.
    QHash<QObject*, bool> flagWhenAdded;

protected:
    // Installed on qApp, so it sees events for every object in the program, not only the
    // navigation controller.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ChildAdded for any other parent passes without a note.
        if (event->type() == QEvent::ChildAdded && qobject_cast<NavigationController*>(watched))
            flagWhenAdded.insert(static_cast<QChildEvent*>(event)->child(),
                                 UserDefaults::standard().boolForKey("isFirstIn"));
        // Returning false lets every event go on to its target: the filter only observes.
        return false;
    }
};
} // namespace

// Start-up through the application delegate: the launch steps, the guide on the first launch and on
// request, and the push and life-cycle callbacks.
class TestAppDelegate : public QObject
{
    Q_OBJECT

private:
    // Holds the INI settings and the SQLite file for the whole run and removes them when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Parented to the test object, so Qt deletes it; its base URL feeds both URL overrides.
    FixtureServer* m_server = nullptr;
    // Created in launch and reset in cleanup after the window, the reverse of the order of
    // creation.
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainWindow> m_window;

    Application* app() { return Application::sharedApplication(); }
    // Dereferences m_window, so it is usable only between launch() and cleanup().
    NavigationController* nav() { return m_window->rootViewController(); }
    // Direct children only: guides laid on the navigation controller itself, not widgets nested
    // inside its screens.
    QList<GuideView*> guides() { return nav()->findChildren<GuideView*>(Qt::FindDirectChildrenOnly); }

    // Each call replaces any previous delegate and window, so tests that launch twice call
    // cleanup() in between. A failing QVERIFY here returns from launch only and records the
    // failure, and the calling test carries on.
    void launch()
    {
        m_delegate = std::make_unique<AppDelegate>();
        // The factory supplies the launch root, a ViewController; the test later expects a
        // LoginViewController on top, so routing happens below it.
        m_window.reset(app()->launch(m_delegate.get(), [] { return new ViewController; }));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Closes a guide as a user would: the last picture, then a tap on it.
    void closeByTap(GuideView* guide)
    {
        // 640 is two page widths of 320, the offset of the third and last picture, which carries
        // the close button.
        guide->scrollView()->setContentOffset(QPoint(640, 0));
        QPushButton* button = guide->closeButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(160, 100));
    }

private slots:
    // QSettings user-scope INI files are redirected before anything is launched, so no test run
    // reads or writes the real user settings.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("config"));
        CredentialStore::shared().setServiceName("Kestrune-test-appdelegate");
        CredentialStore::shared().setTimeout(10000);
        // The database is closed before its path changes, so the next open uses the file in the
        // temporary directory.
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->setDatabasePath(m_dir.filePath("Base.sqlite"));
        m_server = new FixtureServer(this);
        BuildSettings::setOverride("ServerBaseURL", m_server->baseUrl());
        BuildSettings::setOverride("MallBaseURL", m_server->baseUrl() + "mall/");
        // Short guide delays keep the QTRY waits for a guide's removal brief.
        GuideView::setRemovalDelayMs(20);
        GuideView::setFadeDurationMs(20);
        HomeScreens::setResidentHomeFactory({});
        HomeScreens::setStaffHomeFactory({});
    }

    // Resets each singleton a test can touch, so the outcome does not depend on test order; the
    // registration error set by aFailedRegistrationLeavesThePushTokenEmpty is cleared here.
    void init()
    {
        m_server->clear();
        ModelsManager::destroyInstance();
        PushClient::sharedClient()->reset();
        SmsCodeService::sharedService()->reset();
        ShareKit::resetRegistration();
        app()->setRemoteRegistrationError({});
        SQLiteManager::sharedInstance()->closeDB();
    }

    // Also called mid-test by theSecondLaunchShowsNoGuide to end the first launch while keeping
    // the stored flag.
    void cleanup()
    {
        m_window.reset();
        m_delegate.reset();
    }

    void cleanupTestCase()
    {
        BuildSettings::clearOverrides();
        SQLiteManager::destroyInstance();
    }

    // Absent and stored NO both count as a first launch; only a stored YES suppresses the guide.
    void firstLaunchShowsTheGuideOverEverythingAndSetsTheFlag_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("guide");
        QTest::newRow("flag absent") << QVariant() << true;
        QTest::newRow("flag NO") << QVariant(false) << true;
        QTest::newRow("flag YES") << QVariant(true) << false;
    }

    void firstLaunchShowsTheGuideOverEverythingAndSetsTheFlag()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, guide);
        // The absent row removes the key instead of writing false, so a missing key is tested
        // apart from a stored NO.
        if (stored.isValid())
            UserDefaults::standard().setBool("isFirstIn", stored.toBool());
        else
            UserDefaults::standard().removeObjectForKey("isFirstIn");
        // The watcher stays installed across the whole launch so that it sees the guide join the
        // navigation controller.
        ChildWatcher watcher;
        qApp->installEventFilter(&watcher);
        launch();
        qApp->removeEventFilter(&watcher);

        // In every row the flag ends up set after launch.
        QVERIFY(UserDefaults::standard().boolForKey("isFirstIn"));
        QCOMPARE(guides().size(), guide ? 1 : 0);
        // The launch root routed underneath as usual.
        QVERIFY(qobject_cast<LoginViewController*>(nav()->topViewController()));
        if (!guide)
            return;
        GuideView* g = guides().first();
        // The flag was already set when the guide was added, so it is written before the guide
        // goes up.
        QVERIFY(watcher.flagWhenAdded.contains(g));
        QVERIFY(watcher.flagWhenAdded.value(g));
        // The guide spans the full 320 by 568 window from the origin.
        QCOMPARE(g->geometry(), QRect(0, 0, 320, 568));
        // The guide covers the bar and the screen.
        QCOMPARE(m_window->childAt(160, 30)->window(), m_window.get());
        // The point at y 30 lies where the bar is, so the guide lies above the navigation bar as
        // well as the screen.
        QVERIFY(g->isAncestorOf(m_window->childAt(160, 30)));
        QVERIFY(g->isAncestorOf(m_window->childAt(160, 300)));
        // A non-empty path is taken as a saved screenshot.
        QVERIFY(!saveScreenshot(m_window.get(), "app_first_launch").isEmpty());
    }

    void keysTypedWhileTheGuideIsUpReachNoHiddenField()
    {
        UserDefaults::standard().removeObjectForKey("isFirstIn");
        launch();
        // The window must be active for key events to go to a focus widget.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(guides().size(), 1);
        auto* login = qobject_cast<LoginViewController*>(nav()->topViewController());
        QVERIFY(login);
        // The number field under the guide holds the focus, as after a tap before the guide came up.
        login->phoneField()->setFocus();
        QVERIFY(login->phoneField()->hasFocus());

        QWidget* const typedInto = nullptr; // the focus widget, as for keys a user types
        QTest::keyClicks(typedInto, "138");
        QTest::keyClick(typedInto, Qt::Key_Tab);
        QTest::keyClicks(typedInto, "pw");
        // Neither field got text, so the Tab did not move typing into the password field either.
        QVERIFY(login->phoneField()->text().isEmpty());
        QVERIFY(login->passField()->text().isEmpty());
        // The guide takes the focus back from a field focused under it: its keys are its own.
        QTRY_VERIFY(guides().first()->isAncestorOf(QApplication::focusWidget()));

        // Once the guide has gone, the field has the focus again and typing reaches it.
        closeByTap(guides().first());
        // QTRY because removal follows the tap only after the removal delay and the fade.
        QTRY_VERIFY(guides().isEmpty());
        // Focus goes back to the field that held it before the guide took it.
        QVERIFY(login->phoneField()->hasFocus());
        QTest::keyClicks(typedInto, "138");
        QCOMPARE(login->phoneField()->text(), QStringLiteral("138"));
    }

    void theSecondLaunchShowsNoGuide()
    {
        UserDefaults::standard().removeObjectForKey("isFirstIn");
        launch();
        QCOMPARE(guides().size(), 1);
        // Tears down window and delegate but keeps the flag the first launch wrote, which the
        // second launch then reads.
        cleanup();
        launch();
        QCOMPARE(guides().size(), 0);
    }

    void showWelViewTwiceLaysTwoGuidesEachRemovingItself()
    {
        // The flag is set, so launch lays no guide and both guides counted later come from the two
        // posts.
        UserDefaults::standard().setBool("isFirstIn", true);
        launch();
        // Pushed without animation, so the screen is on top at once when the guides are laid.
        m_window->rootViewController()->push(new Screen, false);
        NotificationCenter::defaultCenter().post("showWelView");
        NotificationCenter::defaultCenter().post("showWelView");
        const QList<GuideView*> laid = guides();
        QCOMPARE(laid.size(), 2);
        // Both start on the first picture and lie over the screen pushed last.
        for (GuideView* g : laid)
            QCOMPARE(g->currentPage(), 0);
        // The guide laid last is on top at mid screen.
        QVERIFY(laid.last()->isAncestorOf(m_window->childAt(160, 300)));

        QPointer<GuideView> top = laid.last();
        QPointer<GuideView> below = laid.first();
        closeByTap(top);
        // QPointer becomes null once the guide is deleted.
        QTRY_VERIFY(!top);
        QVERIFY(below);
        QVERIFY(below->isAncestorOf(m_window->childAt(160, 300)));
        // 960 is three page widths, the empty fourth page, which starts the timed removal without
        // a tap.
        below->scrollView()->setContentOffset(QPoint(960, 0));
        QTRY_VERIFY(!below);
        QCOMPARE(guides().size(), 0);
    }

    void launchRegistersTheServicesAndOpensTheStore()
    {
        // The bar color starts white so the check after launch proves that launch sets it.
        NavigationBar::setBarColor(Qt::white);
        launch();
        QCOMPARE(NavigationBar::barColor(), QColor(32, 35, 39));
        QVERIFY(SmsCodeService::sharedService()->isRegistered());
        QVERIFY(SQLiteManager::sharedInstance()->isOpen());
        QVERIFY(PushClient::sharedClient()->isSetUp());
        QCOMPARE(app()->currentUserNotificationTypes(), 7);
        QVERIFY(ShareKit::isRegistered());
        // Each of the five share targets must be connected, not only the kit registered.
        for (ShareKit::Target t :
             {ShareKit::Target::QQ, ShareKit::Target::WeChatSession, ShareKit::Target::WeChatTimeline,
              ShareKit::Target::SMS, ShareKit::Target::Mail})
            QVERIFY(ShareKit::isConnected(t));
        QVERIFY(!saveScreenshot(m_window.get(), "app_launch_login").isEmpty());
    }

    void theRegistrationIdBecomesThePushToken()
    {
        launch();
        // QTRY because the token arrives after launch returns, once registration completes.
        QTRY_VERIFY(!ModelsManager::sharedInstance()->pushTocken().isEmpty());
        QCOMPARE(ModelsManager::sharedInstance()->pushTocken(), PushClient::sharedClient()->registrationID());
        QCOMPARE(PushClient::sharedClient()->deviceToken(), Application::deviceToken());
    }

    void aFailedRegistrationLeavesThePushTokenEmpty()
    {
        // A non-empty error makes remote registration fail.
        app()->setRemoteRegistrationError("offline");
        QSignalSpy finished(app(), &Application::remoteRegistrationFinished);
        launch();
        QTRY_COMPARE(finished.size(), 1);
        // The signal's first argument reports success, here false.
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(ModelsManager::sharedInstance()->pushTocken().isEmpty());
    }

    void aRemoteNotificationIsHandedToThePushClient()
    {
        launch();
        // The payload reaches the push client unchanged, with type "3".
        PushClient::sharedClient()->deliverRemoteNotification({{"type", "3"}});
        QCOMPARE(PushClient::sharedClient()->handledNotifications().size(), 1);
        QCOMPARE(PushClient::sharedClient()->handledNotifications().first().value("type").toString(),
                 QString("3"));
    }

    void aRemoteNotificationPollsTheCountersWhenSomeoneIsSignedIn_data()
    {
        // Each number selects which account, if any, is marked as signed in.
        QTest::addColumn<int>("signedIn"); // 0 nobody, 10 the resident, 2 the staff member
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("polls");
        QTest::newRow("resident") << 10 << false << 1;
        QTest::newRow("staff") << 2 << false << 1;
        // Background rows use the overload that takes a completion handler.
        QTest::newRow("staff, background form") << 2 << true << 1;
        QTest::newRow("nobody") << 0 << false << 0;
        QTest::newRow("nobody, background form") << 0 << true << 0;
    }

    void aRemoteNotificationPollsTheCountersWhenSomeoneIsSignedIn()
    {
        QFETCH(int, signedIn);
        QFETCH(bool, background);
        QFETCH(int, polls);
        // Act 86 is the update check the launch sends; act 84 is the path the push should poll,
        // whose Amount5 of 2 later shows as noReadAmount(5).
        const QString pollPath = NetActionTable::pathByAct(84);
        const QString updatePath = NetActionTable::pathByAct(86);
        m_server->setJsonReply(pollPath,
                               QJsonObject{{"isSuccess", 1}, {"Data", QJsonObject{{"Amount5", 2}}}});
        m_server->setJsonReply(updatePath, QJsonObject{{"isSuccess", 0}});
        launch();
        // The launch's own request (the update check) is done before the push comes.
        QVERIFY(m_server->waitForRequestsTo(updatePath, 1, TestWaits::kLimitMs));
        // With nothing running, any request counted on the poll path afterwards comes from the
        // push.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        ModelsManager* session = ModelsManager::sharedInstance();
        // At most one of the two login flags is set; row 0 sets neither.
        session->userInfo().isLogin = signedIn == 10;
        session->workerInfo().isLogin = signedIn == 2;

        if (background)
            PushClient::sharedClient()->deliverRemoteNotification(
                {{"type", "5"}}, [](ApplicationDelegate::BackgroundFetchResult) {});
        else
            PushClient::sharedClient()->deliverRemoteNotification({{"type", "5"}});
        // The push client records the notification in every row, signed in or not.
        QCOMPARE(PushClient::sharedClient()->handledNotifications().size(), 1);
        if (polls) {
            QVERIFY(m_server->waitForRequestsTo(pollPath, 1, TestWaits::kLimitMs));
            // The reply's Amount5 of 2 ends up as the unread amount for counter 5.
            QTRY_COMPARE(session->noReadAmount(5), 2);
        } else {
            // Nothing was queued, so nothing can reach the server later.
            QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
            QCOMPARE(NetDataManager::sharedInstance()->waitingCount(), 0);
            QCOMPARE(m_server->requestCount(pollPath), 0);
            // No counters reply was stored, so the session holds no unread info.
            QCOMPARE(session->noReadInfo(), nullptr);
        }
    }

    void launchAsksForAnUpdateOnce()
    {
        const QString updatePath = NetActionTable::pathByAct(86);
        m_server->setJsonReply(updatePath, QJsonObject{{"isSuccess", 0}});
        launch();
        // Not before the first frame.
        QCOMPARE(NetDataManager::sharedInstance()->runningCount() +
                     NetDataManager::sharedInstance()->waitingCount(),
                 0);
        QVERIFY(m_server->waitForRequestsTo(updatePath, 1, TestWaits::kLimitMs));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(m_server->requestCount(updatePath), 1);
        // One request in all, so launch sends nothing but the update check.
        QCOMPARE(m_server->requestCount(), 1);
    }

    void aBackgroundNotificationCompletesWithNewData()
    {
        launch();
        QList<ApplicationDelegate::BackgroundFetchResult> results;
        PushClient::sharedClient()->deliverRemoteNotification(
            {{"type", "5"}}, [&](ApplicationDelegate::BackgroundFetchResult r) { results << r; });
        // Compared right after delivery without waiting, so the handler runs once, with NewData,
        // before deliver returns.
        QCOMPARE(results, QList<ApplicationDelegate::BackgroundFetchResult>{
                              ApplicationDelegate::BackgroundFetchResult::NewData});
        QCOMPARE(PushClient::sharedClient()->handledNotifications().size(), 1);
    }

    void becomingActiveClearsTheBadgeAndKeepsScheduledNotifications()
    {
        launch();
        // Both notifications have empty first fields and future fire times; only equality of the
        // list is checked.
        const LocalNotification a{"", "缴费提醒", QDateTime(QDate(2030, 1, 1), QTime(9, 0)), {}, 0};
        const LocalNotification b{"", "问卷提醒", QDateTime(QDate(2030, 2, 1), QTime(9, 0)), {}, 0};
        app()->setScheduledLocalNotifications({a, b});
        app()->setApplicationIconBadgeNumber(4);
        // The spy starts after the badge is set to 4, so it records only the changes caused by the
        // state changes.
        QSignalSpy badges(app(), &Application::applicationIconBadgeNumberChanged);
        app()->setApplicationState(Qt::ApplicationSuspended);
        app()->setApplicationState(Qt::ApplicationActive);
        // The scheduled list survives becoming active unchanged and in order.
        QCOMPARE(app()->scheduledLocalNotifications(), (QList<LocalNotification>{a, b}));
        QCOMPARE(app()->applicationIconBadgeNumber(), 0);
        QCOMPARE(badges.size(), 2);
        // Becoming active sets the badge to 1 first and then to 0; the test pins both steps and
        // their order.
        QCOMPARE(badges.at(0).at(0).toInt(), 1);
        QCOMPARE(badges.at(1).at(0).toInt(), 0);
    }

    void aLocalNotificationInFrontShowsItsBanner()
    {
        launch();
        // The application is active, so the notification fires while the app is in front.
        app()->setApplicationState(Qt::ApplicationActive);
        const LocalNotification n{"", "明天上午停水", QDateTime(), {}, 0};
        app()->scheduleLocalNotification(n);
        app()->fireLocalNotification(n);
        QLabel* banner = PushClient::sharedClient()->bannerView();
        QVERIFY(banner);
        // The banner lies in the main window and shows the notification's text.
        QCOMPARE(banner->window(), m_window.get());
        QVERIFY(banner->text().contains("明天上午停水"));
    }
};

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
