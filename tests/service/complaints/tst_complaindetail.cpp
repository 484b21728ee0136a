/*
 * Drives the complaint detail screen against a `FixtureServer` that answers each path with a reply
 * set beforehand. `open` sets the replies answer, configures the screen with a category, a
 * may-assign flag and a row, and pushes it. The slots then check the title and head per reader,
 * assignment through the two-level worker picker, a refused assignment, the thread under badly
 * shaped later answers, long texts through `DetailLayoutCheck`, and an empty first thread. Each
 * test starts signed in as staff with a fresh server and `ScreenTest`; `cleanup` removes the
 * screens before waiting for requests to end.
 */
#include "Common/TextBound.h"
#include "Common/views/InputView.h"
#include "app/accounts/LoginViewController.h"
#include "platform/FocusChain.h"
#include "platform/NavigationController.h"
#include "service/complaints/ComplainHeadView.h"
#include "service/complaints/ComplainsContentView.h"
#include "service/complaints/MyComPlainDetailViewController.h"
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "tests/service/DetailLayoutCheck.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// Paths the fixture server answers: replies, adding a reply, assigning, and the staff groups.
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");
const QString addReplyPath = QStringLiteral("services/AddServiceReply.ashx");
const QString assignPath = QStringLiteral("services/BillingGeneralService.ashx");
const QString staffPath = QStringLiteral("services/GetServicesRepairMan.ashx");

QJsonObject complaint()
{
    // Request 57 in state 1, made a complaint (type 2), with the resident's house, name and phone
    // that the staff head shows.
    QJsonObject row = requestRow(57, 1, QStringLiteral("楼道堆放杂物，影响通行。"));
    row["ServiceType"] = 2;
    row["HouseInfo"] = "翠湖花园3号楼2单元";
    row["UserName"] = "王建国";
    row["UserTel"] = "13800000001";
    return row;
}

QJsonObject worker(qint64 id, const QString& name)
{
    // One worker entry as the staff reply lists it inside a group's `ListRepairMan`.
    return QJsonObject{{"RepairManID", id}, {"RepairManName", name}, {"RepairManImg", ""}};
}
} // namespace

