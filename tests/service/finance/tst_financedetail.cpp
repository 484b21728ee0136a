/*
 * Tests the finance repair detail screen and its head view against a local fixture server that
 * returns canned or hanging replies per path. Each test signs in as staff and fixes the date
 * panel's clock so that an untouched month picker starts on a known month. It then pushes the
 * screen through open, which sets the detail reply first, and waits in awaitDetail until that
 * reply has been handled. Settlement is driven as a user would drive it: press the check button,
 * pick or keep a month in the date panel, and confirm. The outcomes checked are the pay request's
 * body, the progress messages, the navigation stack and the settled signal. rowTexts flattens the
 * table into one string per row so the cost rows can be compared as text.
 */
#include "Common/views/ImageListViewController.h"
#include "Common/views/UITableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "platform/DatePanel.h"
#include "platform/NavigationController.h"
#include "platform/PhoneDialer.h"
#include "platform/TableViewCell.h"
#include "service/finance/FinanceRepairDetailViewController.h"
#include "service/finance/FinanceRepairHeadView.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// Server paths whose replies and requests the tests set up and inspect.
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString payPath = QStringLiteral("services/PaymentRepairService.ashx");

// A completed repair as finance reads it.
QJsonObject completedRow(qint64 id = 52)
{
    // Starts from the shared request row with this ID and state 5, then adds the fields the
    // finance head and cost list read.
    QJsonObject row = requestRow(id, 5, QStringLiteral("卫生间马桶水箱漏水"));
    row["UserName"] = "陈晓梅";
    row["UserTel"] = "13800000008";
    row["HouseInfo"] = "翠湖花园5号楼1单元";
    row["BillingUserName"] = "李师傅";
    row["CompleteTime"] = "2026-12-05 16:20";
    // Photo paths come as one string with each path ended by '#'. This one holds a single path.
    row["CompletePic"] = "upload/service/done.png#";
    row["LaborCost"] = 30;
    return row;
}

// The detail reply adds two service photos and two materials. The total is 2 × 3.5 = 7.0 plus 3 ×
// 2.5 = 7.5 plus labour of 30, which gives 44.5. The second material gives its quantity and price
// as strings.
QJsonObject completedDetail()
{
    QJsonObject detail = completedRow();
    detail["ServicePic"] = "upload/s/p0.jpg#upload/s/p1.jpg#";
    QJsonObject valve = material("阀门", 2, 3.5);
    valve["Remarks"] = "铜质";
    detail["list_UserServiceRepairCost"] = QJsonArray{valve, material("水管", "3", "2.5")};
    detail["TotalCost"] = 44.5;
    return detail;
}

// Scrolls each row into view and lays it out so its cell exists, then joins the cell's non-empty
// label texts with '|'. A row with no cell still adds an empty string, so the result always has
// one entry per row.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int section = 0; section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            table->scrollToRowAtIndexPath({section, row});
            table->layoutIfNeeded();
            TableViewCell* cell = table->cellForRowAtIndexPath({section, row});
            QStringList labels;
            for (QLabel* label : cell ? cell->contentView()->findChildren<QLabel*>() : QList<QLabel*>())
                if (!label->text().isEmpty())
                    labels << label->text();
            texts << labels.join(QLatin1Char('|'));
        }
    return texts;
}
} // namespace

