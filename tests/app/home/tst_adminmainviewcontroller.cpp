/*
 * Tests the staff home screen over real HTTP against a fixture server: which tiles the granted
 * modules produce and where they sit, their unread dots, and what each tile clears before opening
 * its screen. It also covers the estate switch, the sign-out and the advertisement carousel.
 * signInStaff fills the session and the store for one staff member. init rebuilds ModelsManager,
 * signs in with every module and registers providedScreens so that a tile opens a RecordingScreen.
 * A RecordingScreen takes a Snapshot of the session while it is built, and the observer set up in
 * initTestCase appends a Snapshot to m_posts for each notification, so slots can tell what
 * happened before a screen was made or a notification posted.
 */
#include "Common/FunctionManager.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/SuperViewController.h"
#include "Common/web/WebViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "app/home/WYServiceCenterViewController.h"
#include "platform/Alert.h"
#include "platform/CredentialStore.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/ScrollView.h"
#include "platform/UserDefaults.h"
#include "platform/WebModule.h"
#include "tests/app/home/HomeFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace HomeFixture;

namespace {

// What the session held when a screen was made, so a test can tell what its opener did before opening.
struct Snapshot
{
    // Whether the unread table existed, and a copy of it when it did.
    bool hasTable = false;
    QJsonObject table;
    // Likewise for the push marks held in memory.
    bool hasMarks = false;
    QVariantMap marks;
    // Copies of the notification counters at the time of the snapshot.
    int noReadPosts = 0;
    int pushShowPosts = 0;
    // Sign-in flag in memory, next to the one read back from the store.
    bool signedIn = false;
    bool storedSignedIn = false;
    // Overlay text, empty when the overlay is not visible.
    QString hud;
};
// Counted by the observer of initTestCase and kept at namespace scope so snapshot() can read them;
// they are never reset, so slots compare differences.
int g_noReadPosts = 0;
int g_pushShowPosts = 0;

Snapshot snapshot()
{
    Snapshot s;
    if (const QJsonObject* table = models()->noReadInfo()) {
        s.hasTable = true;
        s.table = *table;
    }
    if (const QVariantMap* marks = models()->pushInfo()) {
        s.hasMarks = true;
        s.marks = *marks;
    }
    s.noReadPosts = g_noReadPosts;
    s.pushShowPosts = g_pushShowPosts;
    s.signedIn = models()->workerInfo().isLogin;
    s.storedSignedIn = SQLiteManager::sharedInstance()->fetchWorkerInfo().isLogin;
    s.hud = ProgressHud::isVisible() ? ProgressHud::text() : QString();
    return s;
}

// Tile screen built through TileScreens that records its class name, the properties it was given
// and a Snapshot taken while it is constructed, before its opener pushes it.
class RecordingScreen : public SuperViewController
{
    Q_OBJECT
public:
    RecordingScreen(const QString& className, const QVariantMap& properties)
        : className(className), properties(properties), made(snapshot())
    {
    }
    QString className;
    QVariantMap properties;
    Snapshot made;
};

// Screen class names registered in init to build RecordingScreens, so the tiles that open them can
// be checked by what they built.
const QStringList providedScreens = {"RepairReportListViewController",  "ComplainList2ViewController",
                                     "FinanceRepairListViewController", "NoticesListViewController",
                                     "DeviceListViewController",        "MyDeviceListViewController",
                                     "MyApproveListViewController",     "ApproveListViewController"};

// Nine module ids; with all of them granted the home shows nine tiles plus the sign-out tile.
const QList<qint64> allModules = {23, 22, 25, 24, 27, 26, 39, 37, 38};

// Signs in one staff member in memory and in the store at estate 7, with a module entry per id and
// the first `estates` of three estates; zero gives an empty list. The resident set last supplies
// the id that the saved push marks are keyed by.
void signInStaff(const QList<qint64>& modules, int estates = 2)
{
    WorkerInfo worker;
    worker.workerId = QStringLiteral("13900000001");
    worker.name = QStringLiteral("赵师傅");
    worker.session = QStringLiteral("S-W");
    worker.password = QStringLiteral("pw123456");
    worker.userType = 2;
    worker.organizationId = 1;
    worker.courtId = 7;
    worker.courtName = QStringLiteral("翠湖花园");
    worker.isLogin = true;
    worker.rememberPass = true;
    models()->setWorkerInfo(worker);
    models()->setUserType(2);
    QList<ModuleInfo> list;
    for (qint64 id : modules)
        list << ModuleInfo{id, QStringLiteral("module %1").arg(id)};
    models()->setModuleArray(list);
    const QList<CourtInfo> all = {
        {7, QStringLiteral("翠湖花园")}, {9, QStringLiteral("锦江名苑")}, {12, QStringLiteral("临江苑")}};
    // mid(0, estates) takes at most the three listed, so values above three still give three
    // estates.
    models()->setCourtsArray(all.mid(0, estates));
    SQLiteManager::sharedInstance()->saveWorker(worker);
    // The resident record of this device: the push marks belong to it.
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    models()->setUserInfo(user);
}

// Builds an unread table of integer counters from key/value pairs.
QJsonObject counters(std::initializer_list<std::pair<const char*, int>> values)
{
    QJsonObject table;
    for (const auto& [key, value] : values)
        table.insert(QString::fromLatin1(key), value);
    return table;
}
} // namespace

