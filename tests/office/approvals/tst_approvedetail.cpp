/*
 * Tests of the approval detail screens against a fixture server. They cover the detail request,
 * the head view, one row per flow node, the agree and refuse buttons with their confirmation, the
 * message section with its input bar, and the applicant's variant with its resubmission button.
 * Stage::open sets both the detail and the message replies before pushing a screen, so its first
 * requests find them. detail builds a two-node reply whose second node is current and lists the
 * signed-in member. Several tests swap a reply partway through to watch the screen reload after a
 * decision or a message.
 */
#include "Common/views/ImageDetailViewController.h"
#include "office/approvals/ApproveDetailCell.h"
#include "office/approvals/ApproveDetailHeadView.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ModifyApproveViewController.h"
#include "office/approvals/MyApproveDetailViewController.h"
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "platform/ProgressHudView.h"
#include "tests/office/approvals/ApprovalStage.h"
#include "tests/support/TabWalk.h"
#include "tests/support/WindowKeys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;
using namespace ApprovalStage;

namespace {
QJsonObject approver(const QJsonValue& id, const QString& name, int state)
{
    return {{"UserID", id}, {"UserName", name}, {"UserApprovalState", state}};
}

// pictures, canOperate and AuditState vary per test. Node 22 is current; it holds the member 7
// given as a number and a second approver whose name contains a bracket.
QJsonObject detail(int pictures = 0, int canOperate = 1, int state = 1)
{
    QJsonArray pics;
    for (int i = 0; i < pictures; ++i)
        pics.append(
            QJsonObject{{"PicID", 500 + i}, {"Pic", QStringLiteral("upload/approval/%1.jpg").arg(i)}});
    const QJsonArray nodes{
        QJsonObject{{"FLOWNodeID", 21},
                    {"FLOWNodeName", "部门审批"},
                    {"FlowNodeUserIDs", QJsonArray{approver("3", "孙经理", 1)}}},
        QJsonObject{{"FLOWNodeID", 22},
                    {"FLOWNodeName", "经理审批"},
                    {"FlowNodeUserIDs", QJsonArray{approver(7, "赵师傅", 0), approver("9", "王(保安)", 0)}}},
    };
    return {{"AuditID", 101},
            {"FLOWID", 2},
            {"FLOWName", "请假申请"},
            {"AuditName", "年假三天"},
            {"AuditDes", "12月21日至23日休年假，工作已交接。"},
            {"AuditState", state},
            {"CreateUserName", "孙经理"},
            {"CreateUserTel", "13900000003"},
            {"PicList", pics},
            {"FLOWNodeList", nodes},
            {"NowFLOWNodeID", 22},
            {"CanOperate", canOperate}};
}

QJsonObject message(const QString& text)
{
    return {{"UserPic", "upload/head/3.jpg"},
            {"MesUserName", "孙经理"},
            {"MesTime", "2026-12-14 09:30"},
            {"AuditMes", text}};
}

// Row n of section 0 is the n-th flow node. The static_cast assumes the table puts only
// ApproveDetailCell in that section.
ApproveDetailCell* nodeCell(ApproveDetailViewController* screen, int row)
{
    return static_cast<ApproveDetailCell*>(screen->tableView()->cellForRowAtIndexPath({0, row}));
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        server.setRecording(true);
    }
    // Screen is the detail controller type under test. Both replies are set before the push, and
    // the returned pointer belongs to the navigation stack once pushed.
    template <class Screen> Screen* open(const QJsonObject& info, const QJsonArray& messages = {})
    {
        server.setJsonReply(kDetailPath, ok(info));
        server.setJsonReply(kMessagesPath, ok(messages));
        auto* screen = new Screen;
        // 101 matches the AuditID in detail, so the requests and the reply agree.
        screen->setApproveId(101);
        t.push(screen);
        return screen;
    }
    FixtureServer server;
    ScreenTest t;
};
} // namespace

