/*
 * Tests for the staff member's estate picker, driven against a fixture server. init gives each
 * test a fresh store and a staff session (user type 2, court 7), and cleanup waits for every
 * request to end. Each test builds a Stage, sets the reply for the estates path, and only then
 * opens the picker, because the picker sends its request as it is pushed. Hanging replies let a
 * test check the screen before the reply and then release it. The data-driven reply test covers
 * what each kind of reply does to the rows, the tip, the overlay and the estates held by the
 * session and the store.
 */
#include "Common/net/JsonReading.h"
#include "app/accounts/CourtListViewController.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"
#include "tests/app/SignInFixture.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace SignIn;

namespace {
// The only path the picker asks; every test sets its reply here before opening the picker.
const QString kEstatesPath = QStringLiteral("services/GetVillageAccess.ashx");

// Gives one entry per row of section 0, with "<not shown>" where no cell comes back, so the list
// length always equals the row count.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        texts << (cell ? cell->textLabel()->text() : QStringLiteral("<not shown>"));
    }
    return texts;
}

// Turns each estate into "id:name", so {12, "西山小区"} becomes "12:西山小区" and an estate with no name
// becomes "5:".
QStringList namesOf(const QList<CourtInfo>& courts)
{
    QStringList names;
    for (const CourtInfo& c : courts)
        names << QStringLiteral("%1:%2").arg(c.courtId).arg(c.courtName);
    return names;
}

// Presses at `from`, moves in `steps` equal parts and releases at `to`. From (160,60) to (160,300)
// in 4 steps, the moves land at y 120, 180, 240 and 300.
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 4)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// The picker above a blank screen, with the estates the session holds.
struct Stage
{
    // Attaches the server before anything is pushed, and puts a blank screen on the stack first
    // for the picker to sit above.
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }
    // Records every estate the picker hands back in `chosen`, in tap order.
    void open()
    {
        picker = new CourtListViewController;
        picker->setSelectBack([this](const CourtInfo& court) { chosen << court; });
        t.push(picker);
    }
    // Also false when the picker has no tip label at all.
    bool tipShown() const { return picker->tipLabel() && picker->tipLabel()->isVisible(); }

    FixtureServer server;
    ScreenTest t;
    // Guarded pointer, so a test can see the picker has been deleted after it leaves.
    QPointer<CourtListViewController> picker;
    QList<CourtInfo> chosen;
};

// The estates a session may hold before the picker opens; rows show their names in this order.
const QList<CourtInfo> kStored{{7, "翠湖花园"}, {9, "锦江名苑"}};
} // namespace

// The staff member's estate picker.
class TestCourtList : public QObject
{
    Q_OBJECT

private slots:
    // The picker's request carries this worker's id as UserID and this court, as the string "7",
    // as VillageID.
    void init()
    {
        QVERIFY(freshStart());
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setUserType(2);
        models->workerInfo().workerId = "13900000001";
        models->workerInfo().isLogin = true;
        models->workerInfo().courtId = 7;
    }

    // Fails the test when requests are still open after the wait.
    void cleanup() { QVERIFY(finish()); }

