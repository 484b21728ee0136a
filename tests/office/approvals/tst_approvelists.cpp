/*
 * Tests the approver list screen and the my-approvals list screen against a recording fixture
 * server: each test builds a Stage, sets the replies for the list path, pushes a screen and then
 * checks what was requested and what was drawn. The checks cover the fields of each request, the
 * row texts, the tip label, the overlay and which screen ends up on top. Rows are read back
 * through rowTexts, which joins each cell's description and status. init signs a staff user in
 * before every test and cleanup requires finish() to succeed, so each test starts from fresh
 * program state in the temporary directory.
 */
#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/approvals/MyApproveDetailViewController.h"
#include "office/approvals/MyApproveListCell.h"
#include "office/approvals/MyApproveListViewController.h"
#include "platform/RefreshControl.h"
#include "tests/office/approvals/ApprovalStage.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;
using namespace ApprovalStage;

namespace {
// Builds one row in the shape the list screens read. The state may be a number or a text, so tests
// can check that both forms map to a status label; myListAsksForMine passes "3" as text.
QJsonObject row(int id, const QString& title, const QJsonValue& state)
{
    return {{"AuditID", id},
            {"FLOWName", "费用报销"},
            {"AuditName", title},
            {"AuditState", state},
            {"CreateTime", "2026-12-10 09:12"}};
}

// Reads every row of section 0 as "description|status". A row whose cell is not returned gives
// "<not shown>", so a missing cell still shows up in a list comparison instead of being skipped.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
        auto* cell = static_cast<MyApproveListCell*>(table->cellForRowAtIndexPath({0, r}));
        texts << (cell ? cell->descLabel()->text() + "|" + cell->statusLabel()->text() : "<not shown>");
    }
    return texts;
}

// A null tip label counts as not shown, and the text must match exactly.
bool tipShown(SuperViewController* screen, const QString& text)
{
    return screen->tipLabel() && screen->tipLabel()->isVisible() && screen->tipLabel()->text() == text;
}

// Per-test fixture that points the screen harness at the server and records requests, so
// awaitRequest, requestCount and lastRequestTo can inspect what was sent. The server is declared
// first, so it exists when the constructor body uses it and is destroyed after t.
struct Stage
{
    Stage()
    {
        t.useServer(server);
        server.setRecording(true);
    }
    FixtureServer server;
    ScreenTest t;
};
} // namespace

