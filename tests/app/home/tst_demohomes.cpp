/*
 * Starts the sample server as a child process, points the app's server and mall URLs at it, and
 * then drives the app from the login screen to the home screen for demo accounts. One server
 * serves the whole test case, while init and cleanup give each test a fresh app state through
 * freshStart and finish. The staff test goes through the estate picker and checks the tiles, the
 * exchange button, the estate label and the banner. The resident test counts unread-info
 * notifications and compares two tile dots across two polls.
 */
#include "Common/views/BannerView.h"
#include "app/accounts/CourtListViewController.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/HomeScreens.h"
#include "app/home/MainViewController.h"
#include "app/home/UnreadDot.h"
#include "app/start/ViewController.h"
#include "platform/BuildSettings.h"
#include "tests/app/SignInFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace SignIn;

namespace {
// One wait limit serves the server's start, its first output line and its shutdown.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Titles keep the order of the buttons, so QCOMPARE checks both which tiles appear and their
// order.
QStringList tileTitles(const QList<HomeButton*>& buttons)
{
    QStringList titles;
    for (HomeButton* button : buttons)
        titles << button->title();
    return titles;
}
} // namespace

// The demo accounts of the README from the sign-in to their home screens, against the sample server as
// `./run demo` runs it: each staff account sees its own granted tiles and estates, the resident home's dots
// change from one poll to the next, and both homes show the sample advertisements.
class TestDemoHomes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started in initTestCase and stopped in cleanupTestCase, so every test talks to the same
    // server.
    QProcess m_server;
    // Root URL taken from the server's first output line, ending in a slash so that "mall/" can be
    // appended.
    QString m_baseUrl;

    // The app as it starts with nobody signed in: the launch root, which shows the login screen.
    static LoginViewController* loginScreen(ScreenTest& t)
    {
        // Null when the top controller is not the login screen; callers QVERIFY the result.
        auto* login = qobject_cast<LoginViewController*>(t.nav()->topViewController());
        return login;
    }

    static void signIn(LoginViewController* login, bool staff, const QString& phone)
    {
        // Only staff accounts switch the login screen to its admin mode before the credentials are
        // entered.
        if (staff)
            QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
        login->phoneField()->setText(phone);
        // Every account here signs in with the same password.
        login->passField()->setText("123456");
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("KESTRUNE_WEB_MODULE", QFile::encodeName(m_dir.filePath("no-web-module")));
        // Registers the home screens before any test builds a ViewController.
        HomeScreens::registerAppHomes();
        const QString program =
            QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server";
        const QString data = QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/../sample-server/data";
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        // Asks for port 0 and then reads the real address back from the server's output, not from
        // a fixed port.
        m_server.start(program, {"--port", "0", "--data", data});
        QVERIFY(m_server.waitForStarted(kWaitMs));
        // Waits for a whole line, so readLine does not return a partial address.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), kWaitMs);
        const QRegularExpressionMatch match = QRegularExpression("(http://127\\.0\\.0\\.1:\\d+/)")
                                                  .match(QString::fromUtf8(m_server.readLine()));
        QVERIFY(match.hasMatch());
        m_baseUrl = match.captured(1);
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_baseUrl);
        BuildSettings::setOverride(QStringLiteral("MallBaseURL"), m_baseUrl + "mall/");
    }

    void init() { QVERIFY(freshStart()); }
    void cleanup() { QVERIFY(finish()); }

    void cleanupTestCase()
    {
        m_server.terminate();
        // Asks the server to stop and kills it only if it is still running after the wait limit.
        if (!m_server.waitForFinished(kWaitMs))
            m_server.kill();
        // Removes both URL overrides after the last test.
        BuildSettings::clearOverrides();
    }

    void staffAccountsSeeTheirOwnTiles_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("estates");
        QTest::addColumn<QString>("estate"); // the first of the picker, which the test chooses
        QTest::addColumn<QStringList>("tiles");
        // Each row gives the phone, the number of estates in the picker, the first estate's name
        // and the expected tile titles in order; every row ends with the same tile.
        QTest::newRow("all modules") << "13900000001" << 2 << "翠湖花园"
                                     << QStringList{"服务中心", "我的维修单", "业主投诉", "报修收费",
                                                    "社区通知", "设备维护",   "我的维护", "我的审批",
                                                    "管理审批", "退出登录"};
        QTest::newRow("repair worker") << "13900000002" << 1 << "翠湖花园"
                                       << QStringList{"我的维修单", "社区通知", "我的维护", "退出登录"};
        QTest::newRow("office manager")
            << "13900000003" << 3 << "翠湖花园"
            << QStringList{"服务中心", "业主投诉", "报修收费", "我的审批", "管理审批", "退出登录"};
        // An account with no module still gets its one estate and that single final tile.
        QTest::newRow("no module") << "13900000004" << 1 << "锦江名苑" << QStringList{"退出登录"};
    }

    void staffAccountsSeeTheirOwnTiles()
    {
        QFETCH(QString, phone);
        QFETCH(int, estates);
        QFETCH(QString, estate);
        QFETCH(QStringList, tiles);
        ScreenTest t(new ViewController);
        LoginViewController* login = loginScreen(t);
        QVERIFY(login);
        signIn(login, true, phone);
        QTRY_VERIFY(qobject_cast<CourtListViewController*>(t.nav()->topViewController()));
        auto* picker = qobject_cast<CourtListViewController*>(t.nav()->topViewController());
        // Waits for the picker to load its rows from the server before choosing row 0, which is
        // the estate column's name.
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), estates);
        picker->tableView()->selectRowAtIndexPath({0, 0});

        QTRY_VERIFY(qobject_cast<AdminMainViewController*>(t.nav()->topViewController()));
        auto* home = qobject_cast<AdminMainViewController*>(t.nav()->topViewController());
        QCOMPARE(t.nav()->count(), 2);
        QCOMPARE(tileTitles(home->homeButtons()), tiles);
        // The exchange button exists only with two or more estates, so it is present for 2 and 3
        // and absent for 1.
        QCOMPARE(home->exchangeButton() != nullptr, estates >= 2);
        // The label must match estateLine built from the chosen estate and the worker name stored
        // at sign-in.
        QCOMPARE(
            home->houseDescLabel()->text(),
            AdminMainViewController::estateLine(estate, ModelsManager::sharedInstance()->workerInfo().name));
        // The banner appears asynchronously and must hold the two sample advertisements.
        QTRY_VERIFY(home->bannerView());
        QCOMPARE(home->bannerView()->dataArray().size(), 2);
        // A screenshot is taken only for the office manager row.
        if (phone == "13900000003")
            QVERIFY(!t.shot("app_home_staff_demo_manager").isEmpty());
    }

    void residentDotsChangeFromPollToPoll()
    {
        ScreenTest t(new ViewController);
        LoginViewController* login = loginScreen(t);
        QVERIFY(login);
        QObject observer;
        int polls = 0;
        // Counts each updateNoReadInfo notification; every count is one poll of the home screen.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("updateNoReadInfo"),
                                                        [&polls](const Notification&) { ++polls; });
        signIn(login, false, "13800000001");
        QTRY_VERIFY(qobject_cast<MainViewController*>(t.nav()->topViewController()));
        auto* home = qobject_cast<MainViewController*>(t.nav()->topViewController());
        QCOMPARE(home->houseDescLabel()->text().isEmpty(), false);
        QTRY_VERIFY(home->bannerView());
        QCOMPARE(home->bannerView()->dataArray().size(), 2);

        // Reads the dot state of the tiles tagged 1 and 3 as a pair.
        const auto dots = [home] {
            return QPair<bool, bool>(UnreadDot::isShown(home->homeButtonWithTag(1)),
                                     UnreadDot::isShown(home->homeButtonWithTag(3)));
        };
        QTRY_COMPARE(polls, 1);
        const QPair<bool, bool> first = dots();
        // The home comes back into view and polls again: the sample server's counters have moved on.
        t.push(new SuperViewController);
        t.nav()->pop(false);
        QTRY_COMPARE(polls, 2);
        // The test passes as long as at least one of the two dots differs from the first poll.
        QVERIFY(dots() != first);
    }
};

QTEST_MAIN(TestDemoHomes)
#include "tst_demohomes.moc"
