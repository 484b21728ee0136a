/*
 * Tests the launch root ViewController against one SQLite store opened for the whole run. Each
 * case writes resident, staff, house, court and module records and a stored login type, drops the
 * in-memory session, and builds a fresh window with the root at the bottom of a navigation stack.
 * It then reads the stack back as class names. Home factories set in init() make each pushed home
 * recognisable by class. Other cases post "goToLogin" and "goToMainVC", call the login screen's
 * success block, or close the window, to check the switches and that a destroyed root answers
 * neither.
 */
#include "Common/net/NetActionTable.h"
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
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "tests/app/start/RequestingHomeDouble.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/Screenshot.h"

#include <QTemporaryDir>
#include <QtTest>

// Stand-ins for the two home screens, registered as the app's homes are.
class ResidentHomeDouble : public Screen
{
    Q_OBJECT
};
// Pushed by the staff factory set in init(). The routing rows expect its class name, which the
// meta-object gives because it declares Q_OBJECT.
class StaffHomeDouble : public Screen
{
    Q_OBJECT
};

namespace {
// What the store holds before a launch.
struct Stored
{
    // With the defaults, both sides have a saved record and neither is signed in. A false
    // ...Record flag makes prepare() save an empty record for that side instead.
    bool residentRecord = true;
    bool residentSignedIn = false;
    bool staffRecord = true;
    bool staffSignedIn = false;
};

// A null screen gives an empty name, so a missing top screen compares unequal instead of crashing.
// className() names the nearest class that declares Q_OBJECT, which is why every compared screen
// class declares it.
QString classOf(Screen* screen)
{
    return screen ? QString::fromLatin1(screen->metaObject()->className()) : QString();
}
} // namespace

// The launch root: restoring the session from the store, routing, and the two switches.
class TestLaunchRoot : public QObject
{
    Q_OBJECT

private:
    // Holds the store file for the whole run. initTestCase opens it, and every case writes its
    // records into it through prepare().
    QTemporaryDir m_dir;
    // Resetting this is how a case ends its launch. The cases that reset it early expect the root
    // to be gone afterwards.
    std::unique_ptr<MainWindow> m_window;
    // Valid only while m_window lives; cleanup() clears both pointers.
    NavigationController* m_nav = nullptr;
    ViewController* m_root = nullptr;

    SQLiteManager* store() { return SQLiteManager::sharedInstance(); }

    // An invalid QVariant removes the login type key, which the routing rows expect to read back
    // as type 0. Both sides' records are written whatever the type.
    void prepare(const QVariant& loginUserType, const Stored& stored)
    {
        if (loginUserType.isValid())
            UserDefaults::standard().setInteger("loginUserType", loginUserType.toLongLong());
        else
            UserDefaults::standard().removeObjectForKey("loginUserType");

        UserInfo user;
        if (stored.residentRecord) {
            user.userId = "13800000010";
            user.name = "住户甲";
            user.isLogin = stored.residentSignedIn;
        }
        store()->saveUser(user);
        // Two empty houses are saved, fetched back, given ids and court names, then saved again,
        // so the store ends with exactly these two. The indexing needs fetchHouse to return at
        // least the two just saved.
        store()->saveHouses({HouseInfo{}, HouseInfo{}});
        QList<HouseInfo> houses = store()->fetchHouse();
        houses[0].houseId = 101;
        houses[0].courtName = "东园";
        houses[1].houseId = 102;
        houses[1].courtName = "西园";
        store()->saveHouses(houses);

        WorkerInfo worker;
        if (stored.staffRecord) {
            worker.workerId = "13900000002";
            worker.name = "员工乙";
            worker.courtId = 7;
            worker.isLogin = stored.staffSignedIn;
        }
        store()->saveWorker(worker);
        // Three courts and one module; the staff launch case expects these sizes back.
        store()->saveCourts({CourtInfo{7, "东园"}, CourtInfo{8, "西园"}, CourtInfo{9, "南园"}});
        store()->saveModule({ModuleInfo{3, "服务中心"}});
        // A new run: nothing in memory.
        ModelsManager::destroyInstance();
    }

    // The cases read the stack straight after this returns, without waiting, so the root has
    // pushed its screen by the time show() returns.
    void launch()
    {
        m_window = std::make_unique<MainWindow>();
        m_root = new ViewController;
        m_nav = new NavigationController(m_root);
        m_window->setRootViewController(m_nav);
        m_window->show();
    }