// The approval detail: head, flow nodes with the decision, messages.
class TestApproveDetail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-approvedetail"), m_dir.filePath("settings")));
    }
    void init()
    {
        freshStart(m_dir);
        signInStaff("7");
    }
    void cleanup() { QVERIFY(finish()); }

    void approverSeesNodesAndDecides()
    {
        Stage s;
        auto* screen = s.open<ApproveDetailViewController>(detail(2));
        QCOMPARE(screen->title(), QStringLiteral("审批详情"));
        // The detail request carries AuditID as text, here 101 from setApproveId.
        QCOMPARE(ScreenTest::awaitRequest(s.server, kDetailPath).json.value("AuditID").toString(),
                 QStringLiteral("101"));
        // Two nodes give two rows in a single section; with no messages there is no second
        // section.
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(screen->tableView()->numberOfSections(), 1);
        QCOMPARE(screen->tableView()->tableHeaderView(), screen->headView());
        QCOMPARE(screen->headView()->statusLabel()->text(), QStringLiteral("审批中"));

        ApproveDetailCell* first = nodeCell(screen, 0);
        QCOMPARE(first->nodeNameLabel()->text(), QStringLiteral("部门审批"));
        // The buttons show only on the current node, 22, and stay hidden on the earlier node 21.
        QVERIFY(first->agreeBtn()->isHidden());
        ApproveDetailCell* current = nodeCell(screen, 1);
        QVERIFY(!current->agreeBtn()->isHidden());
        QVERIFY(!current->refureBtn()->isHidden());
        // Only the first suffix is orange; the bracket of a name stays plain.
        QVERIFY(current->userNamesLabel()->text().contains(
            QStringLiteral("赵师傅<span style=\"color:#f08300\">(未审批)</span>,王(保安)(未审批)")));
        // The first row, without buttons, is 67 high, the same value heightForNode gives for a
        // one-line node.
        QCOMPARE(screen->heightForRowAtIndexPath(screen->tableView(), {0, 0}), 67.0);
        QVERIFY(screen->heightForRowAtIndexPath(screen->tableView(), {0, 1}) >= 38 + 15 + 49);
        s.t.shot("office_approve_detail_approver");

        // Cancelling the confirmation sends nothing.
        QTest::mouseClick(current->refureBtn(), Qt::LeftButton);
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("确定拒绝？"));
        QCOMPARE(alert->buttonTitles(), (QStringList{"确定", "取消"}));
        QVERIFY(s.t.pressAlertButton("取消"));
        QTRY_VERIFY(!Alert::current());
        QCOMPARE(s.server.requestCount(kDecidePath), 0);

        // A confirmed decision sends the four ids and the state, then asks for the detail again.
        s.server.setJsonReply(kDecidePath, ok("", "已同意"));
        // The count is taken before deciding, so the reload that follows a decision shows up as
        // exactly one more detail request.
        const int detailsBefore = s.server.requestCount(kDetailPath);
        // The reload reply has CanOperate 0 and state 2, so afterwards the head reads 审批通过 and the
        // buttons hide.
        s.server.setJsonReply(kDetailPath, ok(detail(2, 0, 2)));
        QTest::mouseClick(nodeCell(screen, 1)->agreeBtn(), Qt::LeftButton);
        QCOMPARE(s.t.waitForAlert()->message(), QStringLiteral("确定同意？"));
        QVERIFY(s.t.pressAlertButton("确定"));
        const FixtureRequest decision = ScreenTest::awaitRequest(s.server, kDecidePath);
        QCOMPARE(decision.json.value("UserID").toString(), QStringLiteral("7"));
        QCOMPARE(decision.json.value("AuditID").toString(), QStringLiteral("101"));
        QCOMPARE(decision.json.value("FLOWID").toString(), QStringLiteral("2"));
        QCOMPARE(decision.json.value("NowFLOWNodeID").toString(), QStringLiteral("22"));
        // Agreeing sends State 1 (aFailedDecisionKeepsTheButtons sends 2), and the decision
        // carries no message text.
        QCOMPARE(decision.json.value("State").toString(), QStringLiteral("1"));
        QVERIFY(!decision.json.contains("AuditMes"));
        QVERIFY(s.server.waitForRequestsTo(kDetailPath, detailsBefore + 1));
        QTRY_COMPARE(screen->headView()->statusLabel()->text(), QStringLiteral("审批通过"));
        // The overlay clears once the reload has come in.
        QTRY_COMPARE(overlay(), QString());
        QVERIFY(nodeCell(screen, 1)->agreeBtn()->isHidden());
    }

    void escapeOnTheDecisionSendsNothing_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("同意") << true << false;
        QTest::newRow("拒绝") << false << false;
        QTest::newRow("同意 with Space") << true << true;
    }
    // The decision's confirmation holds "确定" in its cancel slot: Escape answers "取消" all the same. Opened
    // from the keyboard (Tab to the button, Space), it shows the ring on "取消", so Return sends nothing.
    void escapeOnTheDecisionSendsNothing()
    {
        QFETCH(bool, agree);
        QFETCH(bool, byKey);
        Stage s;
        s.server.setJsonReply(kDecidePath, ok("", "已同意"));
        auto* screen = s.open<ApproveDetailViewController>(detail());
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        ApproveDetailCell* current = nodeCell(screen, 1);
        QPushButton* button = agree ? current->agreeBtn() : current->refureBtn();
        if (byKey) {
            s.t.window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(s.t.window()));
            for (int i = 0; i < 30 && !button->hasFocus(); ++i)
                WindowKeys::click(s.t.window()->windowHandle(), Qt::Key_Tab);
            QVERIFY(button->hasFocus());
            WindowKeys::click(s.t.window()->windowHandle(), Qt::Key_Space);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->buttonTitles(), (QStringList{"确定", "取消"}));
        if (byKey) {
            // The focus must be on the button titled Alert::cancelTitle, wherever that button sits
            // in the list.
            QWidget* cancel = alert->buttonAtIndex(int(alert->buttonTitles().indexOf(Alert::cancelTitle)));
            QVERIFY(cancel);
            QCOMPARE(QApplication::focusWidget(), cancel);
            // An empty string from ringFault passes; any text it returns is shown as the failure.
            const QString ring = TabWalk::ringFault(s.t.window(), cancel);
            QVERIFY2(ring.isEmpty(), qPrintable(ring));
        }
        // To the focused widget of the window, as the window system sends it.
        QTest::keyClick(s.t.window()->focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!Alert::current());
        // Posted events are handled, so any request the Escape would start has begun before the
        // counts are read.
        QCoreApplication::processEvents();
        // Tab may have scrolled the list on to its next page of messages; no decision goes with it.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(s.server.requestCount(kDecidePath), 0);
        QCOMPARE(s.t.nav()->topViewController(), screen);
        // Nothing was decided, so the screen stays on top with the buttons still showing.
        QVERIFY(!nodeCell(screen, 1)->agreeBtn()->isHidden());
    }

    // "同意" tapped again 0.3 s later, and "拒绝" after it, while the first decision is under way: the taps
    // meet the blocking overlay, and one decision reaches the server.
    void aDoubleAgreeSendsOneDecision()
    {
        Stage s;
        auto* screen = s.open<ApproveDetailViewController>(detail());
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        // The hanging reply keeps the decision request open, so the blocking overlay stays up
        // while the later taps arrive.
        s.server.setReply(kDecidePath, FixtureReply::json(ok("", "已同意")).hanging());
        // Taps as the window delivers them, to whatever lies on top at that point.
        const auto tap = [&](QWidget* button) {
            // Clicking at the window position, not on the widget, lets a blocking overlay on top
            // receive the press instead of the button.
            QTest::mouseClick(s.t.window()->windowHandle(), Qt::LeftButton, {},
                              button->mapTo(s.t.window(), button->rect().center()));
        };
        tap(nodeCell(screen, 1)->agreeBtn());
        QCOMPARE(s.t.waitForAlert()->message(), QStringLiteral("确定同意？"));
        QVERIFY(s.t.pressAlertButton("确定"));
        QTRY_VERIFY(!Alert::current());
        QVERIFY(s.server.waitForRequestsTo(kDecidePath, 1));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        auto* hud = qobject_cast<ProgressHudView*>(ProgressHud::view());
        QVERIFY(hud && hud->isVisible() && hud->isBlocking());
        s.t.shot("office_approve_detail_deciding");

        tap(nodeCell(screen, 1)->agreeBtn());
        QVERIFY(!Alert::current());
        tap(nodeCell(screen, 1)->refureBtn());
        QVERIFY(!Alert::current());
        // A Space sent to the window must not open a confirmation either.
        QTest::keyClick(s.t.window()->windowHandle(), Qt::Key_Space);
        QVERIFY(!Alert::current());

        // The reply for the reload is set before the held request is released, so the reload finds
        // the approved state.
        s.server.setJsonReply(kDetailPath, ok(detail(0, 0, 2)));
        s.server.releaseHung();
        QTRY_COMPARE(screen->headView()->statusLabel()->text(), QStringLiteral("审批通过"));
        // Input is no longer held once the reload has applied.
        QVERIFY(!ProgressHud::isInputHeld());
        QCOMPARE(s.server.requestCount(kDecidePath), 1);
        QCOMPARE(s.server.lastRequestTo(kDecidePath).json.value("State").toString(), QStringLiteral("1"));
    }

    void aFailedDecisionKeepsTheButtons()
    {
        Stage s;
        auto* screen = s.open<ApproveDetailViewController>(detail());
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        s.server.setJsonReply(kDecidePath, failed("已被他人审批"));
        // Row 1 is decided with state 2 directly, with no confirmation pressed.
        screen->approveWithIndex(1, 2);
        QTRY_COMPARE(overlay(), QStringLiteral("已被他人审批"));
        QCOMPARE(s.server.lastRequestTo(kDecidePath).json.value("State").toString(), QStringLiteral("2"));
        // After a failure the buttons stay, so the member can decide again.
        QVERIFY(!nodeCell(screen, 1)->agreeBtn()->isHidden());
    }

    // The applicant, even as an approver of the current node, never decides here.
    void applicantSeesNoDecision()
    {
        Stage s;
        auto* screen =
            s.open<MyApproveDetailViewController>(detail(0, 1, 3), QJsonArray{message("请补上发票。")});
        QTRY_COMPARE(screen->tableView()->numberOfSections(), 2);
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        // The reply said CanOperate 1, but the screen holds 0, and that is what hides the buttons.
        QCOMPARE(screen->dataInfo().value("CanOperate").toInt(), 0);
        QVERIFY(nodeCell(screen, 1)->agreeBtn()->isHidden());
        // A one-line message row is 74 high.
        QCOMPARE(screen->heightForRowAtIndexPath(screen->tableView(), {1, 0}), 74.0);
        s.t.shot("office_approve_detail_applicant");

        // A refused approval offers "重新发起", which opens the resubmission with this detail.
        QVERIFY(screen->rightButton());
        QCOMPARE(screen->rightButton()->text(), QStringLiteral("重新发起"));
        QTest::mouseClick(screen->rightButton(), Qt::LeftButton);
        auto* form = qobject_cast<ModifyApproveViewController*>(s.t.nav()->topViewController());
        QVERIFY(form);
        // The form receives the detail as the screen holds it, with CanOperate already 0.
        QCOMPARE(form->infoDic().value("AuditID").toInt(), 101);
        QCOMPARE(form->infoDic().value("CanOperate").toInt(), 0);
    }

    void resubmissionOnlyWhenRefused_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("offered");
        // Only state 3 offers a resubmission; states 1, 2 and the unknown 0 show no right button.
        QTest::newRow("under way") << 1 << false;
        QTest::newRow("approved") << 2 << false;
        QTest::newRow("refused") << 3 << true;
        QTest::newRow("unknown") << 0 << false;
    }
    void resubmissionOnlyWhenRefused()
    {
        QFETCH(int, state);
        QFETCH(bool, offered);
        Stage s;
        auto* screen = s.open<MyApproveDetailViewController>(detail(0, 1, state));
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(screen->rightButton() != nullptr, offered);
    }

    void messagesAddASectionAndSendThroughTheBar()
    {
        Stage s;
        auto* screen = s.open<ApproveDetailViewController>(detail());
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        // The test waits for the first requests to finish, so the counts below see only the sends.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(screen->tableView()->numberOfSections(), 1);

        // Empty text sends nothing.
        screen->inputView()->send();
        // An empty bar sends nothing.
        QCOMPARE(s.server.requestCount(kMessagePath), 0);

        // A failed send leaves the text in the bar.
        s.server.setJsonReply(kMessagePath, failed("留言失败"));
        screen->inputView()->textField()->setText("请补充发票");
        screen->inputView()->send();
        QTRY_COMPARE(overlay(), QStringLiteral("留言失败"));
        QCOMPARE(screen->inputView()->textField()->text(), QStringLiteral("请补充发票"));

        // A sent message is asked for again and adds the "留言" section.
        const QString longText = QString(QStringLiteral("很长的留言内容")).repeated(12);
        s.server.setJsonReply(kMessagePath, ok("", "留言成功"));
        s.server.setJsonReply(kMessagesPath, ok(QJsonArray{message("请补充发票"), message(longText)}));
        screen->inputView()->send();
        // This is the second request to the message path: the failed send was the first, and the
        // empty send made none.
        const FixtureRequest sent = ScreenTest::awaitRequest(s.server, kMessagePath, 2);
        QCOMPARE(sent.json.value("AuditMes").toString(), QStringLiteral("请补充发票"));
        QCOMPARE(sent.json.value("AuditID").toString(), QStringLiteral("101"));
        // A non-empty message list adds section 1 and clears the bar.
        QTRY_COMPARE(screen->tableView()->numberOfSections(), 2);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(1), 2);
        QCOMPARE(screen->inputView()->textField()->text(), QString());
        // The message header is 22 high and a one-line message is 74; the long text makes its row
        // taller.
        QCOMPARE(screen->heightForHeaderInSection(screen->tableView(), 1), 22.0);
        QCOMPARE(screen->heightForRowAtIndexPath(screen->tableView(), {1, 0}), 74.0);
        QVERIFY(screen->heightForRowAtIndexPath(screen->tableView(), {1, 1}) > 74.0);
        s.t.shot("office_approve_detail_messages");
    }

    // Head height with no photos and with nine; a refill rebuilds the thumbnails.
    void headHeight()
    {
        ApproveDetailHeadView head;
        head.updateWithInfo(detail(0));
        // With no photos, the head ends 10 below the description.
        QCOMPARE(head.height(), int(head.descLabel()->geometry().bottom() + 1 + 10));
        QVERIFY(head.imageArray().isEmpty());

        head.updateWithInfo(detail(9));
        QCOMPARE(head.imageArray().size(), 9);
        QList<int> rows;
        for (QPushButton* b : head.imageArray())
            rows << b->y();
        // Nine thumbnails fall into rows of 4, 4 and 1, so 4 share the first row's y and 1 has the
        // last.
        QCOMPARE(rows.count(rows.first()), 4);
        QCOMPARE(rows.count(rows.last()), 1);
        // Four thumbnails 74 wide share the width with five equal gaps; a head 320 wide would give
        // (320 - 296) / 5 = 4.8.
        const qreal gap = (head.width() - 4 * 74) / 5.0;
        const int expected =
            int(head.descLabel()->geometry().bottom() + 1 + 10 - 5 + std::floor(74 * 2 + 5 + gap * 3 + 74)) +
            10;
        // One pixel of slack is allowed for the rounding in the layout's height.
        QVERIFY2(qAbs(head.height() - expected) <= 1, qPrintable(QString::number(head.height())));

        // Refilling with nine replaces the thumbnails instead of adding to them: there are nine
        // plus the call button.
        head.updateWithInfo(detail(9));
        QCOMPARE(head.findChildren<QPushButton*>().size() - 1, 9); // and the call button
    }

    void thumbnailOpensTheViewer()
    {
        Stage s;
        auto* screen = s.open<ApproveDetailViewController>(detail(3));
        QTRY_COMPARE(screen->headView()->imageArray().size(), 3);
        QTest::mouseClick(screen->headView()->imageArray().at(2), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(s.t.nav()->topViewController());
        QVERIFY(viewer);
        // notDel is set, and the viewer opens at the tapped index 2 out of all 3 pictures.
        QVERIFY(viewer->notDel());
        QCOMPARE(viewer->currentIndex(), 2);
        QCOMPARE(viewer->imageArray().size(), 3);
    }

    void badReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<int>("nodes");
        // A failure shows the server text, while an expired session shows 请先登录 instead. A Data
        // value of the wrong shape shows nothing. Every row leaves no node rows.
        QTest::newRow("failure") << failed("审批不存在") << "审批不存在" << 0;
        QTest::newRow("expired") << failed("登录超时", -2) << "请先登录" << 0;
        QTest::newRow("Data a text") << ok("") << "" << 0;
        QTest::newRow("nodes not a list") << ok(QJsonObject{{"FLOWNodeList", "x"}}) << "" << 0;
    }
    void badReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, overlay);
        QFETCH(int, nodes);
        Stage s;
        s.server.setJsonReply(kDetailPath, reply);
        s.server.setJsonReply(kMessagesPath, ok(QJsonArray{}));
        auto* screen = new ApproveDetailViewController;
        screen->setApproveId(101);
        s.t.push(screen);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(ApprovalStage::overlay(), overlay);
        // After an expired reply the table is not read; for every other reply the row count is
        // checked.
        if (overlay != QStringLiteral("请先登录"))
            QCOMPARE(screen->tableView()->numberOfRowsInSection(0), nodes);
    }
};

QTEST_MAIN(TestApproveDetail)
#include "tst_approvedetail.moc"
