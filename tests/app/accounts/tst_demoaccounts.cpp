/*
 * Signs the README's demo accounts in against a sample server process, one data row per account,
 * and checks which screen follows: the home at once, a house list or an estate picker. The
 * server's URL is read once at start and set as the ServerBaseURL override at the start of each
 * test function. freshStart() and finish() bracket every test. Outcomes are read from the
 * ProgressHud state and text, the top of the navigation stack, the ModelsManager models and a
 * count of home notifications.
 */
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "platform/BuildSettings.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/SampleServerProcess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
} // namespace

// The demo accounts of the README, signed in against the sample server as `./run demo` runs it.
class TestDemoAccounts : public QObject
{
    Q_OBJECT

    SampleServerProcess m_server;
    // Kept so that each test can set the override again from the running server's address.
    QString m_baseUrl;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_baseUrl = m_server.baseUrl();
    }

    void init() { QVERIFY(freshStart()); }
    void cleanup() { QVERIFY(finish()); }

    void cleanupTestCase()
    {
        m_server.stop();
        // Only the ServerBaseURL override is cleared, the one override this suite sets.
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("screen"); // what opens: "home" (goToMainVC at once), "houses", "estates"
        QTest::addColumn<int>("choices");    // rows of the house list or the estate picker
        QTest::addColumn<QString>("name");
        // The one-house resident goes straight home, so choices is 0 and goes unused for that row.
        QTest::newRow("resident with one house") << false << "13800000001"
                                                 << "home" << 0 << "王建国";
        QTest::newRow("resident with three houses") << false << "13800000003"
                                                    << "houses" << 3 << "李秀梅";
        QTest::newRow("staff with two estates") << true << "13900000001"
                                                << "estates" << 2 << "赵师傅";
    }

    void signIn()
    {
        QFETCH(bool, staff);
        QFETCH(QString, phone);
        QFETCH(QString, screen);
        QFETCH(int, choices);
        QFETCH(QString, name);
        // Set at the start of each test, before the login screen is built.
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_baseUrl);

        MainPosts posts;
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        // Staff sign in through the admin type button; for residents no type button is pressed.
        if (staff)
            QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
        login->phoneField()->setText(phone);
        // Every demo account here uses this canned password.
        login->passField()->setText("123456");
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        // Waits until the blocking overlay of the login request is gone, whatever the outcome.
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);

        ModelsManager* models = ModelsManager::sharedInstance();
        // Staff names are read from workerInfo, resident names from userInfo.
        QCOMPARE(staff ? models->workerInfo().name : models->userInfo().name, name);
        // With one house the home notification has already been posted and a current house is set,
        // so nothing is left to pick.
        if (screen == "home") {
            QCOMPARE(posts.count, 1);
            QVERIFY(models->userInfo().currentHouse().has_value());
            return;
        }
        if (screen == "houses") {
            auto* houses = qobject_cast<HousesListViewController*>(t.nav()->topViewController());
            QVERIFY(houses);
            QCOMPARE(houses->housesTable()->numberOfRowsInSection(0), choices);
            // Picking the index path {0, 2} sets the current house, and its court name is checked
            // for that row.
            houses->housesTable()->selectRowAtIndexPath({0, 2});
            QCOMPARE(models->userInfo().currentHouse()->courtName, QStringLiteral("锦江名苑"));
        } else {
            auto* picker = qobject_cast<CourtListViewController*>(t.nav()->topViewController());
            QVERIFY(picker);
            // QTRY_COMPARE keeps polling because the picker's rows may still be loading when it
            // appears.
            QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), choices);
            // Module 23 must be present before an estate is picked.
            QVERIFY(models->existModuleWithId(23));
            picker->tableView()->selectRowAtIndexPath({0, 0});
            // Picking the first estate sets the worker's current court.
            QCOMPARE(models->workerInfo().currentCourt()->courtName, QStringLiteral("翠湖花园"));
        }
        // Whichever choice was needed, the home notification has been posted once by the end.
        QCOMPARE(posts.count, 1);
    }

    void unknownAccountsAreRefused_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("phone");
        // Besides an unknown number, each account type is refused when it signs in as the other
        // type.
        QTest::newRow("unknown number") << false << "13700000000";
        QTest::newRow("resident number as staff") << true << "13800000001";
        QTest::newRow("staff number as resident") << false << "13900000001";
    }

    void unknownAccountsAreRefused()
    {
        QFETCH(bool, staff);
        QFETCH(QString, phone);
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_baseUrl);
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        if (staff)
            QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
        login->phoneField()->setText(phone);
        login->passField()->setText("123456");
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("账号或密码错误"));
        // A refused sign-in leaves the user type at 0.
        QCOMPARE(ModelsManager::sharedInstance()->userType(), quint64(0));
    }
};

QTEST_MAIN(TestDemoAccounts)
#include "tst_demoaccounts.moc"
