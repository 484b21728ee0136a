/*
 * Drives the resident's request-detail screen against a fixture server to check what it requests,
 * how it lays out the head, reply thread and cost section, and how the reply bar and rating
 * respond. Each test primes the server's replies before pushing a screen, then awaitLoad() blocks
 * until the detail request has arrived and the network manager has nothing running, so assertions
 * see the loaded state. init() signs in a resident and builds a fresh server and ScreenTest for
 * every test, and cleanup() tears them down in the reverse order. Data-driven tests vary user
 * type, state, rating flags and malformed reply envelopes.
 */
#include "Common/TextBound.h"
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/InputView.h"
#include "Common/views/UITableViewCus.h"
#include "platform/Alert.h"
#include "platform/Keyboard.h"
#include "platform/KeyboardPanel.h"
#include "platform/NavigationController.h"
#include "platform/TableViewCell.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/shared/RepairReportContentView.h"
#include "service/shared/RepairReportHeadView.h"
#include "tests/service/DetailLayoutCheck.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// The fixture server answers and counts requests by these paths, so each one must match the path
// the screen requests.
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");
const QString addReplyPath = QStringLiteral("services/AddServiceReply.ashx");
const QString ratePath = QStringLiteral("services/UserEvaluateServer.ashx");

// A state-6 detail with two pictures, arrival and completion times, two material rows and labor.
// TotalCost is given on its own, and the total label is expected to show exactly that figure.
QJsonObject paidDetail()
{
    QJsonObject detail = requestRow(31, 6);
    detail["ServicePic"] = "upload/s/p0.jpg#upload/s/p1.jpg#";
    detail["RepairUserName"] = "李师傅";
    detail["BillingUserName"] = "李师傅";
    detail["UserName"] = "王建国";
    detail["UserTel"] = "13800000001";
    detail["HouseInfo"] = "翠湖花园3号楼1单元";
    detail["RepairTypeName"] = "水电维修";
    detail["ExpectReachTime"] = "2026-12-02 09:00";
    detail["ActualReachTime"] = "2026-12-02 09:20";
    detail["ExpectCompleteTime"] = "2026-12-02 12:00";
    detail["CompleteTime"] = "2026-12-02 11:40";
    // material(name, count, unit price): sectionsByState expects these rows to show line totals 2
    // × 3.5 = 7.0 and 3 × 2.5 = 7.5, each with one decimal.
    detail["list_UserServiceRepairCost"] = QJsonArray{material("阀门", 2, 3.5), material("水管", 3, 2.5)};
    detail["LaborCost"] = 30;
    detail["TotalCost"] = 98.5;
    return detail;
}

// Gives a cell's non-empty label texts joined by '|', in findChildren order, so the expected
// strings depend on the order of the cell's labels. "<no cell>" marks a path for which the table
// gave no cell.
QString cellText(TableView* table, const IndexPath& path)
{
    // Scrolling and laying out first makes the row's cell exist before it is looked up, because
    // rows off screen may have none.
    table->scrollToRowAtIndexPath(path);
    table->layoutIfNeeded();
    TableViewCell* cell = table->cellForRowAtIndexPath(path);
    if (!cell)
        return QStringLiteral("<no cell>");
    QStringList texts;
    for (QLabel* label : cell->contentView()->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}
} // namespace