// The finance detail: the finance head, the cost list whatever the state, and the settlement with the
// collection month.
class TestFinanceDetail : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Reset in cleanup before finish runs and before the server is deleted, so the screens go
    // first.
    std::unique_ptr<ScreenTest> m_t;

    // The detail reply is set before the push so that the screen's first request already gets it.
    // The row stands in for what the list would hand over, and finished chooses read-only mode.
    FinanceRepairDetailViewController* open(const QJsonObject& row, const QJsonObject& detailReply,
                                            bool finished = false)
    {
        m_server->setJsonReply(detailPath, detailReply);
        auto* screen = new FinanceRepairDetailViewController;
        screen->setReportInfo(row);
        screen->setIsFinished(finished);
        m_t->push(screen);
        return screen;
    }

    // Waits in three steps: the request has reached the server, no network job is still running,
    // and pending events are processed so the reply's handling reaches the screen.
    void awaitDetail()
    {
        QVERIFY(m_server->waitForRequestsTo(detailPath));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        signInStaff();
        // With a fixed clock, an untouched month picker settles on the month this clock gives, as
        // the untouched case expects.
        DatePanel::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 30)); });
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        // Teardown order matters: the screens are destroyed first, then the finish check runs,
        // then the server is deleted, then the real clock comes back.
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
        DatePanel::setClock({});
    }

    // Covers a completed request, one with no completion time, and one with no phone number.
    void headShowsTheRequest_data()
    {
        QTest::addColumn<QString>("completeTime");
        QTest::addColumn<QString>("tel");
        QTest::newRow("completed") << "2026-12-05 16:20"
                                   << "13800000008";
        QTest::newRow("no completion time") << ""
                                            << "13800000008";
        QTest::newRow("no phone") << "2026-12-05 16:20"
                                  << "";
    }

    void headShowsTheRequest()
    {
        QFETCH(QString, completeTime);
        QFETCH(QString, tel);
        FinanceRepairHeadView head;
        QJsonObject row = completedRow();
        row["CompleteTime"] = completeTime;
        row["UserTel"] = tel;
        // Five photos, so the head must lay them out over two rows.
        row["ServicePic"] = "a.jpg#b.jpg#c.jpg#d.jpg#e.jpg#";
        head.updateWithInfo(row);
        QCOMPARE(head.idLabel()->text(), QString("52"));
        // The time label shows the request time from the shared row, not the completion time.
        QCOMPARE(head.timeLabel()->text(), QString("2026-12-01 09:30"));
        QCOMPARE(head.addressLabel()->text(), QString("翠湖花园5号楼1单元"));
        QCOMPARE(head.yeZhuNameLabel()->text(), QString("陈晓梅"));
        QCOMPARE(head.yeZhuPhoneLabel()->text(), tel);
        QCOMPARE(head.weiXiuNameLabel()->text(), QString("李师傅"));
        QCOMPARE(head.contentLabel()->text(), QString("卫生间马桶水箱漏水"));
        // An empty completion time shows the not-completed text and hides the sign button. An
        // empty phone number hides the call button.
        QCOMPARE(head.completeLabel()->text(),
                 completeTime.isEmpty() ? FinanceRepairHeadView::notCompletedText() : completeTime);
        QCOMPARE(head.comPleteSignBtn()->isVisibleTo(&head), !completeTime.isEmpty());
        QCOMPARE(head.callButton()->isVisibleTo(&head), !tel.isEmpty());
        // Five photos take two rows of the shared photo row; the head ends 10 points below it.
        QCOMPARE(head.imageArray().size(), 5);
        QCOMPARE(head.height(), head.photoRow()->y() + 162 + 10);
        // The image view spans the full height of the head.
        QCOMPARE(head.imageView()->height(), head.height());
    }

    // Checks all three buttons of the head: the sign button with no completion photos, the sign
    // button with two photos, and the call button.
    void headButtons()
    {
        FinanceRepairHeadView head;
        head.setNavC(m_t->nav());
        QJsonObject row = completedRow();
        row["CompletePic"] = "";
        head.updateWithInfo(row);
        QTest::mouseClick(head.comPleteSignBtn(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("维修人员未添加图片"));
        // Without photos only an error shows, and the stack keeps just its root.
        QCOMPARE(m_t->nav()->viewControllers().size(), 1);

        row["CompletePic"] = "upload/service/done.png#upload/service/arrive.png#";
        head.updateWithInfo(row);
        QTest::mouseClick(head.comPleteSignBtn(), Qt::LeftButton);
        // With two '#'-ended paths the sign button opens an image list holding both.
        auto* viewer = qobject_cast<ImageListViewController*>(m_t->nav()->topViewController());
        QVERIFY(viewer);
        QCOMPARE(viewer->imageArray().size(), 2);

        // Clearing first means the comparison below sees only this click.
        PhoneDialer::clearLastAddress();
        QTest::mouseClick(head.callButton(), Qt::LeftButton);
        QCOMPARE(PhoneDialer::lastAddress(), QUrl("tel:13800000008"));
    }

    // Open and settled screens both load and list costs. The open screen is checked with and
    // without materials.
    void loadsWithCostsWhateverTheState_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("materials");
        QTest::newRow("open, with materials") << false << true;
        QTest::newRow("open, no materials") << false << false;
        QTest::newRow("settled") << true << true;
    }

    void loadsWithCostsWhateverTheState()
    {
        QFETCH(bool, finished);
        QFETCH(bool, materials);
        QJsonObject detail = completedDetail();
        if (!materials) {
            detail.remove("list_UserServiceRepairCost");
            // Without materials the total is the labour of 30 alone.
            detail["TotalCost"] = 30;
        }
        auto* screen = open(completedRow(), ok(QJsonArray{detail}), finished);
        QCOMPARE(screen->title(), QString("报修单详情"));
        // The check button exists only while the repair is not finished.
        QCOMPARE(bool(screen->checkButton()), !finished);
        if (!finished)
            QCOMPARE(screen->checkButton()->text(), QString("结单"));
        QVERIFY(!screen->inputView());
        awaitDetail();
        const FixtureRequest request = m_server->lastRequestTo(detailPath);
        // The detail request sends ServiceID and UserType as strings.
        QCOMPARE(request.json.value("ServiceID").toString(), QString("52"));
        QCOMPARE(request.json.value("UserType").toString(), QString("2"));
        // No reply thread: its replies are never asked for.
        QCOMPARE(m_server->requestCount("services/GetServiceReply.ashx"), 0);

        TableView* table = screen->tableView();
        QCOMPARE(table->numberOfSections(), 1);
        // Everything sits in one section under a single header label.
        QCOMPARE(screen->viewForHeaderInSection(table, 0)->findChild<QLabel*>()->text(), QString("费用详细"));
        QStringList expected;
        // Line totals are computed by the screen: 2 × 3.5 shows as 7.0 and 3 × 2.5 as 7.5. A
        // material without Remarks shows 无, and the labour row always comes last.
        if (materials)
            expected << "材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：铜质"
                     << "材料名称：水管   数量：3   单价：2.5   总价:7.5元   备注：无";
        expected << "人工花费：30元";
        QCOMPARE(rowTexts(table), expected);
        QCOMPARE(screen->totalLabel()->text(),
                 materials ? QString("总费用：44.5元") : QString("总费用：30元"));
        // The footer is 30 high and carries the total label.
        QCOMPARE(table->tableFooterView()->height(), 30);
        QCOMPARE(screen->financeHead()->imageArray().size(), 2);
        // The table header is the finance head plus 15 points.
        QCOMPARE(table->tableHeaderView()->height(), screen->financeHead()->height() + 15);
        table->scrollToTop();
        // The screenshot is named after the data tag, with spaces turned into underscores.
        m_t->shot(QStringLiteral("service_finance_detail_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // Only the refused reply shows an error. Every other malformed reply is dropped without a
    // message. The last row's reply has Data but no status field.
    void badDetailRepliesLeaveTheScreenAsLoaded_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty list") << ok(QJsonArray()) << "";
        QTest::newRow("Data a text") << ok("") << "";
        QTest::newRow("Data an object") << ok(QJsonObject{{"ServiceID", 52}}) << "";
        QTest::newRow("row not an object") << ok(QJsonArray{"x"}) << "";
        QTest::newRow("refused") << refused("报修单不存在") << "报修单不存在";
        QTest::newRow("not an envelope") << QJsonObject{{"Data", QJsonArray{completedDetail()}}} << "";
    }

    void badDetailRepliesLeaveTheScreenAsLoaded()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, error);
        auto* screen = open(completedRow(), reply);
        awaitDetail();
        if (!error.isEmpty()) {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), error);
        }
        // reportInfo is still exactly the row passed in, so nothing from a bad reply was merged.
        QCOMPARE(screen->reportInfo(), completedRow());
        QCOMPARE(screen->financeHead()->yeZhuNameLabel()->text(), QString("陈晓梅"));
        // With no usable costs, only the labour row from the row itself is listed.
        QCOMPARE(rowTexts(screen->tableView()), QStringList{"人工花费：30元"});
        QVERIFY(screen->checkButton());
    }

    void settlementSendsTheMonth_data()
    {
        QTest::addColumn<QDate>("picked"); // null: "确定" without touching the picker
        QTest::addColumn<QString>("month");
        // The untouched case expects the month from the fixed clock in init.
        QTest::newRow("untouched") << QDate() << "2026-12";
        QTest::newRow("March 2015") << QDate(2015, 3, 21) << "2015-03";
    }

    void settlementSendsTheMonth()
    {
        QFETCH(QDate, picked);
        QFETCH(QString, month);
        auto* screen = open(completedRow(), ok(QJsonArray{completedDetail()}));
        awaitDetail();
        QSignalSpy settled(screen, &FinanceRepairDetailViewController::settled);
        // The pay reply hangs so that the busy overlay can be checked while the settlement is in
        // flight.
        m_server->setReply(payPath, FixtureReply::json(ok("", "结单成功")).hanging());

        QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
        DatePanel* panel = screen->datePickerContentView();
        QVERIFY(panel && panel->isShown());
        QCOMPARE(panel->mode(), DatePanel::Mode::Month);
        // The panel is 256 high, spans the full width, and sits on the bottom edge of the screen.
        QCOMPARE(panel->geometry(), QRect(0, screen->height() - 256, screen->width(), 256));
        QCOMPARE(panel->findChild<QLabel*>()->text(), QString("请选择收款时间"));
        if (picked.isValid())
            panel->picker()->setDate(picked);
        m_t->shot(
            QStringLiteral("service_finance_month_panel_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        QVERIFY(!panel->isShown());
        // timeString keeps only year and month, for example 2015-03 from 21 March 2015.
        QCOMPARE(screen->timeString(), month);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), QString("请稍候..."));

        // The pay request must carry the month, the signed-in staff ID and village 7, all as
        // strings.
        const FixtureRequest request = ScreenTest::awaitRequest(*m_server, payPath);
        QCOMPARE(request.json.value("ServiceID").toString(), QString("52"));
        QCOMPARE(request.json.value("GatherTime").toString(), month);
        QCOMPARE(request.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(request.json.value("VillageID").toString(), QString("7"));
        // Releasing the reply should pop the detail, show the server's message as success and emit
        // settled once with the ID.
        m_server->releaseHung();
        QTRY_COMPARE(m_t->nav()->viewControllers().size(), 1);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("结单成功"));
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.at(0).at(0).toLongLong(), qint64(52));
    }

    // A refused reply shows the server's Result text. A body that is not JSON gets a generic
    // message. A reply with no status shows its Result text as an error, even though that text
    // reads as success.
    void failedSettlementStays_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << FixtureReply::json(refused("该报修单现在不能结单"))
                                 << "该报修单现在不能结单";
        QTest::newRow("not JSON") << FixtureReply::text("<html>") << "数据返回有误";
        QTest::newRow("no envelope") << FixtureReply::json(QJsonObject{{"Result", "结单成功"}}) << "结单成功";
        // The settlement went out and no answer came: it may have been carried out.
        QTest::newRow("dropped") << FixtureReply::dropped() << "提交结果未知，请刷新后查看";
    }

    void failedSettlementStays()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(QString, error);
        auto* screen = open(completedRow(), ok(QJsonArray{completedDetail()}));
        awaitDetail();
        QSignalSpy settled(screen, &FinanceRepairDetailViewController::settled);
        m_server->setReply(payPath, reply);
        QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
        // This month must survive the failure and come back when the panel reopens.
        screen->datePickerContentView()->picker()->setDate(QDate(2026, 11, 3));
        QTest::mouseClick(screen->datePickerContentView()->okButton(), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(payPath));
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), error);
        // Waits for the network to go idle so the request count taken below is stable.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(m_t->nav()->topViewController(), screen);
        QCOMPARE(settled.size(), 0);

        // "结单" again: the panel comes back with the month last chosen, and this time it goes through.
        m_server->setReply(payPath, FixtureReply::json(ok("", "结单成功")));
        // The count is taken before the retry so awaitRequest waits for the next request, not an
        // earlier one.
        const int sent = m_server->requestCount(payPath);
        QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
        QCOMPARE(screen->datePickerContentView()->text(), QString("2026-11"));
        QTest::mouseClick(screen->datePickerContentView()->okButton(), Qt::LeftButton);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, payPath, sent + 1).json.value("GatherTime").toString(),
                 QString("2026-11"));
        QTRY_COMPARE(m_t->nav()->viewControllers().size(), 1);
        QCOMPARE(settled.size(), 1);
    }

    // A pay reply with isSuccess -2 must push the registered login screen on top of the detail and
    // ask the user to log in.
    void expiredSessionGoesToLogin()
    {
        // Registers a login screen so that the expired session has a screen to push.
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
        auto* screen = open(completedRow(), ok(QJsonArray{completedDetail()}));
        awaitDetail();
        m_server->setJsonReply(payPath, QJsonObject{{"isSuccess", -2}, {"Result", "登录超时"}});
        QTest::mouseClick(screen->checkButton(), Qt::LeftButton);
        QTest::mouseClick(screen->datePickerContentView()->okButton(), Qt::LeftButton);
        // Three screens: the root, the detail and the login screen.
        QTRY_COMPARE(m_t->nav()->viewControllers().size(), 3);
        QVERIFY(qobject_cast<LoginViewController*>(m_t->nav()->topViewController()));
        QCOMPARE(ProgressHud::text(), QString("请先登录"));
    }
};

QTEST_MAIN(TestFinanceDetail)
#include "tst_financedetail.moc"
