/*
 * Tests the picker that lists approval flows for a new approval. Each case builds a Stage, which
 * points a ScreenTest at a recording FixtureServer, and gives the server a canned reply for the
 * flows path. It then pushes a FlowViewController; when it has a callback, that callback collects
 * each handed-back flow in Stage::chosen. The cases check the request fields, row heights taken
 * from an injected measurer, that a tap hands the tapped row back and pops the picker, that back
 * hands nothing, and how empty, malformed, failed and expired replies show. Before each case init
 * starts fresh and signs staff "7" in, and cleanup requires finish() to pass.
 */
#include "office/approvals/FlowViewController.h"
#include "tests/office/approvals/ApprovalStage.h"

#include <QPointer>
#include <QtTest>

using namespace SignIn;
using namespace ApprovalStage;

namespace {
// Builds one flow row under the keys FLOWID, FLOWName and FLOWDes.
QJsonObject flow(int id, const QString& name, const QString& description)
{
    return {{"FLOWID", id}, {"FLOWName", name}, {"FLOWDes", description}};
}

// Members are built as server, t, chosen and destroyed in reverse, so the ScreenTest goes before
// the server it was given.
struct Stage
{
    Stage()
    {
        t.useServer(server);
        // Recording must be on for awaitRequest to find the picker's request.
        server.setRecording(true);
    }
    // The callback and the measurer are set before the push. Without a callback the picker has
    // none at all, which is what the "without callBack" rows exercise. An empty std::function
    // measurer is not passed on.
    FlowViewController* open(bool withCallBack = true, FlowViewController::Measurer measurer = {})
    {
        auto* picker = new FlowViewController;
        if (withCallBack)
            picker->setCallBack([this](const QJsonObject& f) { chosen << f; });
        if (measurer)
            picker->setMeasurer(std::move(measurer));
        t.push(picker);
        return picker;
    }
    FixtureServer server;
    ScreenTest t;
    QList<QJsonObject> chosen;
};
} // namespace

// The flow picker of the new-approval form.
class TestFlowPicker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-flowpicker"), m_dir.filePath("settings")));
    }
    void init()
    {
        freshStart(m_dir);
        signInStaff("7");
    }
    void cleanup() { QVERIFY(finish()); }

    // Row height: the description's height within the list's width less 38, plus 35.
    void rowHeights()
    {
        Stage s;
        s.server.setJsonReply(kFlowsPath,
                              ok(QJsonArray{flow(1, "费用报销", "报销日常费用"), flow(3, "采购申请", "")}));
        QList<QPair<QString, int>> measured;
        FlowViewController* picker =
            s.open(true, [&measured](const QString& text, const QFont& font, int width) {
                measured.append({text, width});
                Q_UNUSED(font);
                // 40 for the non-empty description gives row 0 a height of 40 + 35 = 75. The empty
                // one gives 0 + 35 = 35 for row 1.
                return text.isEmpty() ? 0.0 : 40.0;
            });
        QCOMPARE(picker->title(), QStringLiteral("选择审批类型"));
        // The request carries the signed-in staff id "7" and organization "1" as strings.
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kFlowsPath);
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("7"));
        QCOMPARE(r.json.value("OrganizationID").toString(), QStringLiteral("1"));
        // QTRY because the reply is handled asynchronously after the push.
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(picker->tableView()->rectForRowAtIndexPath({0, 0}).height(), 75);
        QCOMPARE(picker->tableView()->rectForRowAtIndexPath({0, 1}).height(), 35);
        QVERIFY(!measured.isEmpty());
        // The first measurement's width must be the viewport width less 38.
        QCOMPARE(measured.first().second, picker->tableView()->viewport()->width() - 38);
        s.t.shot("office_flow_picker");
    }

    void aTapHandsTheFlowBackAndPops_data()
    {
        QTest::addColumn<bool>("withCallBack");
        QTest::newRow("with callBack") << true;
        QTest::newRow("without callBack") << false;
    }
    void aTapHandsTheFlowBackAndPops()
    {
        QFETCH(bool, withCallBack);
        Stage s;
        s.server.setJsonReply(kFlowsPath, ok(QJsonArray{flow(1, "费用报销", "a"), flow(2, "请假申请", "b")}));
        // QPointer, so the check after the pop still holds if the picker has been deleted.
        QPointer<FlowViewController> picker = s.open(withCallBack);
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 2);
        // Row 1 holds flow 2, so the FLOWID check proves the handed-back object is the tapped row
        // and not the first.
        picker->tableView()->selectRowAtIndexPath({0, 1});
        // Checked without QTRY: the callback runs within the selection call.
        QCOMPARE(s.chosen.size(), withCallBack ? 1 : 0);
        if (withCallBack)
            QCOMPARE(s.chosen.first().value("FLOWID").toInt(), 2);
        // The pop is awaited because it is not done by the time selection returns.
        QTRY_VERIFY(s.t.nav()->topViewController() != picker.data());
    }

    void backHandsNothing()
    {
        Stage s;
        s.server.setJsonReply(kFlowsPath, ok(QJsonArray{flow(1, "费用报销", "a")}));
        FlowViewController* picker = s.open();
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 1);
        // back() pops the picker and must not call the callback.
        picker->back();
        QTRY_VERIFY(s.t.nav()->topViewController() != picker);
        QVERIFY(s.chosen.isEmpty());
    }

    // An empty list and a Data field that is no list both show the tip and no overlay. A failure
    // shows the server's message and no tip. Code -2 shows "请先登录" in place of the server's
    // message.
    void replies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("empty") << ok(QJsonArray{}) << 0 << true << "";
        QTest::newRow("Data not a list") << ok("x") << 0 << true << "";
        QTest::newRow("failure") << failed("查询失败") << 0 << false << "查询失败";
        QTest::newRow("expired") << failed("登录超时", -2) << 0 << false << "请先登录";
    }
    void replies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        QFETCH(bool, tip);
        QFETCH(QString, overlay);
        Stage s;
        s.server.setJsonReply(kFlowsPath, reply);
        FlowViewController* picker = s.open();
        // Waits until no request is running, so the reply has been handled before the rows are
        // counted.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(ApprovalStage::overlay(), overlay);
        QCOMPARE(picker->tableView()->numberOfRowsInSection(0), rows);
        // A picker that never made a tip label counts as showing none.
        const bool tipShown = picker->tipLabel() && picker->tipLabel()->isVisible();
        QCOMPARE(tipShown, tip);
        if (tip)
            QCOMPARE(picker->tipLabel()->text(), QStringLiteral("暂无审批类型"));
    }
};

QTEST_MAIN(TestFlowPicker)
#include "tst_flowpicker.moc"