// The two approval lists: what they ask for, what each reply does, and the way into the details.
class TestApproveLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-approvelists"), m_dir.filePath("settings")));
    }
    void init()
    {
        freshStart(m_dir);
        signInStaff();
    }
    // A failing finish() fails the test that just ran.
    void cleanup() { QVERIFY(finish()); }

    // The approver list opens on its first tab and asks with AlreadyWork "2", user 7 and no
    // PageIndex. A click on the second tab asks with "1". The second reply is held, so the test
    // can look at the screen while that request is still open.
    void tabsAskForTheirKind()
    {
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{row(1, "水泵维修", 1), row(2, "年假", 4)}));
        auto* list = new ApproveListViewController;
        s.t.push(list);
        QCOMPARE(list->title(), QStringLiteral("审批列表"));
        QCOMPARE(list->typeItemView()->tabs().size(), 2);
        QCOMPARE(list->typeItemView()->tabAt(0)->text(), QStringLiteral("未处理"));
        QCOMPARE(list->typeItemView()->tabAt(1)->text(), QStringLiteral("已处理"));
        const FixtureRequest first = ScreenTest::awaitRequest(s.server, kListPath);
        QCOMPARE(first.json.value("AlreadyWork").toString(), QStringLiteral("2"));
        QCOMPARE(first.json.value("UserID").toString(), QStringLiteral("7"));
        QVERIFY(!first.json.contains("PageIndex"));
        // A state outside 1 to 3 shows no text.
        QTRY_COMPARE(rowTexts(list->tableView()), (QStringList{"水泵维修|审批中", "年假|"}));
        // Row height is compared exactly as a double, so any change to the cell height must update
        // this value.
        QCOMPARE(list->tableView()->rowHeight(), 110.0);
        QVERIFY(!ProgressHud::isVisible());
        // Many rows, one reply: no footer to page on.
        QVERIFY(!list->tableView()->tableFooterView() || list->tableView()->tableFooterView()->height() == 0);
        s.t.shot("office_approve_list");

        // Another tab while rows are shown: no overlay, the rows stay until the reply.
        const int before = s.server.requestCount(kListPath);
        // hanging() holds this reply until releaseHung(). Until then, the two rows from the first
        // reply must still be shown and no progress overlay may appear.
        s.server.setReply(kListPath, FixtureReply::json(ok(QJsonArray{row(3, "采购", 2)})).hanging());
        QTest::mouseClick(list->typeItemView()->tabAt(1), Qt::LeftButton);
        QVERIFY(s.server.waitForRequestsTo(kListPath, before + 1));
        QCOMPARE(s.server.lastRequestTo(kListPath).json.value("AlreadyWork").toString(), QStringLiteral("1"));
        QCOMPARE(list->currentStatus(), qint64(1));
        QVERIFY(!ProgressHud::isVisible());
        QCOMPARE(rowTexts(list->tableView()).size(), 2);
        s.server.releaseHung();
        // After the release, the rows are replaced, not appended: only the single row from the
        // second reply remains.
        QTRY_COMPARE(rowTexts(list->tableView()), QStringList{"采购|审批通过"});
    }

    // My-approvals asks with AlreadyWork "3", and its right button pushes the form for starting an
    // approval.
    void myListAsksForMine()
    {
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{row(9, "会议茶歇", "3")}));
        auto* list = new MyApproveListViewController;
        s.t.push(list);
        QCOMPARE(list->title(), QStringLiteral("我的审批"));
        QCOMPARE(ScreenTest::awaitRequest(s.server, kListPath).json.value("AlreadyWork").toString(),
                 QStringLiteral("3"));
        QTRY_COMPARE(rowTexts(list->tableView()), QStringList{"会议茶歇|审批不通过"});
        s.t.shot("office_my_approve_list");
        QCOMPARE(list->rightButton()->text(), QStringLiteral("发起审批"));
        QTest::mouseClick(list->rightButton(), Qt::LeftButton);
        QVERIFY(qobject_cast<AddApproveViewController*>(s.t.nav()->topViewController()));
    }

    // Reply shapes and failures, on both screens.
    void reply_data()
    {
        // Each case runs once per screen, with the tag prefixed by the screen. The columns give
        // the expected rows, tip, overlay text and whether the login screen ends up on top.
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("toLogin");
        // The row from the first load, which must survive a failed reload.
        const QStringList kept{"旧审批|审批中"};
        for (bool mine : {false, true}) {
            const QString emptyTip = mine ? "暂无审批" : "暂无相关审批";
            const QByteArray who = mine ? "mine: " : "approver: ";
            QTest::newRow(who + "empty list")
                << mine << ok(QJsonArray{}) << QStringList() << emptyTip << "" << false;
            // A Data value that is not an array is handled like an empty list: no rows and the
            // screen's own empty tip.
            QTest::newRow(who + "Data a text") << mine << ok("") << QStringList() << emptyTip << "" << false;
            QTest::newRow(who + "Data an object")
                << mine << ok(QJsonObject{{"AuditID", 1}}) << QStringList() << emptyTip << "" << false;
            // A non-object entry still yields one row, with both labels empty, so it reads as "|".
            QTest::newRow(who + "a row not an object")
                << mine << ok(QJsonArray{"x"}) << QStringList{"|"} << ""
                << "" << false;
            QTest::newRow(who + "failure") << mine << failed("查询失败") << kept << ""
                                           << "查询失败" << false;
            // Code -2 marks an expired session: the old rows stay, the sign-in prompt shows as the
            // overlay and the login screen is pushed.
            QTest::newRow(who + "expired") << mine << failed("登录超时", -2) << kept << ""
                                           << "请先登录" << true;
        }
    }
    // Loads one row first so there is something to keep. It then swaps the reply and reloads
    // through reRequestData, the same call the other tests use.
    void reply()
    {
        QFETCH(bool, mine);
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, rows);
        QFETCH(QString, tip);
        QFETCH(QString, overlay);
        QFETCH(bool, toLogin);
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{row(1, "旧审批", 1)}));
        ApproveListScreen* list = mine ? static_cast<ApproveListScreen*>(new MyApproveListViewController)
                                       : new ApproveListViewController;
        s.t.push(list);
        QTRY_COMPARE(rowTexts(list->tableView()).size(), 1);
        // Waits until the first request is no longer counted as running, so the reply swapped in
        // below belongs only to the reload.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);

        s.server.setJsonReply(kListPath, reply);
        list->reRequestData();
        // QTRY waits for the overlay to reach the expected text. An empty expectation passes once
        // no overlay is shown.
        QTRY_COMPARE(ApprovalStage::overlay(), overlay);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(rowTexts(list->tableView()), rows);
        if (!tip.isEmpty())
            QVERIFY(tipShown(list, tip));
        else
            QVERIFY(!list->tipLabel() || !list->tipLabel()->isVisible());
        QCOMPARE(qobject_cast<LoginViewController*>(s.t.nav()->topViewController()) != nullptr, toLogin);
        // Only one data row is captured as a screenshot.
        if (QByteArray(QTest::currentDataTag()) == "approver: empty list")
            s.t.shot("office_approve_list_empty");
    }

    // A row opens its detail; coming back asks for the same tab again without an overlay.
    void rowOpensDetailAndReturnReloads_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::newRow("approver") << false;
        QTest::newRow("mine") << true;
    }
    // Detail and message replies are held, so the detail screen stays waiting while the list is
    // checked. Row 1 carries id 42, so the detail's id and the AuditID it requests prove that the
    // selected row, not the first one, was opened.
    void rowOpensDetailAndReturnReloads()
    {
        QFETCH(bool, mine);
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{row(1, "甲", 1), row(42, "乙", 1)}));
        s.server.setReply(kDetailPath, FixtureReply::json(ok(QJsonObject{})).hanging());
        s.server.setReply(kMessagesPath, FixtureReply::json(ok(QJsonArray{})).hanging());
        ApproveListScreen* list = mine ? static_cast<ApproveListScreen*>(new MyApproveListViewController)
                                       : new ApproveListViewController;
        s.t.push(list);
        QTRY_COMPARE(rowTexts(list->tableView()).size(), 2);
        // On the approver screen, the second tab is selected first. The reload after coming back
        // can then be checked to ask for that tab ("1") and not the default one.
        if (!mine) {
            auto* approverList = static_cast<ApproveListViewController*>(list);
            approverList->typeItemView()->setSelectIndex(1);
            QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
            QTRY_COMPARE(rowTexts(list->tableView()).size(), 2);
        }

        list->tableView()->selectRowAtIndexPath({0, 1});
        auto* detail = qobject_cast<ApproveDetailViewController*>(s.t.nav()->topViewController());
        QVERIFY(detail);
        // My-approvals must open the MyApproveDetailViewController subclass, and the approver list
        // must open the base class.
        QCOMPARE(qobject_cast<MyApproveDetailViewController*>(detail) != nullptr, mine);
        QCOMPARE(detail->approveId(), qint64(42));
        QCOMPARE(ScreenTest::awaitRequest(s.server, kDetailPath).json.value("AuditID").toString(),
                 QStringLiteral("42"));
        // The list clears its selection once the detail is pushed.
        QVERIFY(!list->tableView()->indexPathForSelectedRow().isValid());

        const int before = s.server.requestCount(kListPath);
        // Held detail replies are released before going back, so no request is left open when the
        // list reloads.
        s.server.releaseHung();
        detail->back();
        QVERIFY(s.server.waitForRequestsTo(kListPath, before + 1));
        QCOMPARE(s.server.lastRequestTo(kListPath).json.value("AlreadyWork").toString(),
                 mine ? QStringLiteral("3") : QStringLiteral("1"));
        QCOMPARE(ApprovalStage::overlay(), QString());
    }

    // With no rows on screen, a tab change does show the waiting overlay, unlike the tab change in
    // tabsAskForTheirKind where rows were shown. The overlay is checked while the reply is still
    // held.
    void emptyListShowsTheOverlayOnTabChange()
    {
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{}));
        auto* list = new ApproveListViewController;
        s.t.push(list);
        QTRY_VERIFY(tipShown(list, "暂无相关审批"));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        const int before = s.server.requestCount(kListPath);
        s.server.setReply(kListPath, FixtureReply::json(ok(QJsonArray{})).hanging());
        list->typeItemView()->setSelectIndex(1);
        QCOMPARE(ApprovalStage::overlay(), QStringLiteral("请稍候..."));
        QVERIFY(s.server.waitForRequestsTo(kListPath, before + 1));
        s.server.releaseHung();
        QTRY_COMPARE(ApprovalStage::overlay(), QString());
    }

    // A request that gets no reply at all must still end pull-to-refresh and leave the existing
    // row in place. beginRefreshing before reRequestData stands in for the user's pull.
    void aRequestWithoutReplyStopsThePull()
    {
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{row(1, "甲", 1)}));
        auto* list = new MyApproveListViewController;
        s.t.push(list);
        QTRY_COMPARE(rowTexts(list->tableView()).size(), 1);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        s.server.setReply(kListPath, FixtureReply::dropped());
        list->refreshControl()->beginRefreshing();
        list->reRequestData();
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        QCOMPARE(rowTexts(list->tableView()), QStringList{"甲|审批中"});
    }
};

QTEST_MAIN(TestApproveLists)
#include "tst_approvelists.moc"