    void asksForTheStaffMembersEstates()
    {
        Stage s;
        s.server.setJsonReply(kEstatesPath, estatesReply({}));
        s.open();
        QCOMPARE(s.picker->title(), QStringLiteral("选择小区"));
        UITableViewCus* table = s.picker->tableView();
        QVERIFY(table);
        // The table fills the whole picker.
        QCOMPARE(table->geometry(), s.picker->rect());
        QCOMPARE(table->rowHeight(), 48.0);
        QCOMPARE(table->separatorStyle(), TableView::SeparatorStyle::SingleLine);
        QVERIFY(s.picker->refreshControl());
        QCOMPARE(s.picker->refreshControl()->tableView(), table);
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kEstatesPath);
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13900000001"));
        QCOMPARE(r.json.value("VillageID").toString(), QStringLiteral("7"));
    }

    // What a reply does to the rows, the tip, the overlay and the session's (and the store's) estates.
    void reply_data()
    {
        // `stored` means the session holds kStored before the picker opens. `rows` are the row
        // texts after the reply. `overlay` is the text showing after the reply, empty when none.
        // `toLogin` means the login screen ends up on top.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("toLogin");

        const QStringList storedRows{"翠湖花园", "锦江名苑"};
        // Ids arrive as a string, a number or not at all, and names may be missing; extra keys are
        // ignored. A missing name gives an empty row, and a missing id reads as 0.
        const QJsonArray list{QJsonObject{{"VillageID", "3"}, {"VillageName", "东湖小区"}},
                              QJsonObject{{"VillageID", 12}, {"VillageName", "西山小区"}, {"Other", "x"}},
                              QJsonObject{{"VillageName", "无编号小区"}}, QJsonObject{{"VillageID", "5"}}};
        const QStringList listRows{"东湖小区", "西山小区", "无编号小区", ""};
        QTest::newRow("a list") << true << estatesReply(list) << listRows << false << "" << false;
        QTest::newRow("a list, nothing stored")
            << false << estatesReply(list) << listRows << false << "" << false;
        QTest::newRow("an empty list") << true << estatesReply({}) << QStringList() << true << "" << false;
        // When Data is not an array, the reply counts as an empty list: no rows, and the tip
        // shows.
        QTest::newRow("Data not a list")
            << true << QJsonObject{{"isSuccess", 1}, {"Data", ""}} << QStringList() << true << "" << false;
        // Here isSuccess is the string "1", which still counts as success, so the session's list
        // becomes empty.
        QTest::newRow("Data a dictionary")
            << false << QJsonObject{{"isSuccess", "1"}, {"Data", QJsonObject{}}} << QStringList() << true
            << "" << false;
        // isSuccess -2 keeps the stored rows, shows "请先登录" instead of the reply's Result, and
        // opens the login screen.
        QTest::newRow("session expired") << true << QJsonObject{{"isSuccess", -2}, {"Result", "登录超时"}}
                                         << storedRows << false << "请先登录" << true;
        // A plain failure shows the reply's Result and leaves the rows as they were.
        QTest::newRow("failure") << true << QJsonObject{{"isSuccess", 0}, {"Result", "查询失败"}}
                                 << storedRows << false << "查询失败" << false;
        QTest::newRow("failure, nothing stored")
            << false << QJsonObject{{"isSuccess", 0}, {"Result", "查询失败"}} << QStringList() << false
            << "查询失败" << false;
    }

    void reply()
    {
        QFETCH(bool, stored);
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, rows);
        QFETCH(bool, tip);
        QFETCH(QString, overlay);
        QFETCH(bool, toLogin);
        // Set before the Stage so the picker finds the estates when it opens.
        if (stored)
            ModelsManager::sharedInstance()->setCourtsArray(kStored);
        // Kept to check that a reply that is not a success leaves the session's estates untouched.
        const QList<CourtInfo> before = ModelsManager::sharedInstance()->courtsArray();

        Stage s;
        // The reply is held back until releaseHung, so the screen can be checked before it
        // arrives.
        s.server.setReply(kEstatesPath, FixtureReply::json(reply).hanging());
        s.open();
        // Stored estates show at once, quietly; with none the overlay says to wait.
        const QStringList storedRows = stored ? QStringList{"翠湖花园", "锦江名苑"} : QStringList();
        QCOMPARE(rowTexts(s.picker->tableView()), storedRows);
        QCOMPARE(ProgressHud::isVisible(), !stored);
        if (!stored)
            QCOMPARE(ProgressHud::text(), QStringLiteral("请稍候..."));

        QVERIFY(s.server.waitForRequestsTo(kEstatesPath, 1));
        s.server.releaseHung();
        // Once no request is running, the reply has been handled.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(rowTexts(s.picker->tableView()), rows);
        QCOMPARE(s.tipShown(), tip);
        if (tip)
            QCOMPARE(s.picker->tipLabel()->text(), QStringLiteral("暂无小区"));
        QCOMPARE(ProgressHud::isVisible() ? ProgressHud::text() : QString(), overlay);
        QCOMPARE(qobject_cast<LoginViewController*>(s.t.nav()->topViewController()) != nullptr, toLogin);
        QVERIFY(!s.picker->refreshControl()->isRefreshing());

        // A successful reply becomes the session's list and the store's; anything else leaves both.
        const bool replaced = intOf(reply.value("isSuccess")) == 1;
        const QList<CourtInfo> session = ModelsManager::sharedInstance()->courtsArray();
        if (replaced) {
            QCOMPARE(session.size(), rows.size());
            if (!rows.isEmpty()) {
                QCOMPARE(namesOf(session), (QStringList{"3:东湖小区", "12:西山小区", "0:无编号小区", "5:"}));
            }
        } else {
            QCOMPARE(session, before);
        }
        // In every row, the store ends up holding the same list as the session.
        QCOMPARE(SQLiteManager::sharedInstance()->fetchCourt(), session);
        // Screenshots are taken for only two rows.
        if (QByteArray(QTest::currentDataTag()) == "a list")
            s.t.shot("app_court_list");
        if (QByteArray(QTest::currentDataTag()) == "an empty list")
            s.t.shot("app_court_list_empty");
    }

    // Taps the second stored row (index 1) while the first reply is still held back, so the
    // handover uses the stored estate {9, "锦江名苑"}.
    void aTapBeforeTheFirstReplyHandsOverTheStoredEstate()
    {
        ModelsManager::sharedInstance()->setCourtsArray(kStored);
        Stage s;
        s.server.setReply(kEstatesPath, FixtureReply::json(estatesReply({})).hanging());
        s.open();
        s.picker->tableView()->selectRowAtIndexPath({0, 1});
        QCOMPARE(s.chosen, (QList<CourtInfo>{{9, "锦江名苑"}}));
        // The picker neither leaves nor changes the staff record: that is the opener's business.
        QCOMPARE(s.t.nav()->topViewController(), s.picker.data());
        QCOMPARE(ModelsManager::sharedInstance()->workerInfo().courtId, qint64(7));
        // The picker deselects the row after the handover.
        QVERIFY(!s.picker->tableView()->indexPathForSelectedRow().isValid());
        s.t.shot("app_court_list_stored");
    }

    // The picker is pushed directly with no handover block set, so a tap leaves the screen as it
    // was.
    void withoutABlockTapsDoNothing()
    {
        ModelsManager::sharedInstance()->setCourtsArray(kStored);
        Stage s;
        s.server.setReply(kEstatesPath, FixtureReply::json(estatesReply({})).hanging());
        auto* picker = new CourtListViewController;
        s.t.push(picker);
        picker->tableView()->selectRowAtIndexPath({0, 0});
        QCOMPARE(s.t.nav()->topViewController(), picker);
    }

    // The first reply answers at once to fill the rows. The second is held back so the refreshing
    // state can be checked.
    void pullAsksAgainAndStopsWithTheReply()
    {
        ModelsManager::sharedInstance()->setCourtsArray(kStored);
        Stage s;
        s.server.setJsonReply(kEstatesPath,
                              estatesReply({QJsonObject{{"VillageID", "7"}, {"VillageName", "翠湖花园"}}}));
        s.open();
        QTRY_COMPARE(s.picker->tableView()->numberOfRowsInSection(0), 1);

        s.server.setReply(
            kEstatesPath,
            FixtureReply::json(estatesReply({QJsonObject{{"VillageID", "8"}, {"VillageName", "新小区"}}}))
                .hanging());
        // Dragging down 240 points from near the top of the viewport starts the pull.
        drag(s.picker->tableView()->viewport(), QPoint(160, 60), QPoint(160, 300));
        QVERIFY(s.picker->refreshControl()->isRefreshing());
        QVERIFY(s.server.waitForRequestsTo(kEstatesPath, 2));
        // A pull never puts up the overlay.
        QVERIFY(!ProgressHud::isVisible());
        s.t.shot("app_court_list_refreshing");
        s.server.releaseHung();
        QTRY_VERIFY(!s.picker->refreshControl()->isRefreshing());
        QCOMPARE(rowTexts(s.picker->tableView()), QStringList{"新小区"});
    }

    // The first reply empties the rows. The second request is dropped and times out after 300 ms.
    void aRequestWithoutReplyStopsThePull()
    {
        ModelsManager::sharedInstance()->setCourtsArray(kStored);
        Stage s;
        s.server.setReply(kEstatesPath, FixtureReply::json(estatesReply({})).hanging());
        s.open();
        QVERIFY(s.server.waitForRequestsTo(kEstatesPath, 1));
        s.server.releaseHung();
        QTRY_COMPARE(s.picker->tableView()->numberOfRowsInSection(0), 0);

        NetDataManager::sharedInstance()->setTimeOutMs(300);
        s.server.setReply(kEstatesPath, FixtureReply::dropped());
        // The session's estates are put back and the table reloaded, so rows show again before the
        // pull.
        ModelsManager::sharedInstance()->setCourtsArray(kStored);
        s.picker->tableView()->reloadData();
        drag(s.picker->tableView()->viewport(), QPoint(160, 60), QPoint(160, 300));
        QVERIFY(s.picker->refreshControl()->isRefreshing());
        // The client shows its message and delivers no reply; the rows stay, the control stops.
        QTRY_VERIFY(!s.picker->refreshControl()->isRefreshing());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(rowTexts(s.picker->tableView()), (QStringList{"翠湖花园", "锦江名苑"}));
        QCOMPARE(ModelsManager::sharedInstance()->courtsArray(), kStored);
        // Puts back the default timeout for the tests that follow.
        NetDataManager::sharedInstance()->setTimeOutMs(NetDataManager::kDefaultTimeOutMs);
    }

    // The picker leaves while its request is held back.
    void leavingBeforeTheReplyLeavesTheEstates()
    {
        ModelsManager::sharedInstance()->setCourtsArray(kStored);
        Stage s;
        s.server.setReply(kEstatesPath, FixtureReply::json(estatesReply({})).hanging());
        s.open();
        QVERIFY(s.server.waitForRequestsTo(kEstatesPath, 1));
        s.picker->back();
        // Runs the deferred deletion, so the picker is gone before the reply is released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(s.picker.isNull());
        s.server.releaseHung();
        // The reply still arrives, and is dropped.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(NetDataManager::sharedInstance()->waitingCount(), 0);
        QCOMPARE(ModelsManager::sharedInstance()->courtsArray(), kStored);
        QCOMPARE(SQLiteManager::sharedInstance()->fetchCourt(), kStored);
    }
};

// Runs every private slot in order, with init before and cleanup after each test.
QTEST_MAIN(TestCourtList)
#include "tst_courtlist.moc"