    // Root first, as every case's expected list starts with "ViewController".
    QStringList stackClasses() const
    {
        QStringList list;
        for (Screen* s : m_nav->viewControllers())
            list << classOf(s);
        return list;
    }

private slots:
    // The singleton is closed first so that it drops whatever database it had open, then it is
    // pointed at this run's folder. The longer credential store timeout gives the keychain reads
    // after the first frame time to finish inside the QTRY waits.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CredentialStore::shared().setTimeout(10000);
        store()->closeDB();
        store()->setDatabasePath(m_dir.filePath("Base.sqlite"));
        store()->initDatabase();
        QVERIFY(store()->isOpen());
    }

    // Set before every case, because two cases replace a factory (one with RequestingHomeDouble,
    // one with an empty function) and the next case must see these classes again.
    void init()
    {
        HomeScreens::setResidentHomeFactory([] { return new ResidentHomeDouble; });
        HomeScreens::setStaffHomeFactory([] { return new StaffHomeDouble; });
    }

    void cleanup()
    {
        m_window.reset();
        m_nav = nullptr;
        m_root = nullptr;
    }

    // Removes the password and session that either table may have put in the credential store,
    // then destroys the store singleton.
    void cleanupTestCase()
    {
        for (const QString& table : {SQLiteManager::kTableUser, SQLiteManager::kTableWorker}) {
            CredentialStore::shared().remove(SQLiteManager::credentialKey(table, "password"));
            CredentialStore::shared().remove(SQLiteManager::credentialKey(table, "session"));
        }
        SQLiteManager::destroyInstance();
    }

    // A home is pushed only for type 10 with the resident signed in, or type 2 with staff signed
    // in. Type 0, an unknown type such as 7, or a missing key gives the login screen even with
    // both sides signed in. The userType column is the stored value read back, and 0 when the key
    // is absent.
    void routesByStoredTypeAndSignIn_data()
    {
        QTest::addColumn<QVariant>("loginUserType");
        QTest::addColumn<bool>("residentSignedIn");
        QTest::addColumn<bool>("staffSignedIn");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<quint64>("userType");
        const QString login = "LoginViewController";
        const QString resident = "ResidentHomeDouble";
        const QString staff = "StaffHomeDouble";
        QTest::newRow("nothing stored") << QVariant() << false << false << login << quint64(0);
        QTest::newRow("resident signed in") << QVariant(10) << true << false << resident << quint64(10);
        QTest::newRow("resident signed out") << QVariant(10) << false << true << login << quint64(10);
        QTest::newRow("staff signed in") << QVariant(2) << false << true << staff << quint64(2);
        QTest::newRow("staff signed out") << QVariant(2) << true << false << login << quint64(2);
        QTest::newRow("type 0, both signed in") << QVariant(0) << true << true << login << quint64(0);
        QTest::newRow("unknown type, both signed in") << QVariant(7) << true << true << login << quint64(7);
        QTest::newRow("nothing stored, both signed in") << QVariant() << true << true << login << quint64(0);
    }

    void routesByStoredTypeAndSignIn()
    {
        QFETCH(QVariant, loginUserType);
        QFETCH(bool, residentSignedIn);
        QFETCH(bool, staffSignedIn);
        QFETCH(QString, pushed);
        QFETCH(quint64, userType);
        // In the "signed out" rows the other side is signed in, so the route follows the stored
        // type and not whichever record happens to be signed in.
        prepare(loginUserType, Stored{true, residentSignedIn, true, staffSignedIn});
        launch();
        QCOMPARE(stackClasses(), (QStringList{"ViewController", pushed}));
        QCOMPARE(ModelsManager::sharedInstance()->userType(), userType);
        // A login screen pushed by the root hides its back button and carries a success block.
        if (auto* login = qobject_cast<LoginViewController*>(m_nav->topViewController())) {
            QVERIFY(login->hiddenBackBtn());
            QVERIFY(login->successBlock());
        }
    }

    // A resumed session shows its home at once; the password and session come from the keychain after the
    // first frame, and the home's requests wait for the session meanwhile.
    void aResumedSessionsRequestsWaitForItsKeychainSession_data()
    {
        // 10 selects the resident side and 2 the staff side, as the test body reads it.
        QTest::addColumn<int>("loginUserType");
        QTest::newRow("resident") << 10;
        QTest::newRow("staff") << 2;
    }

    void aResumedSessionsRequestsWaitForItsKeychainSession()
    {
        QFETCH(int, loginUserType);
        const bool resident = loginUserType == 10;
        FixtureServer server;
        // Requests go to a local fixture server, so their count and their Session field can be
        // read.
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
        prepare(loginUserType, Stored{true, resident, true, !resident});
        // The password and session are saved into the signed-in side's record. The home factory
        // for that side is swapped for one whose home sends a request as it opens.
        if (resident) {
            UserInfo user = store()->fetchUserInfo();
            user.password = "pw-kept";
            user.session = "s-kept";
            store()->saveUser(user);
            HomeScreens::setResidentHomeFactory([] { return new RequestingHomeDouble; });
        } else {
            WorkerInfo worker = store()->fetchWorkerInfo();
            worker.password = "pw-kept";
            worker.session = "s-kept";
            store()->saveWorker(worker);
            HomeScreens::setStaffHomeFactory([] { return new RequestingHomeDouble; });
        }
        // prepare() already destroyed the session; it is destroyed again after the extra saves, so
        // the launch reads the record from scratch.
        ModelsManager::destroyInstance();

        launch();
        ModelsManager* models = ModelsManager::sharedInstance();
        auto secrets = [models, resident] {
            return resident ? QStringList{models->userInfo().password, models->userInfo().session}
                            : QStringList{models->workerInfo().password, models->workerInfo().session};
        };
        // Straight after the launch the home is up, the secrets are still empty, requests are
        // held, and none has reached the server.
        QCOMPARE(stackClasses(), (QStringList{"ViewController", "RequestingHomeDouble"}));
        QCOMPARE(secrets(), (QStringList{"", ""}));
        QVERIFY(NetDataManager::sharedInstance()->isHoldingRequests());
        QCOMPARE(server.requestCount(), 0);

        // The home's request to this action's path is the one awaited. Its Session must carry the
        // keychain value, which shows the held request went out only after the read.
        const QString notRead = NetActionTable::pathByAct(84);
        QVERIFY(server.waitForRequestsTo(notRead, 1, TestWaits::kLimitMs));
        QCOMPARE(server.lastRequestTo(notRead).json.value("Session").toString(), QString("s-kept"));
        QCOMPARE(secrets(), (QStringList{"pw-kept", "s-kept"}));
        QVERIFY(!NetDataManager::sharedInstance()->isHoldingRequests());
        // Nothing is left pending for the signed-in side's table once the deferred read has
        // finished.
        QVERIFY(!store()->secretsPending(resident ? SQLiteManager::kTableUser : SQLiteManager::kTableWorker));
        QCOMPARE(stackClasses(), (QStringList{"ViewController", "RequestingHomeDouble"}));
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }

    // Both sides are signed in, and type 10 picks the resident side. Only resident records are
    // loaded into the session.
    void residentLaunchLoadsTheResidentRecords()
    {
        prepare(10, Stored{true, true, true, true});
        launch();
        ModelsManager* session = ModelsManager::sharedInstance();
        QCOMPARE(session->userInfo().userId, QString("13800000010"));
        QCOMPARE(session->housesArray().size(), 2);
        QCOMPARE(session->housesArray().at(1).courtName, QString("西园"));
        // The staff side is not read.
        QVERIFY(session->workerInfo().workerId.isEmpty());
        // The staff courts and modules saved by prepare() stay out of memory.
        QVERIFY(session->courtsArray().isEmpty());
        QVERIFY(session->moduleArray().isEmpty());
        // The house list was written back unchanged.
        QCOMPARE(store()->fetchHouse().size(), 2);
    }

    void staffLaunchLoadsTheStaffRecords_data()
    {
        QTest::addColumn<QVariant>("loginUserType");
        QTest::newRow("staff") << QVariant(2);
        QTest::newRow("nothing stored") << QVariant();
    }

    // The row with no stored type loads the staff side here too, although the routing rows send
    // that case to the login screen.
    void staffLaunchLoadsTheStaffRecords()
    {
        QFETCH(QVariant, loginUserType);
        prepare(loginUserType, Stored{true, true, true, true});
        launch();
        ModelsManager* session = ModelsManager::sharedInstance();
        QCOMPARE(session->workerInfo().workerId, QString("13900000002"));
        QCOMPARE(session->courtsArray().size(), 3);
        QCOMPARE(session->moduleArray().size(), 1);
        QCOMPARE(session->moduleArray().first().moduleName, QString("服务中心"));
        QVERIFY(session->userInfo().userId.isEmpty());
        QVERIFY(session->housesArray().isEmpty());
        // The three courts saved by prepare() are still in the store after the launch.
        QCOMPARE(store()->fetchCourt().size(), 3);
    }

    void anEmptyStoreOpensTheLoginScreen_data()
    {
        QTest::addColumn<QVariant>("loginUserType");
        QTest::newRow("resident") << QVariant(10);
        QTest::newRow("staff") << QVariant(2);
    }

    // Empty records on both sides give the login screen with either stored type.
    void anEmptyStoreOpensTheLoginScreen()
    {
        QFETCH(QVariant, loginUserType);
        prepare(loginUserType, Stored{false, false, false, false});
        launch();
        QCOMPARE(stackClasses(), (QStringList{"ViewController", "LoginViewController"}));
    }

    // The resident is signed in, so the home is on top. Four more screens are pushed, alternating
    // animated and not, which gives six entries with the root.
    void goToLoginCutsFiveScreensDownToOneLoginScreen()
    {
        prepare(10, Stored{true, true, true, false});
        launch();
        QList<QPointer<Screen>> above{m_nav->topViewController()};
        for (int i = 0; i < 4; ++i) {
            above << new Screen;
            m_nav->push(above.last(), i % 2 == 0);
        }
        QCOMPARE(m_nav->count(), 6);

        // Handled synchronously: the stack is checked right after the post.
        NotificationCenter::defaultCenter().post("goToLogin");
        QCOMPARE(stackClasses(), (QStringList{"ViewController", "LoginViewController"}));
        auto* login = qobject_cast<LoginViewController*>(m_nav->topViewController());
        QVERIFY(login->hiddenBackBtn());
        // Each QPointer turns null once its screen is deleted. The wait covers deferred deletion
        // of the home and the four pushed screens.
        QTRY_VERIFY(
            std::none_of(above.begin(), above.end(), [](const QPointer<Screen>& s) { return bool(s); }));
        QVERIFY(!saveScreenshot(m_window.get(), "app_launch_after_logout").isEmpty());
    }

    // Type 0 pushes the staff home here, unlike the launch routing, which sends type 0 to the
    // login screen.
    void goToMainVCPushesTheHomeOfTheSessionsType_data()
    {
        QTest::addColumn<quint64>("userType");
        QTest::addColumn<QString>("home");
        QTest::newRow("resident") << quint64(10) << "ResidentHomeDouble";
        QTest::newRow("staff") << quint64(2) << "StaffHomeDouble";
        QTest::newRow("no one") << quint64(0) << "StaffHomeDouble";
    }

    void goToMainVCPushesTheHomeOfTheSessionsType()
    {
        QFETCH(quint64, userType);
        QFETCH(QString, home);
        prepare(QVariant(), Stored{});
        launch();
        // The expected stack leaves this screen out, so the switch removes it as well as the login
        // screen.
        m_nav->push(new Screen, false); // a screen above the login screen, like the house list
        ModelsManager::sharedInstance()->setUserType(userType);
        NotificationCenter::defaultCenter().post("goToMainVC");
        QCOMPARE(stackClasses(), (QStringList{"ViewController", home}));
        // Posted again, it still leaves one home above the root.
        NotificationCenter::defaultCenter().post("goToMainVC");
        QCOMPARE(stackClasses(), (QStringList{"ViewController", home}));
    }

    // The block reads the type set just before it is called, not the stored type. It replaces both
    // the login screen and the screen above it with the resident home.
    void theLoginScreensBlockGoesHome()
    {
        prepare(10, Stored{true, false, true, false});
        launch();
        auto* login = qobject_cast<LoginViewController*>(m_nav->topViewController());
        QVERIFY(login);
        m_nav->push(new Screen, false);
        ModelsManager::sharedInstance()->setUserType(10);
        login->successBlock()();
        QCOMPARE(stackClasses(), (QStringList{"ViewController", "ResidentHomeDouble"}));
    }

    // Passes when calling the block after the window and its root are destroyed does not crash;
    // nothing else is checked.
    void theBlockDoesNothingOnceTheRootIsGone()
    {
        prepare(QVariant(), Stored{});
        launch();
        auto* login = qobject_cast<LoginViewController*>(m_nav->topViewController());
        const std::function<void()> block = login->successBlock();
        m_window.reset();
        block();
    }

    void withoutARegisteredHomeTheLoginScreenShows()
    {
        // An empty factory for the resident side sends even a signed-in resident to the login
        // screen; init() restores the factory for the next case.
        HomeScreens::setResidentHomeFactory({});
        prepare(10, Stored{true, true, true, false});
        launch();
        QCOMPARE(stackClasses(), (QStringList{"ViewController", "LoginViewController"}));
    }

    void aClosedRootHearsNoSwitch()
    {
        prepare(QVariant(), Stored{});
        launch();
        m_window.reset();
        NotificationCenter::defaultCenter().post("goToLogin");
        NotificationCenter::defaultCenter().post("goToMainVC");
        // The destroyed root has removed its goToLogin observer, so the posts above reached
        // nothing.
        QCOMPARE(NotificationCenter::defaultCenter().observerCount("goToLogin"), 0);
    }
};

QTEST_MAIN(TestLaunchRoot)
#include "moc_RequestingHomeDouble.cpp"
#include "tst_launchroot.moc"