// The complaint detail: title by category, head by reader, the thread without the detail request, and the
// assignment offered only by the office's own list.
class TestComplainDetail : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Owned here and reset in `cleanup` before `finish` runs and before the server it uses is
    // deleted.
    std::unique_ptr<ScreenTest> m_t;

    MyComPlainDetailViewController* open(quint64 type, bool canOperate, const QJsonObject& repliesReply,
                                         const QJsonObject& row = complaint())
    {
        // Set before the push, because the screen asks for its replies as it opens;
        // `titleHeadAndAssignment` expects exactly one such request.
        m_server->setJsonReply(replysPath, repliesReply);
        auto* screen = new MyComPlainDetailViewController;
        screen->setServiceType(type);
        screen->setCanOperate(canOperate);
        screen->setComplainInfo(row);
        m_t->push(screen);
        return screen;
    }

    // Waits only on the running count, then handles pending events so the last reply's handlers
    // have run.
    void awaitIdle()
    {
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        // Registers the login screen, which the function manager is given for the whole program.
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    void init()
    {
        // Every test starts as staff; the resident rows of `titleHeadAndAssignment` sign in again
        // on top.
        signInStaff();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        // Screens go first, so their requests can end within `finish`'s wait; the server is
        // deleted last.
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void titleHeadAndAssignment_data()
    {
        QTest::addColumn<bool>("resident");
        QTest::addColumn<quint64>("type");
        QTest::addColumn<bool>("canOperate");
        QTest::addColumn<QString>("title");
        // Category 2 gives 投诉详情, 3 gives 咨询详情, 4 gives 详情 and 0 an empty title. Only the
        // service-centre row may assign.
        QTest::newRow("resident, complaint") << true << quint64(2) << false << "投诉详情";
        QTest::newRow("resident, consultation") << true << quint64(3) << false << "咨询详情";
        QTest::newRow("staff, other, from the service centre") << false << quint64(4) << true << "详情";
        QTest::newRow("staff, consultation, from 业主投诉") << false << quint64(3) << false << "咨询详情";
        QTest::newRow("staff, no category") << false << quint64(0) << false << "";
    }

    void titleHeadAndAssignment()
    {
        QFETCH(bool, resident);
        QFETCH(quint64, type);
        QFETCH(bool, canOperate);
        QFETCH(QString, title);
        if (resident)
            signInResident();
        // The resident sign-in above happens before the screen opens, so the screen is built for
        // that reader.
        auto* screen = open(type, canOperate, ok(QJsonArray{reply("已记录，明天处理。")}));
        QTRY_COMPARE(screen->replysArray().size(), 1);
        awaitIdle();
        QCOMPARE(screen->title(), title);
        // The row is shown as handed over: only the replies are asked for.
        QCOMPARE(m_server->requestCount(replysPath), 1);
        QCOMPARE(m_server->requestCount(QStringLiteral("services/GetServiceRepairDetail.ashx")), 0);
        // Request 57, a JSON number in the row, is sent as the text "57".
        QCOMPARE(m_server->lastRequestTo(replysPath).json.value("ServiceID").toString(), QString("57"));
        // Only staff get a `ComplainHeadView`; both readers get a `ComplainsContentView`.
        QCOMPARE(bool(qobject_cast<ComplainHeadView*>(screen->contentView())), !resident);
        QVERIFY(qobject_cast<ComplainsContentView*>(screen->contentView()));
        QCOMPARE(bool(screen->assignButton()), canOperate);
        QCOMPARE(screen->tableView()->numberOfSections(), 1);
        // The table header is the content view's height plus 15.
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), screen->contentView()->height() + 15);
    }

    void assignsThroughThePicker_data()
    {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("ids");
        // Checking both rows sends their ids joined by "#" in row order; one row sends its id
        // alone.
        QTest::newRow("two workers") << QList<int>{0, 1} << "12#34";
        QTest::newRow("one worker") << QList<int>{1} << "34";
    }

    void assignsThroughThePicker()
    {
        QFETCH(QList<int>, checked);
        QFETCH(QString, ids);
        // A plain screen below the detail, so the test can see the detail and both pickers close
        // back to it.
        auto* list = new Screen;
        m_t->push(list);
        // Set before 指派 is tapped, since the group picker asks for staff as it opens.
        m_server->setJsonReply(
            staffPath, ok(QJsonArray{QJsonObject{
                           {"RepairGroupName", "客服组"},
                           {"ListRepairMan", QJsonArray{worker(12, "周主管"), worker(34, "吴专员")}}}}));
        auto* screen = open(2, true, ok(QJsonArray()));
        awaitIdle();
        m_t->shot("service_complaint_detail_assign");
        QTest::mouseClick(screen->assignButton(), Qt::LeftButton);
        auto* groups = qobject_cast<PersonSelectViewController*>(m_t->nav()->topViewController());
        QVERIFY(groups);
        QTRY_COMPARE(groups->tableView()->numberOfRowsInSection(0), 1);
        // Selecting the only group pushes a second picker with that group's workers.
        groups->tableView()->selectRowAtIndexPath({0, 0});
        auto* workers = qobject_cast<PersonSelectViewController*>(m_t->nav()->topViewController());
        QVERIFY(workers && workers != groups);
        QTRY_COMPARE(workers->tableView()->numberOfRowsInSection(0), 2);
        workers->tableView()->layoutIfNeeded();
        for (int row : checked)
            QTest::mouseClick(static_cast<PersonCell*>(workers->tableView()->cellForRowAtIndexPath({0, row}))
                                  ->checkButton(),
                              Qt::LeftButton);
        m_server->setJsonReply(assignPath, ok(QJsonValue(""), "指派成功"));
        workers->finishAction();
        // Waits for the assign request and returns it as the server received it.
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, assignPath);
        QCOMPARE(sent.json.value("WorkerIDs").toString(), ids);
        QCOMPARE(sent.json.value("ServiceID").toString(), QString("57"));
        // `UserID` is the signed-in staff member's worker id.
        QCOMPARE(sent.json.value("UserID").toString(), QString("13900000001"));
        QTRY_COMPARE(m_t->nav()->topViewController(), list);
        // The server's `Result` text is what the overlay shows.
        QCOMPARE(ProgressHud::text(), QString("指派成功"));
    }

    void failedAssignmentStays()
    {
        auto* screen = open(2, true, ok(QJsonArray{reply("已记录。"), reply("好的", "王建国")}));
        QTRY_COMPARE(screen->replysArray().size(), 2);
        m_server->setJsonReply(assignPath, refused("该单已指派"));
        // Assigns directly, without the picker.
        screen->sendToUser(QJsonArray{worker(12, "周主管")});
        // No second tap gets through while it is sent.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QTRY_COMPARE(ProgressHud::text(), QString("该单已指派"));
        // A refusal leaves the detail open with its thread untouched.
        QCOMPARE(m_t->nav()->topViewController(), screen);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
    }

    void threadKeepsItsRepliesOnBadShapes_data()
    {
        QTest::addColumn<QJsonObject>("later");
        // Each row is the answer to the replies request that follows a sent message; none of them
        // is a list of replies.
        QTest::newRow("empty text") << ok(QJsonValue(""));
        QTest::newRow("object") << ok(QJsonObject{{"ReplyContent", "x"}});
        QTest::newRow("number") << ok(QJsonValue(3));
        QTest::newRow("missing") << QJsonObject{{"isSuccess", 1}, {"Result", ""}};
        QTest::newRow("failure") << refused("查询失败");
    }

    void threadKeepsItsRepliesOnBadShapes()
    {
        QFETCH(QJsonObject, later);
        auto* screen = open(3, false, ok(QJsonArray{reply("可以按季度缴纳。")}));
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 1);
        m_server->setJsonReply(addReplyPath, ok(QJsonValue(""), "留言成功"));
        m_server->setJsonReply(replysPath, later);
        screen->inputView()->textField()->setText("谢谢");
        // The field is filled as a user would leave it, then the send runs with the same text.
        screen->sendWithText("谢谢");
        // Waits for the second replies request, the one made after the message was added.
        QVERIFY(m_server->waitForRequestsTo(replysPath, 2));
        awaitIdle();
        // A later answer that is no list keeps the one reply already shown.
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 1);
        QCOMPARE(m_server->lastRequestTo(addReplyPath).field("ReplyContent"), QString("谢谢"));
    }

    // A long text (unbroken, of Chinese, of line breaks) as the content or as a message hides nothing: the
    // content wraps within the head, no taller than a detail shows of a text; the 留言 section and every
    // message follow below it as the list scrolls, each message's text within its row; the reply bar and
    // 指派 stay; and Tab reaches every stop that the detail has with short texts.
    void aLongTextHidesNothing_data()
    {
        QTest::addColumn<bool>("inThread");
        QTest::addColumn<quint64>("type");
        QTest::addColumn<QString>("text");
        // The longest text the app takes; each row uses it for the content or for the first
        // message.
        const qsizetype most = TextBound::kMostChars;
        QTest::newRow("complaint, unbroken") << false << quint64(2) << QString(most, 'x');
        QTest::newRow("consultation, Chinese") << false << quint64(3) << QString(most, QChar(0x957F));
        QTest::newRow("complaint, line breaks") << false << quint64(2) << QString(most, '\n');
        QTest::newRow("message, unbroken") << true << quint64(2) << QString(most, '7');
        QTest::newRow("message, Chinese") << true << quint64(3) << QString(most, QChar(0x957F));
    }

    void aLongTextHidesNothing()
    {
        QFETCH(bool, inThread);
        QFETCH(quint64, type);
        QFETCH(QString, text);
        QStringList shortStops;
        // Two passes on the same data row: short texts first as the baseline, then the long text.
        for (const bool isLong : {false, true}) {
            // A fresh `ScreenTest` per pass removes the first pass's screens. The server is
            // shared, so its request counts run across both passes.
            m_t = std::make_unique<ScreenTest>();
            m_t->useServer(*m_server);
            QJsonObject row = complaint();
            QJsonArray replies{reply("已记录，明天处理。"), reply("好的", "王建国")};
            // The long text replaces either the first message or the row's content, never both.
            if (isLong && inThread)
                replies[0] = reply(text);
            else if (isLong)
                row["ServiceContent"] = text;
            // May-assign is on, so the 指派 button must stay shown under the long text.
            auto* screen = open(type, true, ok(replies), row);
            QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
            awaitIdle();
            QVERIFY(screen->assignButton() && !FocusChain::shownRect(screen->assignButton()).isEmpty());
            // The screenshot's name is the data tag with each run of non-letters turned into "_".
            m_t->shot(
                QStringLiteral("service_complaint_long_") +
                QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z]+"), "_"));
            const QStringList stops = DetailLayoutCheck::check(*m_t, screen);
            // `check` returns an empty list on a failure, so the loop stops instead of comparing
            // an empty list.
            if (QTest::currentTestFailed())
                return;
            if (!isLong) {
                shortStops = stops;
                continue;
            }
            // Lists the kinds of Tab stops that the short pass reached and the long pass did not.
            const QStringList lost = TabWalk::lostStops(shortStops, stops);
            QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral(", "))));
        }
    }

    void firstThreadNotAListIsEmpty()
    {
        // `Data` is an object, not a list, so the thread starts empty.
        auto* screen = open(2, false, ok(QJsonObject()));
        QVERIFY(m_server->waitForRequestsTo(replysPath));
        awaitIdle();
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 0);
        // An empty text sends nothing and shows nothing.
        screen->sendWithText(QString());
        QCOMPARE(m_server->requestCount(addReplyPath), 0);
        QVERIFY(!ProgressHud::isVisible());
    }
};

// QtTest's entry point for a program that needs a full application object for its screens.
QTEST_MAIN(TestComplainDetail)
#include "tst_complaindetail.moc"
