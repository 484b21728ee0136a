/*
 * Checks a resumed resident session whose keychain read fails. The store alone puts the resident
 * home on screen at once; then the failed read replaces it with the login screen. The home's
 * request is neither held nor sent, and the signed-in record stays in the store. The single case
 * needs ctest's environment, which points the session bus at nothing; initTestCase refuses to run
 * without it.
 */
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeScreens.h"
#include "app/start/ViewController.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "tests/app/start/RequestingHomeDouble.h"
#include "tests/support/FixtureServer.h"

#include <QTemporaryDir>
#include <QtTest>

// A signed-in record whose keychain cannot be read (the session bus leads nowhere): the home shown from the
// store gives way to the login screen, and nothing it asked for goes out without a session.
class TestLaunchRootNoBus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Stops early unless the session bus address contains "nonexistent", so the keychain read
    // fails rather than succeeds.
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("nonexistent")),
                 "run through ctest, which points the session bus at nothing");
        QVERIFY(m_dir.isValid());
        // The short timeout keeps the failed read inside the slow wait below.
        CredentialStore::shared().setTimeout(3000);
        SQLiteManager* store = SQLiteManager::sharedInstance();
        store->closeDB();
        store->setDatabasePath(m_dir.filePath(QStringLiteral("Base.sqlite")));
        store->initDatabase();
        QVERIFY(store->isOpen());
    }

    void cleanupTestCase() { SQLiteManager::destroyInstance(); }

    void anUnreadableKeychainEndsTheResumedSessionAtTheLoginScreen()
    {
        FixtureServer server;
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
        UserDefaults::standard().setInteger(QStringLiteral("loginUserType"), 10);
        UserInfo user;
        user.userId = QStringLiteral("13800000010");
        user.isLogin = true;
        SQLiteManager::sharedInstance()->saveUser(user);
        HomeScreens::setResidentHomeFactory([] { return new RequestingHomeDouble; });

        MainWindow window;
        auto* root = new ViewController;
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.show();
        // The home comes straight from the store, before the keychain answers.
        QVERIFY(qobject_cast<RequestingHomeDouble*>(nav->topViewController()));

        // A stack of two shows the login screen replaced the home rather than stacking on it.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginViewController*>(nav->topViewController()),
                                 TestWaits::kSlowLimitMs);
        QCOMPARE(nav->viewControllers().size(), 2);
        QVERIFY(!ModelsManager::sharedInstance()->userInfo().isLogin);
        // Nothing is held, nothing waits, and after a short pause nothing has reached the server:
        // the home's request was dropped rather than sent without a session.
        QVERIFY(!NetDataManager::sharedInstance()->isHoldingRequests());
        QCOMPARE(NetDataManager::sharedInstance()->waitingCount(), 0);
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 0);
        // The store still holds the record as it was: the next start tries the keychain again.
        QVERIFY(SQLiteManager::sharedInstance()->fetchUserInfo(SQLiteManager::Secrets::Later).isLogin);
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }
};

QTEST_MAIN(TestLaunchRootNoBus)
#include "moc_RequestingHomeDouble.cpp"
#include "tst_launchroot_nobus.moc"