// The request detail family on the resident's detail: the head by user type, replies, the cost section
// from state 6, the reply bar, and the rating.
class TestRequestDetail : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Held by unique_ptr so that cleanup() and aLongTextHidesNothing() can destroy or replace the
    // whole stage, screens included.
    std::unique_ptr<ScreenTest> m_t;

    // Both endpoints are primed before the push, so the screen's first requests already find their
    // replies. The detail reply wraps the single detail object in a one-element list, and the
    // thread defaults to empty.
    MyRepairReportDetailViewController* open(const QJsonObject& row, const QJsonObject& detail,
                                             const QJsonArray& replies = {})
    {
        m_server->setJsonReply(replysPath, ok(replies));
        m_server->setJsonReply(detailPath, ok(QJsonArray{detail}));
        auto* screen = new MyRepairReportDetailViewController;
        screen->setReportInfo(row);
        m_t->push(screen);
        return screen;
    }

    // count is how many detail requests to wait for. The later runningCount check also covers the
    // replies request, and processEvents() lets queued reply handlers update the table before any
    // assertion.
    void awaitLoad(int count = 1)
    {
        QVERIFY(m_server->waitForRequestsTo(detailPath, count));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        // Each test starts as a resident, and sectionsByState switches to staff inside the test
        // when its data row asks for it.
        signInResident();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        // The ScreenTest goes first, then finish() is verified, and the server is deleted last
        // because the stage was using it.
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void asksForRepliesAndDetail()
    {
        // Row and detail are identical, so this test checks only the requests and the head kind,
        // not any change made by loading.
        auto* screen = open(requestRow(31, 4), requestRow(31, 4));
        awaitLoad();
        // Exactly two requests go out: the thread and the detail. Both carry ServiceID as text,
        // and the detail also carries the signed-in user's type and ID.
        QCOMPARE(m_server->requestCount(), 2);
        QCOMPARE(m_server->lastRequestTo(replysPath).json.value("ServiceID").toString(), QString("31"));
        const FixtureRequest detail = m_server->lastRequestTo(detailPath);
        QCOMPARE(detail.json.value("ServiceID").toString(), QString("31"));
        QCOMPARE(detail.json.value("UserType").toString(), QString("10"));
        QCOMPARE(detail.json.value("UserID").toString(), QString("13800000001"));
        QCOMPARE(screen->title(), QString("报修详情"));
        QVERIFY(qobject_cast<RepairReportContentView*>(screen->contentView()));
        // The table header is the content view plus a 15-pixel margin, and the same relation is
        // checked again after the header grows in headerFollowsTheDetail.
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), screen->contentView()->height() + 15);
    }

    void headerFollowsTheDetail()
    {
        QJsonObject row = requestRow(31, 4);
        row["ServicePic"] = "upload/s/p0.jpg#upload/s/p1.jpg#";
        QJsonObject detail = row;
        detail["ServicePic"] =
            "upload/s/p0.jpg#upload/s/p1.jpg#upload/s/p2.jpg#upload/s/p3.jpg#upload/s/p4.jpg";
        auto* screen = open(row, detail);
        // Measured before loading, so it reflects the row's two pictures. After the detail brings
        // five, the header is expected to be 79 pixels taller.
        const int before = screen->contentView()->height();
        awaitLoad();
        QCOMPARE(screen->contentView()->imageArray().size(), 5);
        QCOMPARE(screen->contentView()->height(), before + 79);
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), screen->contentView()->height() + 15);
        // Clicking the fifth image opens the viewer at zero-based index 4.
        QTest::mouseClick(screen->contentView()->imageArray().at(4), Qt::LeftButton);
        auto* viewer = qobject_cast<ImageDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(viewer);
        QCOMPARE(viewer->currentIndex(), 4);
    }

    // Six cases: each user type against states 1, 4 and 6.
    void sectionsByState_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("state");
        QTest::newRow("resident, state 1") << false << 1;
        QTest::newRow("resident, state 4") << false << 4;
        QTest::newRow("resident, state 6") << false << 6;
        QTest::newRow("staff, state 1") << true << 1;
        QTest::newRow("staff, state 4") << true << 4;
        QTest::newRow("staff, state 6") << true << 6;
    }

    void sectionsByState()
    {
        QFETCH(bool, staff);
        QFETCH(int, state);
        if (staff)
            signInStaff();
        QJsonObject detail = paidDetail();
        detail["ServiceState"] = state;
        // Fields are trimmed by state: below 6 there is no completion time or material list, and
        // below 4 there is also no arrival time.
        if (state < 6) {
            detail.remove("CompleteTime");
            detail.remove("list_UserServiceRepairCost");
        }
        if (state < 4)
            detail.remove("ActualReachTime");
        auto* screen = open(requestRow(31, state), detail,
                            QJsonArray{reply("您好，已安排师傅上门。"), reply("好的，谢谢", "王建国")});
        awaitLoad();
        // Only staff get a RepairReportHeadView as the content view; residents get another view.
        QCOMPARE(bool(qobject_cast<RepairReportHeadView*>(screen->contentView())), staff);
        TableView* table = screen->tableView();
        // Two replies always give two rows in section 0, whatever the state.
        QCOMPARE(table->numberOfRowsInSection(0), 2);
        if (state < 6) {
            QCOMPARE(table->numberOfSections(), 1);
            QCOMPARE(screen->totalLabel()->text(), QString());
        } else {
            QCOMPARE(table->numberOfSections(), 2);
            // From state 6 a second section lists one row per material plus one labor row, so 2 +
            // 1 = 3 rows, and a 30-pixel footer holds the total.
            QCOMPARE(table->numberOfRowsInSection(1), 3);
            QCOMPARE(cellText(table, {1, 0}),
                     QString("材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：无"));
            QCOMPARE(cellText(table, {1, 1}),
                     QString("材料名称：水管   数量：3   单价：2.5   总价:7.5元   备注：无"));
            QCOMPARE(cellText(table, {1, 2}), QString("人工花费：30元"));
            QCOMPARE(screen->totalLabel()->text(), QString("总费用：98.5元"));
            QCOMPARE(table->tableFooterView()->height(), 30);
        }
        // Scrolls back to the top so the screenshot shows the head. The name comes out like
        // service_detail_staff_state6.
        table->scrollToTop();
        m_t->shot(QStringLiteral("service_detail_%1_state%2").arg(staff ? "staff" : "resident").arg(state));
    }

    void rowHeights()
    {
        // 15 characters repeated 8 times gives 120, enough to wrap over several lines at the
        // table's width.
        const QString longText = QString("请师傅带上备用的阀门和密封圈，").repeated(8);
        QJsonArray replies{reply("好的"), reply(longText)};
        // Along with the two replies above, this makes 14 replies, enough that many rows start
        // below the first screen.
        for (int i = 0; i < 12; ++i)
            replies << reply(QString("第%1条：").arg(i) + longText);
        auto* screen = open(requestRow(31, 2), requestRow(31, 2), replies);
        awaitLoad();
        TableView* table = screen->tableView();
        // A one-line reply has a fixed 74-pixel row. A long one must exceed that by more than 40
        // pixels and equal the static replyRowHeight for the table's width.
        QCOMPARE(table->rectForRowAtIndexPath({0, 0}).height(), 74);
        const int tall = table->rectForRowAtIndexPath({0, 1}).height();
        QVERIFY2(tall > 74 + 40, qPrintable(QString::number(tall)));
        QCOMPARE(tall, MyRepairReportDetailViewController::replyRowHeight(reply(longText), table->width()));
        QCOMPARE(cellText(table, {0, 0}), QString("物业客服|2026-12-02 10:00|好的"));
        // Long replies below the first screen get their exact height once the first frame is drawn.
        QTRY_COMPARE(screen->unmeasuredReplyCount(), 0);
        // Starts at row 2 because rows 0 and 1 were checked above. Each later row must match its
        // computed height once no reply is left unmeasured.
        for (int row = 2; row < replies.size(); ++row)
            QCOMPARE(table->rectForRowAtIndexPath({0, row}).height(),
                     MyRepairReportDetailViewController::replyRowHeight(replies.at(row).toObject(),
                                                                        table->width()));
    }

    // A long text as the request's content or as a message hides nothing of the detail (see
    // DetailLayoutCheck), against the same detail with short texts.
    void aLongTextHidesNothing_data()
    {
        // inThread chooses whether the long text replaces the second reply or the request's
        // content.
        QTest::addColumn<bool>("inThread");
        QTest::addColumn<QString>("text");
        const qsizetype most = TextBound::kMostChars;
        QTest::newRow("content, unbroken") << false << QString(most, 'x');
        QTest::newRow("content, Chinese") << false << QString(most, QChar(0x957F));
        // Each repeat adds two characters, so the message is most characters long when most is
        // even, and one fewer when it is odd.
        QTest::newRow("message, line breaks") << true << QStringLiteral("好\n").repeated(most / 2);
    }

    void aLongTextHidesNothing()
    {
        QFETCH(bool, inThread);
        QFETCH(QString, text);
        QStringList shortStops;
        // Two passes on fresh stages: the short texts first as the baseline, then the long one.
        // The focus stops lost between the two passes must be none.
        for (const bool isLong : {false, true}) {
            // Replacing the stage destroys the previous pass's screens before the next detail is
            // opened.
            m_t = std::make_unique<ScreenTest>();
            m_t->useServer(*m_server);
            QJsonObject detail = paidDetail();
            QJsonArray replies{reply("已派师傅"), reply("谢谢", "王建国")};
            if (isLong && inThread)
                replies[1] = reply(text);
            else if (isLong)
                detail["ServiceContent"] = text;
            auto* screen = open(requestRow(31, 6), detail, replies);
            awaitLoad();
            QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
            m_t->shot(
                QStringLiteral("service_request_long_") +
                QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z]+"), "_"));
            const QStringList stops = DetailLayoutCheck::check(*m_t, screen);
            // Stops here when the layout check failed, so a broken pass is never used as the
            // baseline or compared.
            if (QTest::currentTestFailed())
                return;
            if (!isLong) {
                shortStops = stops;
                continue;
            }
            const QStringList lost = TabWalk::lostStops(shortStops, stops);
            QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral(", "))));
        }
    }

    void replyBar()
    {
        auto* screen = open(requestRow(31, 2), requestRow(31, 2), QJsonArray{reply("您好")});
        awaitLoad();
        InputView* bar = screen->inputView();
        // The bar sits 50 pixels high across the full 320-pixel width at the screen's bottom, and
        // it follows a 216-pixel keyboard up and back down.
        QCOMPARE(bar->geometry(), QRect(0, screen->height() - 50, 320, 50));
        // The bar rides on the keyboard while it is up.
        Keyboard::setPanel(new FixedKeyboardPanel(216));
        Keyboard::beginEditing(bar->textField());
        QTRY_COMPARE(bar->y(), screen->height() - 216 - 50);
        Keyboard::endEditing();
        QTRY_COMPARE(bar->y(), screen->height() - 50);
        // The panel is cleared so later steps and tests run without a simulated keyboard.
        Keyboard::setPanel(nullptr);

        // Nothing typed: nothing goes out.
        QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
        // With an empty field, nothing is queued or running and no request reaches the add-reply
        // path.
        QCOMPARE(NetDataManager::sharedInstance()->waitingCount() +
                     NetDataManager::sharedInstance()->runningCount(),
                 0);
        QCOMPARE(m_server->requestCount(addReplyPath), 0);

        // A refused send keeps what was typed.
        m_server->enqueueReply(addReplyPath, FixtureReply::json(refused("留言失败")));
        bar->textField()->setText("明天上午在家");
        QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("留言失败"));
        QCOMPARE(bar->textField()->text(), QString("明天上午在家"));
        // A refused send does not refetch the thread; only the request from loading has reached
        // it.
        QCOMPARE(m_server->requestCount(replysPath), 1);

        // A sent reply asks for the thread again and shows it as the server returns it.
        m_server->setJsonReply(addReplyPath, ok(QJsonArray(), "留言成功"));
        m_server->setJsonReply(replysPath, ok(QJsonArray{reply("您好"), reply("明天上午在家", "王建国")}));
        QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
        // Waits for the second request to the add-reply path, because the first was the refused
        // one.
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, addReplyPath, 2);
        QCOMPARE(sent.field("ReplyContent"), QString("明天上午在家"));
        QCOMPARE(sent.field("ServiceID"), QString("31"));
        QCOMPARE(sent.field("UserID"), QString("13800000001"));
        // The thread is shown as the server returns it after a successful send: two rows, an empty
        // field and the server's message on the HUD.
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(ProgressHud::text(), QString("留言成功"));
        QCOMPARE(bar->textField()->text(), QString());
        QCOMPARE(cellText(screen->tableView(), {0, 1}), QString("王建国|2026-12-02 10:00|明天上午在家"));
    }

    // The rate button appears only in states 5 and 7 with Satisfied at 0. State 4, or any non-zero
    // Satisfied, hides it.
    void rateButton_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("satisfied");
        QTest::addColumn<bool>("offered");
        QTest::newRow("state 4, not rated") << 4 << 0 << false;
        QTest::newRow("state 5, not rated") << 5 << 0 << true;
        QTest::newRow("state 7, not rated") << 7 << 0 << true;
        QTest::newRow("state 5, satisfied") << 5 << 1 << false;
        QTest::newRow("state 7, unsatisfied") << 7 << 3 << false;
    }

    void rateButton()
    {
        QFETCH(int, state);
        QFETCH(int, satisfied);
        QFETCH(bool, offered);
        QJsonObject row = requestRow(31, state);
        row["Satisfied"] = satisfied;
        auto* screen = open(row, row);
        awaitLoad();
        QCOMPARE(bool(screen->rateButton()), offered);
        if (offered)
            QCOMPARE(screen->rateButton()->text(), QString("评价"));
    }

    void rating()
    {
        QJsonObject row = requestRow(31, 5);
        auto* screen = open(row, row);
        awaitLoad();
        QPointer<MyRepairReportDetailViewController> guard(screen);

        // Cancelling the sheet must send nothing. The other choices map to Satisfied values, with
        // the first button sending "1" and the second "2".
        QTest::mouseClick(screen->rateButton(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QString("该次维修您是否满意?"));
        QCOMPARE(sheet->buttonTitles(), QStringList({"满意", "一般", "不满意", "取消"}));
        QVERIFY(m_t->pressAlertButton("取消"));
        QCOMPARE(NetDataManager::sharedInstance()->waitingCount() +
                     NetDataManager::sharedInstance()->runningCount(),
                 0);

        m_server->enqueueReply(ratePath, FixtureReply::json(refused("评价失败")));
        QTest::mouseClick(screen->rateButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton("一般"));
        const FixtureRequest first = ScreenTest::awaitRequest(*m_server, ratePath);
        QCOMPARE(first.json.value("Satisfied").toString(), QString("2"));
        QCOMPARE(first.json.value("ServiceID").toString(), QString("31"));
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("评价失败"));
        // After a refused rating the screen stays on top and the button remains, so the second
        // attempt below can use it.
        QCOMPARE(m_t->nav()->topViewController(), screen);
        QVERIFY(screen->rateButton());

        m_server->setJsonReply(ratePath, ok(QJsonArray(), "评价成功"));
        QTest::mouseClick(screen->rateButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton("满意"));
        QCOMPARE(ScreenTest::awaitRequest(*m_server, ratePath, 2).json.value("Satisfied").toString(),
                 QString("1"));
        // A successful rating pops the screen off the navigation stack.
        QTRY_VERIFY(!m_t->nav()->contains(screen));
        QCOMPARE(ProgressHud::text(), QString("评价成功"));
    }

    // Each case gives the detail and thread bodies, plus the sections and reply rows expected once
    // the screen has loaded them.
    void badShapes_data()
    {
        QTest::addColumn<QJsonObject>("detailReply");
        QTest::addColumn<QJsonObject>("replysReply");
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("replyRows");
        QTest::newRow("Data not a list") << QJsonObject{{"isSuccess", 1}, {"Data", "x"}}
                                         << QJsonObject{{"isSuccess", 1}, {"Data", "x"}} << 1 << 0;
        QTest::newRow("Data an object")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonObject{{"ServiceState", 6}}}}
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonObject{}}} << 1 << 0;
        // Non-object list items still yield one reply row each (two here), but they add no cost
        // section.
        QTest::newRow("rows not objects")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{1, "a"}}}
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{1, "a"}}} << 1 << 2;
        QTest::newRow("keys missing")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{QJsonObject{}}}}
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{QJsonObject{}}}} << 1 << 1;
        // Every number arrives as text, including isSuccess; they must still be read, so the cost
        // section shows 7.0 and the given total.
        QTest::newRow("numbers as text")
            << QJsonObject{{"isSuccess", "1"},
                           {"Data", QJsonArray{QJsonObject{{"ServiceID", "31"},
                                                           {"ServiceState", "6"},
                                                           {"TotalCost", "98.5"},
                                                           {"LaborCost", "30"},
                                                           {"list_UserServiceRepairCost",
                                                            QJsonArray{material("阀门", "2", "3.5")}}}}}}
            << QJsonObject{{"isSuccess", "1"}, {"Data", QJsonArray{reply("好")}}} << 2 << 1;
        QTest::newRow("no envelope") << QJsonObject{} << QJsonObject{} << 1 << 0;
    }

    // Sets the bodies directly rather than through open(), because these are not ok() envelopes.
    void badShapes()
    {
        QFETCH(QJsonObject, detailReply);
        QFETCH(QJsonObject, replysReply);
        QFETCH(int, sections);
        QFETCH(int, replyRows);
        m_server->setJsonReply(replysPath, replysReply);
        m_server->setJsonReply(detailPath, detailReply);
        auto* screen = new MyRepairReportDetailViewController;
        screen->setReportInfo(requestRow(31, 2));
        m_t->push(screen);
        awaitLoad();
        TableView* table = screen->tableView();
        QCOMPARE(table->numberOfSections(), sections);
        QCOMPARE(table->numberOfRowsInSection(0), replyRows);
        table->layoutIfNeeded();
        // Cells for malformed rows must still be built, not left as "<no cell>".
        if (replyRows > 0)
            QVERIFY(cellText(table, {0, 0}) != "<no cell>");
        if (sections == 2) {
            QCOMPARE(cellText(table, {1, 0}),
                     QString("材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：无"));
            QCOMPARE(screen->totalLabel()->text(), QString("总费用：98.5元"));
        }
        // Still usable: the reply bar sends.
        m_server->setJsonReply(addReplyPath, ok());
        screen->inputView()->textField()->setText("还在吗");
        QTest::mouseClick(screen->inputView()->sendButton(), Qt::LeftButton);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, addReplyPath).field("ReplyContent"), QString("还在吗"));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRequestDetail)
#include "tst_requestdetail.moc"