// The staff home: the granted tiles, their dots, what the tiles clear and open, the estate switch, the
// sign-out and the carousel, over real HTTP against the fixture server.
class TestAdminMainViewController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in init and reset in cleanup, so each slot has its own server.
    std::unique_ptr<FixtureServer> m_server;
    // Owns the notification observers for the whole case.
    QObject m_observer;
    // Each notification of interest, in order, with the session as it was when it was posted.
    QList<QPair<QString, Snapshot>> m_posts;

    AdminMainViewController* pushHome(ScreenTest& t)
    {
        t.useServer(*m_server);
        auto* home = new AdminMainViewController;
        t.push(home);
        return home;
    }

    static QStringList tileTitles(AdminMainViewController* home)
    {
        QStringList titles;
        for (HomeButton* button : home->homeButtons())
            titles << button->title();
        return titles;
    }

    // False when no tile has this tag, so a missing tile reads as having no dot.
    static bool dotShown(AdminMainViewController* home, int tag)
    {
        HomeButton* button = home->homeButtonWithTag(tag);
        return button && UnreadDot::isShown(button);
    }

    static void tap(AdminMainViewController* home, int tag)
    {
        HomeButton* button = home->homeButtonWithTag(tag);
        // A failure here returns from tap only, with the tag as its message.
        QVERIFY2(button, qPrintable(QString::number(tag)));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setUpProgram(m_dir);
        // Each of the three notifications bumps its counter, when it has one, and appends its name
        // with a Snapshot taken at that moment; goToLogin is only recorded.
        for (const char* name : {"updateNoReadInfo", "updatePushShow", "goToLogin"}) {
            NotificationCenter::defaultCenter().addObserver(&m_observer, name, [this](const Notification& n) {
                if (n.name == "updateNoReadInfo")
                    ++g_noReadPosts;
                if (n.name == "updatePushShow")
                    ++g_pushShowPosts;
                m_posts.append({n.name, snapshot()});
            });
        }
    }

    void init()
    {
        // A fresh ModelsManager for each slot, so session state set by one slot does not reach the
        // next.
        ModelsManager::destroyInstance();
        signInStaff(allModules);
        m_server = startHomeServer(providedScreens, [](const QString& name, const QVariantMap& properties) {
            return new RecordingScreen(name, properties);
        });
        // Cleared after the server starts, so only posts made during the slot itself are in the
        // list.
        m_posts.clear();
    }

    void cleanup()
    {
        stopHomeServer(m_server, providedScreens);
        while (Alert* alert = Alert::current())
            delete alert;
    }

    // Tiles follow a fixed order whatever the order of the granted ids. Ids 5 and 99 add nothing,
    // and the sign-out tile is always last.
    void grantedTilesPackedInOrder_data()
    {
        QTest::addColumn<QList<qint64>>("modules");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("none") << QList<qint64>() << QStringList{"退出登录"};
        QTest::newRow("repair worker") << QList<qint64>{22} << QStringList{"我的维修单", "退出登录"};
        QTest::newRow("all") << allModules
                             << QStringList{"服务中心", "我的维修单", "业主投诉", "报修收费", "社区通知",
                                            "设备维护", "我的维护",   "我的审批", "管理审批", "退出登录"};
        QTest::newRow("granted out of order, unknown ids")
            << QList<qint64>{38, 5, 27, 23, 99}
            << QStringList{"服务中心", "社区通知", "管理审批", "退出登录"};
        QTest::newRow("office") << QList<qint64>{24, 37, 25, 26}
                                << QStringList{"业主投诉", "报修收费", "设备维护", "我的审批", "退出登录"};
    }

    void grantedTilesPackedInOrder()
    {
        QFETCH(QList<qint64>, modules);
        QFETCH(QStringList, titles);
        signInStaff(modules);
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QCOMPARE(tileTitles(home), titles);
        QCOMPARE(home->dataArray().size(), titles.size());
        // Packed: no gaps, three to a row from 86 points down the scrolling content.
        const QList<HomeButton*> buttons = home->homeButtons();
        // Three per row, 101 points apart across and 85 down: the fifth tile, i = 4, sits at (116,
        // 171) with size 86×70.
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i)->geometry(), QRect(15 + (i % 3) * 101, 86 + (i / 3) * 85, 86, 70));
        // The content ends 10 points below the last tile. With ten tiles the last is at y 341 and
        // its bottom row is 410, so the height is 421.
        QCOMPARE(home->scrollView()->contentSize(), QSize(320, buttons.last()->geometry().bottom() + 1 + 10));
        // The last tile is always the sign-out tile, with tag 6.
        QCOMPARE(buttons.last()->tag(), 6);
        QCOMPARE(buttons.last()->iconName(), QString("wy_f"));
    }

    void tilesAndTheirPictures()
    {
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QCOMPARE(home->title(), QString("Kestrune"));
        QVERIFY(!home->navigationItem()->leftBarButton());
        // Tags and icons of the ten tiles with every module granted, in screen order; two tiles
        // share one icon.
        const QList<int> tags = {9, 1, 2, 10, 3, 4, 8, 5, 7, 6};
        const QStringList icons = {"wy_a", "wy_e", "wy_d", "wy_g", "wy_b",
                                   "wy_c", "wy_h", "wy_i", "wy_g", "wy_f"};
        const QList<HomeButton*> buttons = home->homeButtons();
        QCOMPARE(buttons.size(), 10);
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons.at(i)->tag(), tags.at(i));
            QCOMPARE(buttons.at(i)->iconName(), icons.at(i));
            QVERIFY2(!buttons.at(i)->imageRect().isEmpty(), qPrintable(icons.at(i)));
            // Each tile's dot sits at the same place and starts hidden.
            QCOMPARE(UnreadDot::of(buttons.at(i))->geometry(), QRect(56, 0, 12, 12));
            QVERIFY(!UnreadDot::isShown(buttons.at(i)));
        }
        // The picture at the top with the estate line along its bottom; the grid scrolls below.
        QCOMPARE(home->topImageView()->geometry(), QRect(0, 0, 320, 130));
        // The scroll area fills the height below the 130-point picture: 504 - 130 = 374.
        QCOMPARE(home->scrollView()->geometry(), QRect(0, 130, 320, 504 - 130));
        QCOMPARE(home->houseDescLabel()->text(), QString("小区：翠湖花园      --赵师傅"));
    }

    void estateLineOfAnEstateNotAmongTheStaffMembers()
    {
        // An estate id that is not among the staff member's estates leaves the name blank in the
        // estate line.
        models()->workerInfo().courtId = 55;
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QCOMPARE(home->houseDescLabel()->text(), QString("小区：      --赵师傅"));
    }

    // Amount1 to Amount4 and Amount8 all light the service-centre tile, tag 9, while Amount5,
    // Amount6 and Amount7 light tags 3, 7 and 1. A zero lights nothing.
    void dots_data()
    {
        QTest::addColumn<bool>("hasTable");
        QTest::addColumn<QJsonObject>("table");
        QTest::addColumn<QList<int>>("lit"); // tags with a dot
        QTest::newRow("no table") << false << QJsonObject() << QList<int>();
        QTest::newRow("nothing unread") << true << counters({{"Amount1", 0}, {"Amount8", 0}}) << QList<int>();
        QTest::newRow("Amount8 alone") << true << counters({{"Amount8", 3}}) << QList<int>{9};
        for (int n = 1; n <= 4; ++n)
            QTest::addRow("Amount%d", n)
                << true << QJsonObject{{QString("Amount%1").arg(n), 1}} << QList<int>{9};
        QTest::newRow("Amount5 notices") << true << counters({{"Amount5", 2}}) << QList<int>{3};
        QTest::newRow("Amount6 approvals") << true << counters({{"Amount6", 1}}) << QList<int>{7};
        QTest::newRow("Amount7 orders") << true << counters({{"Amount7", 4}}) << QList<int>{1};
        QTest::newRow("all") << true
                             << counters({{"Amount2", 1}, {"Amount5", 1}, {"Amount6", 1}, {"Amount7", 1}})
                             << QList<int>{9, 1, 3, 7};
    }

    void dots()
    {
        QFETCH(bool, hasTable);
        QFETCH(QJsonObject, table);
        QFETCH(QList<int>, lit);
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        // Lets the start requests finish before the table is set and posted.
        QTRY_VERIFY(networkIdle());
        // A missing table is given as an empty optional, not as an empty object.
        models()->setNoReadInfo(hasTable ? std::optional(table) : std::nullopt);
        NotificationCenter::defaultCenter().post("updateNoReadInfo");
        for (HomeButton* button : home->homeButtons())
            QCOMPARE(UnreadDot::isShown(button), lit.contains(button->tag()));
        // Counters that drop below 1 hide their dots again.
        models()->setNoReadInfo(counters({{"Amount1", 0}}));
        NotificationCenter::defaultCenter().post("updateNoReadInfo");
        for (HomeButton* button : home->homeButtons())
            QVERIFY(!UnreadDot::isShown(button));
    }

    void pollReplyLightsTheDots()
    {
        // The staff home does not poll when it appears: its dots follow the poll of the timer (or a push).
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());
        QCOMPARE(m_server->requestCount(pollPath()), 0);
        m_server->setJsonReply(pollPath(), envelope(1, QJsonObject{{"Amount8", 2}, {"Amount6", 1}}));
        // Calls the poll directly instead of waiting for the timer; its body carries the estate id
        // 7 as a string.
        FunctionManager::sharedInstance()->requestNotRead();
        const FixtureRequest poll = t.awaitRequest(*m_server, pollPath());
        QCOMPARE(poll.json.value("VillageID").toString(), QString("7"));
        QTRY_VERIFY(dotShown(home, 9));
        QVERIFY(dotShown(home, 7));
        QVERIFY(!dotShown(home, 1));
        QVERIFY(FunctionManager::sharedInstance()->timer());
    }

    // Tags 1, 3 and 7 drop their unread counter, tags 8 and 5 drop push marks 6 and 5, and the
    // other three clear nothing. A value of -1 leaves the counter out of the table and 0 keeps it
    // at zero; the key is removed either way.
    void tilesThatClearBeforeOpening_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("counter"); // removed from the unread table
        QTest::addColumn<QString>("mark");    // removed from the push marks
        QTest::addColumn<int>("value");       // the counter's value before; -1 absent
        QTest::newRow("my orders") << 1 << "RepairReportListViewController"
                                   << "Amount7"
                                   << "" << 3;
        QTest::newRow("my orders, zero") << 1 << "RepairReportListViewController"
                                         << "Amount7"
                                         << "" << 0;
        QTest::newRow("my orders, absent") << 1 << "RepairReportListViewController"
                                           << "Amount7"
                                           << "" << -1;
        QTest::newRow("notices") << 3 << "NoticesListViewController"
                                 << "Amount5"
                                 << "" << 2;
        QTest::newRow("approvals to handle") << 7 << "ApproveListViewController"
                                             << "Amount6"
                                             << "" << 1;
        QTest::newRow("my maintenance") << 8 << "MyDeviceListViewController"
                                        << ""
                                        << "6" << 0;
        QTest::newRow("my approvals") << 5 << "MyApproveListViewController"
                                      << ""
                                      << "5" << 0;
        QTest::newRow("owners' complaints") << 2 << "ComplainList2ViewController"
                                            << ""
                                            << "" << 0;
        QTest::newRow("charges") << 10 << "FinanceRepairListViewController"
                                 << ""
                                 << "" << 0;
        QTest::newRow("devices") << 4 << "DeviceListViewController"
                                 << ""
                                 << "" << 0;
    }

    void tilesThatClearBeforeOpening()
    {
        QFETCH(int, tag);
        QFETCH(QString, screen);
        QFETCH(QString, counter);
        QFETCH(QString, mark);
        QFETCH(int, value);

        // Starts from four counters, then gives the row's counter the row's value or, for -1, no
        // entry.
        QJsonObject table = counters({{"Amount5", 2}, {"Amount6", 1}, {"Amount7", 3}, {"Amount8", 1}});
        if (!counter.isEmpty()) {
            table.remove(counter);
            if (value >= 0)
                table.insert(counter, value);
        }
        models()->setNoReadInfo(table);
        // Saved so the store, checked below under the resident's key, starts with the same marks.
        models()->setPushInfo(QVariantMap{{"3", 1}, {"5", 1}, {"6", 1}});
        models()->savePushInfo();
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());
        // Lights the dots from the table before the tap, so the dot check at the end shows a real
        // change.
        NotificationCenter::defaultCenter().post("updateNoReadInfo");
        const Snapshot before = snapshot();

        tap(home, tag);
        // The opened screen lands one above the home, making the stack three deep.
        QTRY_COMPARE(t.nav()->count(), 3);
        auto* opened = qobject_cast<RecordingScreen*>(t.nav()->topViewController());
        QVERIFY(opened);
        QCOMPARE(opened->className, screen);
        QVERIFY(opened->properties.isEmpty());
        QCOMPARE(opened->title(), QString()); // the screens set their own titles

        QJsonObject expectedTable = table;
        if (!counter.isEmpty())
            expectedTable.remove(counter);
        QVariantMap expectedMarks{{"3", 1}, {"5", 1}, {"6", 1}};
        if (!mark.isEmpty())
            expectedMarks.remove(mark);
        // Cleared before the screen was made, and said so before it too.
        QCOMPARE(opened->made.table, expectedTable);
        QCOMPARE(opened->made.marks, expectedMarks);
        // The row's counter adds one post even when it was zero or absent: the "my orders, absent"
        // row still expects one more.
        QCOMPARE(opened->made.noReadPosts, before.noReadPosts + (counter.isEmpty() ? 0 : 1));
        QCOMPARE(opened->made.pushShowPosts, before.pushShowPosts + (mark.isEmpty() ? 0 : 1));
        QCOMPARE(*models()->noReadInfo(), expectedTable);
        // The saved marks are keyed by "pushInfo" followed by the resident id that signInStaff
        // set.
        QCOMPARE(UserDefaults::standard().objectForKey("pushInfo13800000001").toMap(), expectedMarks);
        // The dot of a cleared counter goes at once.
        if (!counter.isEmpty())
            QVERIFY(!dotShown(home, tag));
    }

    // The service centre opens a screen of its own, not one of providedScreens.
    void serviceCentreTile()
    {
        models()->setNoReadInfo(counters({{"Amount8", 1}}));
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        tap(home, 9);
        QTRY_VERIFY(qobject_cast<WYServiceCenterViewController*>(t.nav()->topViewController()));
        // Nothing is cleared by opening the centre.
        QCOMPARE(*models()->noReadInfo(), counters({{"Amount8", 1}}));
    }

    // With no screens provided, each of these eight tiles does nothing on tap.
    void tilesWhoseScreensAreNotProvidedDoNothing()
    {
        for (const QString& name : providedScreens)
            TileScreens::unregisterScreen(name);
        const QJsonObject table = counters({{"Amount5", 1}, {"Amount6", 2}, {"Amount7", 3}});
        models()->setNoReadInfo(table);
        models()->setPushInfo(QVariantMap{{"5", 1}, {"6", 1}});
        models()->savePushInfo();
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());
        const int noReadPosts = g_noReadPosts;
        const int pushShowPosts = g_pushShowPosts;
        for (int tag : {1, 2, 10, 3, 4, 8, 5, 7})
            tap(home, tag);
        // Lets any queued opening or post run before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(t.nav()->topViewController(), home);
        // Nothing is marked as read for a screen that was never shown.
        QCOMPARE(*models()->noReadInfo(), table);
        QCOMPARE(*models()->pushInfo(), QVariantMap({{"5", 1}, {"6", 1}}));
        QCOMPARE(g_noReadPosts, noReadPosts);
        QCOMPARE(g_pushShowPosts, pushShowPosts);
    }

    // The estate button needs at least two estates; zero and one give none.
    void estateSwitchOnlyWithTwoEstatesOrMore_data()
    {
        QTest::addColumn<int>("estates");
        QTest::addColumn<bool>("button");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("three") << 3 << true;
    }

    void estateSwitchOnlyWithTwoEstatesOrMore()
    {
        QFETCH(int, estates);
        QFETCH(bool, button);
        signInStaff(allModules, estates);
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QCOMPARE(home->navigationItem()->rightBarButton() != nullptr, button);
        if (button) {
            QPushButton* exchange = home->exchangeButton();
            QCOMPARE(home->navigationItem()->rightBarButton(), exchange);
            QCOMPARE(exchange->text(), QString("切换小区"));
            QCOMPARE(exchange->size(), QSize(70, 44));
        }
    }

    // Picking the third estate changes the estate in memory, the estate line and the overlay, but
    // not the store or the loaded data.
    void estateSwitchChangesTheNextRequestsEstateOnly()
    {
        signInStaff(allModules, 3);
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());
        QTest::mouseClick(home->exchangeButton(), Qt::LeftButton);
        Alert* sheet = t.waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->style(), Alert::Style::ActionSheet);
        QCOMPARE(sheet->title(), QString("请选择小区"));
        // The sheet lists the estates in their order, with cancel last.
        QCOMPARE(sheet->buttonTitles(), QStringList({"翠湖花园", "锦江名苑", "临江苑", "取消"}));
        t.shot("app_home_staff_estates");
        QVERIFY(sheet->pressButton("临江苑"));
        QCoreApplication::processEvents();

        QCOMPARE(home->houseDescLabel()->text(), QString("小区：临江苑      --赵师傅"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("切换小区成功"));
        QCOMPARE(models()->workerInfo().courtId, 12);
        QCOMPARE(models()->workerInfo().courtName, QString("临江苑"));
        // The next request carries the new estate; the store keeps the one of the sign-in.
        FunctionManager::sharedInstance()->requestNotRead();
        // The poll after the switch carries the new estate id, 12.
        QCOMPARE(t.awaitRequest(*m_server, pollPath()).json.value("VillageID").toString(), QString("12"));
        QCOMPARE(SQLiteManager::sharedInstance()->fetchWorkerInfo().courtId, 7);
        // Nothing is reloaded.
        QCOMPARE(m_server->requestCount(adPath()), 1);
    }

    void estateSwitchCancelled()
    {
        signInStaff(allModules, 3);
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());
        // Dismissed first, so the Hidden check below sees only what the cancelled switch did.
        ProgressHud::dismiss();
        home->exchangeCourt();
        QVERIFY(t.pressAlertButton("取消"));
        QCoreApplication::processEvents();
        QCOMPARE(models()->workerInfo().courtId, 7);
        QCOMPARE(home->houseDescLabel()->text(), QString("小区：翠湖花园      --赵师傅"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    // The sign-out tile, tag 6, only asks first: cancelling posts nothing, keeps the sign-in and
    // the table, and sends no push request.
    void signOutAsksFirst()
    {
        models()->setNoReadInfo(counters({{"Amount7", 1}}));
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(networkIdle());
        m_posts.clear();
        tap(home, 6);
        Alert* alert = t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->style(), Alert::Style::Alert);
        QCOMPARE(alert->title(), QString());
        QCOMPARE(alert->message(), QString("确认退出"));
        QCOMPARE(alert->buttonTitles(), QStringList({"取消", "退出"}));
        t.shot("app_home_staff_signout");
        QVERIFY(alert->pressButton("取消"));
        QCoreApplication::processEvents();
        QVERIFY(models()->workerInfo().isLogin);
        QVERIFY(models()->noReadInfo());
        QVERIFY(m_posts.isEmpty());
        QCOMPARE(m_server->requestCount(pushPath()), 0);
    }

    void signOutInItsOrder()
    {
        // With a push id set, the home sends it while loading, which is the first push request
        // awaited below.
        models()->setPushTocken(QStringLiteral("push-id-9"));
        models()->setNoReadInfo(counters({{"Amount7", 1}, {"Amount5", 2}}));
        models()->setPushInfo(QVariantMap{{"5", 1}});
        models()->savePushInfo();
        UserDefaults::standard().setObject("loginUserType", 2);
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QVERIFY(m_server->waitForRequestsTo(pushPath(), 1, kWaitMs)); // the id of the loading
        QTRY_VERIFY(networkIdle());
        NotificationCenter::defaultCenter().post("updateNoReadInfo");
        QVERIFY(dotShown(home, 1));
        // A mark held in memory but never saved.
        models()->pushInfo()->insert("6", 1);
        // Cleared so that m_posts holds just the notifications of the sign-out.
        m_posts.clear();

        tap(home, 6);
        QVERIFY(t.pressAlertButton("退出"));
        QTRY_COMPARE(m_posts.size(), 3);

        // The empty id is sent (unlike a missing one), with the session it still had.
        const FixtureRequest clear = t.awaitRequest(*m_server, pushPath(), 2);
        // The default "x" tells a missing key from an empty one: only a present, empty id gives
        // "".
        QCOMPARE(clear.json.value("ChannelID").toString("x"), QString(""));
        // Channel type, user id and session all go as strings.
        QCOMPARE(clear.json.value("ChannelType").toString(), QString("2"));
        QCOMPARE(clear.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(clear.json.value("Session").toString(), QString("S-W"));

        QCOMPARE(m_posts.at(0).first, QString("updatePushShow"));
        QCOMPARE(m_posts.at(1).first, QString("goToLogin"));
        QCOMPARE(m_posts.at(2).first, QString("updateNoReadInfo"));
        // The held marks are dropped before "updatePushShow" (a later read loads the stored ones again); the
        // table goes only after "goToLogin".
        QCOMPARE(m_posts.at(0).second.marks, QVariantMap({{"5", 1}}));
        // Marked signed out and saved first; "退出成功" shows between "updatePushShow" and "goToLogin".
        QVERIFY(!m_posts.at(0).second.signedIn);
        QVERIFY(!m_posts.at(0).second.storedSignedIn);
        QCOMPARE(m_posts.at(0).second.hud, QString());
        QCOMPARE(m_posts.at(1).second.hud, QString("退出成功"));
        // The table still exists at goToLogin and is gone by updateNoReadInfo.
        QVERIFY(m_posts.at(1).second.hasTable);
        QVERIFY(!m_posts.at(2).second.hasTable);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("退出成功"));
        QVERIFY(!models()->noReadInfo());
        QVERIFY(!dotShown(home, 1));

        // Signed out in memory and in the store; the stored session token is gone with it.
        QVERIFY(!models()->workerInfo().isLogin);
        const WorkerInfo stored = SQLiteManager::sharedInstance()->fetchWorkerInfo();
        QVERIFY(!stored.isLogin);
        QCOMPARE(stored.workerId, QString("13900000001"));
        QVERIFY(stored.session.isEmpty());
        // The stored session is removed from the credential store as well.
        QVERIFY(CredentialStore::shared()
                    .read(SQLiteManager::credentialKey(SQLiteManager::kTableWorker, "session"))
                    .notFound);
        // What stays: the remembered password, the user type, the lists in memory.
        QCOMPARE(stored.password, QString("pw123456"));
        QCOMPARE(models()->userType(), 2u);
        QCOMPARE(UserDefaults::standard().objectForKey("loginUserType").toInt(), 2);
        QCOMPARE(models()->courtsArray().size(), 2);
        QCOMPARE(models()->moduleArray().size(), allModules.size());
        // Nobody is signed in: the timer's polls send nothing.
        QVERIFY(!FunctionManager::sharedInstance()->requestNotRead());
    }

    // Only ads of type 5 enter the carousel, two of the three here; the type 1 ad is skipped.
    void carouselOfTypeFiveAboveTheGrid()
    {
        // Only the first staff picture is served; the carousel is checked for its entries, not for
        // both images.
        m_server->serveStatic("images/staff.png", pngBytes(QColor(30, 120, 200)), "image/png");
        m_server->setJsonReply(adPath(),
                               envelope(1, QJsonArray{ad(1, "images/resident.png", "http://x.test/"),
                                                      ad(5, "images/staff.png", "http://x.test/s"),
                                                      ad(5, "images/staff2.png", "")}));
        ScreenTest t;
        AdminMainViewController* home = pushHome(t);
        QTRY_VERIFY(home->bannerView());
        BannerView* banner = home->bannerView();
        QCOMPARE(banner->parentWidget(), home->scrollView()->contentView());
        // The carousel sits in the scrolling content, 20 points down, full width and 51 high.
        QCOMPARE(banner->geometry(), QRect(0, 20, 320, 51));
        QCOMPARE(banner->dataArray().size(), 2);
        QVERIFY(banner->isAutoRunning());
        const FixtureRequest request = m_server->lastRequestTo(adPath());
        QCOMPARE(request.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(request.json.value("VillageID").toString(), QString("7"));

        banner->selectPage(1); // an empty link
        QCoreApplication::processEvents();
        QCOMPARE(t.nav()->topViewController(), home);
        // The first page has a link, and it opens in a web screen titled 详情 without the web module
        // loading, as setUpProgram arranged.
        banner->selectPage(0);
        QTRY_COMPARE(t.nav()->count(), 3);
        auto* page = qobject_cast<WebViewController*>(t.nav()->topViewController());
        QVERIFY(page);
        QCOMPARE(page->url(), QString("http://x.test/s"));
        QCOMPARE(page->title(), QString("详情"));
        QVERIFY(!WebModule::isLoaded());
    }

    // Rows for checkReplyShowsNoCarousel: with no type-5 ad nothing shows, a refused reply shows
    // its Result, and an isSuccess of -2 shows the sign-in prompt and the login screen.
    void advertisementReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("login");
        QTest::newRow("none of type 5") << envelope(1, QJsonArray{ad(1, "a.png", "")}) << "" << false;
        QTest::newRow("refused") << envelope(0, QJsonArray{ad(5, "a.png", "")}, "暂无广告") << "暂无广告"
                                 << false;
        QTest::newRow("expired") << envelope(-2, QJsonArray(), "登录过期") << "请先登录" << true;
    }

    void advertisementReplies()
    {
        checkReplyShowsNoCarousel(*m_server, [this](ScreenTest& t) { return pushHome(t); });
    }

    void screenshots()
    {
        // Uses the sample server's image when the file is found, and a plain blue picture
        // otherwise.
        QFile adImage(QFINDTESTDATA("../../sample-server/data/static/images/ad_staff.png"));
        m_server->serveStatic("images/ad_staff.png",
                              adImage.open(QIODevice::ReadOnly) ? adImage.readAll() : pngBytes(Qt::blue),
                              "image/png");
        m_server->setJsonReply(adPath(), envelope(1, QJsonArray{ad(5, "images/ad_staff.png", "")}));
        models()->setNoReadInfo(counters({{"Amount8", 2}, {"Amount7", 1}, {"Amount6", 1}}));
        {
            ScreenTest t;
            AdminMainViewController* home = pushHome(t);
            QTRY_VERIFY(home->bannerView());
            // Waits until the picture is in the image cache, so the shot includes it.
            QTRY_VERIFY(!ImageLoader::shared().cachedImage(m_server->url("images/ad_staff.png")).isNull());
            NotificationCenter::defaultCenter().post("updateNoReadInfo");
            QVERIFY(!t.shot("app_home_staff").isEmpty());
        }
        // Three modules and one estate, for a shot with few tiles and no estate button.
        signInStaff({22, 27, 39}, 1);
        {
            ScreenTest t;
            pushHome(t);
            QTRY_VERIFY(networkIdle());
            QVERIFY(!t.shot("app_home_staff_worker").isEmpty());
        }
    }
};

QTEST_MAIN(TestAdminMainViewController)
#include "tst_adminmainviewcontroller.moc"
