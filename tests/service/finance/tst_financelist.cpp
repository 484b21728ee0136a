/*
 * Tests the finance repair list: two tabs that share one paged list, the requests each tab sends,
 * how rows open the detail, the reload after a settlement, malformed replies and the banner. A
 * fixture server answers the list, detail and pay paths, either for good, once from a queue, or
 * held until released. Held replies let the tests look at the overlay and the tab state before the
 * data lands. bodyOf and page reduce a list request to its paging fields so requests can be
 * compared as whole objects. cellTexts reads one row's three labels, and it returns an empty list
 * when that row has no FuWuCell.
 */
#include "Common/views/BannerView.h"
#include "Common/views/PagedList.h"
#include "Common/views/TypeItemView.h"
#include "Common/views/UITableViewCus.h"
#include "platform/DatePanel.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "service/finance/FinanceRepairDetailViewController.h"
#include "service/finance/FinanceRepairListViewController.h"
#include "service/office/FuWuCell.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
const QString listPath = QStringLiteral("services/FinanceGetUserRepairList.ashx");
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString payPath = QStringLiteral("services/PaymentRepairService.ashx");

// The title carries the ID, so each cell can be traced back to its row.
QJsonObject financeRow(qint64 id)
{
    QJsonObject row = requestRow(id, 5, QStringLiteral("报修%1").arg(id));
    row["BillingUserName"] = "李师傅";
    row["CompleteTime"] = "2026-12-05 16:20";
    return row;
}

// Builds count rows with consecutive IDs starting at first.
QJsonArray rows(qint64 first, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list << financeRow(first + i);
    return list;
}

QStringList cellTexts(TableView* table, int row)
{
    table->scrollToRowAtIndexPath({0, row});
    table->layoutIfNeeded();
    auto* cell = qobject_cast<FuWuCell*>(table->cellForRowAtIndexPath({0, row}));
    if (!cell)
        return {};
    return {cell->titleLabel()->text(), cell->subTitleLabel()->text(), cell->statusLabel()->text()};
}
} // namespace

// The finance list: two tabs on the shared paged list, rows that keep the tab they came from, the detail
// opened with that tab, and the tab reloaded after a settlement.
class TestFinanceList : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    FinanceRepairListViewController* open()
    {
        auto* list = new FinanceRepairListViewController;
        m_t->push(list);
        return list;
    }

    // Keeps only the paging fields, so comparisons ignore the user and village fields of the
    // request.
    static QJsonObject bodyOf(const FixtureRequest& request)
    {
        return QJsonObject{{"IsComplete", request.json.value("IsComplete")},
                           {"PageIndex", request.json.value("PageIndex")},
                           {"Type", request.json.value("Type")}};
    }

    static QJsonObject page(const QString& index, const QString& type)
    {
        // IsComplete is always "2" here, and index and type are strings, as the list sends them.
        return QJsonObject{{"IsComplete", "2"}, {"PageIndex", index}, {"Type", type}};
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        signInStaff();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void firstTabPagesThroughTheSharedList()
    {
        // The first reply is held so that the overlay can be checked before any rows arrive.
        m_server->setReply(listPath, FixtureReply::json(ok(rows(1, 20))).hanging());
        auto* list = open();
        QCOMPARE(list->title(), QString("报修收费"));
        QCOMPARE(list->typeItemView()->tabs().size(), 2);
        QCOMPARE(list->typeItemView()->tabAt(0)->text(), QString("未审批"));
        QCOMPARE(list->typeItemView()->tabAt(1)->text(), QString("已审批"));
        // The table sits below a 40-point tab bar on a 320-wide screen and keeps 55 points clear
        // at the bottom.
        QCOMPARE(list->tableView()->geometry(), QRect(0, 40, 320, list->height() - 40));
        QCOMPARE(list->tableView()->contentInset().bottom(), 55);
        // No banner is made while there are no advertisements.
        QVERIFY(!list->bannerView());
        const FixtureRequest first = ScreenTest::awaitRequest(*m_server, listPath);
        // The first tab asks for page 1 with Type "0".
        QCOMPARE(bodyOf(first), page("1", "0"));
        QCOMPARE(first.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(first.json.value("VillageID").toString(), QString("7"));
        // Nothing shown yet: the first load runs under the overlay.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Busy);
        QCOMPARE(ProgressHud::text(), QString("请稍候..."));
        m_server->releaseHung();
        QTRY_COMPARE(list->dataArray().size(), 20);
        // Cells of the first tab show the repairer as their subtitle.
        QCOMPARE(cellTexts(list->tableView(), 0), (QStringList{"报修1", "维修人：李师傅", "报修单号：1"}));
        QVERIFY(list->pagedList()->moreButton());

        m_server->setJsonReply(listPath, ok(rows(21, 3)));
        QTest::mouseClick(list->pagedList()->moreButton(), Qt::LeftButton);
        QCOMPARE(bodyOf(ScreenTest::awaitRequest(*m_server, listPath, 2)), page("2", "0"));
        // A short page of 3 brings the list to 23 rows, and the more button goes away.
        QTRY_COMPARE(list->dataArray().size(), 23);
        QVERIFY(!list->pagedList()->moreButton());
        list->tableView()->scrollToTop();
        m_t->shot("service_finance_list");
    }

    void secondTabRowsOpenWithoutCheck()
    {
        m_server->setJsonReply(listPath, ok(rows(1, 2)));
        auto* list = open();
        QTRY_COMPARE(list->dataArray().size(), 2);
        ProgressHud::dismiss();

        QJsonObject settled = financeRow(7);
        settled["ServiceState"] = 6;
        // The settled tab's reply is held so that the state between the click and the reply can be
        // checked.
        m_server->setReply(listPath, FixtureReply::json(ok(QJsonArray{settled})).hanging());
        list->typeItemView()->setAnimationDuration(0);
        QTest::mouseClick(list->typeItemView()->tabAt(1), Qt::LeftButton);
        QCOMPARE(bodyOf(ScreenTest::awaitRequest(*m_server, listPath, 2)), page("1", "1"));
        // currentStatus changes at the click, before any rows come back.
        QCOMPARE(list->currentStatus(), FinanceRepairListViewController::kSettled);
        // Rows on screen: the switch stays quiet, and they still open as rows of the first tab.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(list->dataArray().size(), 2);
        m_server->setJsonReply(detailPath, ok(QJsonArray{financeRow(1)}));
        list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<FinanceRepairDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QVERIFY(detail->checkButton());
        // The detail's own request has reached the server before the detail goes.
        QTRY_COMPARE(m_server->requestCount(detailPath), 1);
        m_t->nav()->pop(false);

        m_server->releaseHung();
        // The held reply replaces the two old rows with the one settled row.
        QTRY_COMPARE(list->dataArray().size(), 1);
        // Cells of the settled tab show the time as their subtitle instead of the repairer.
        QCOMPARE(cellTexts(list->tableView(), 0), (QStringList{"报修7", "2026-12-01 09:30", "报修单号：7"}));
        list->tableView()->selectRowAtIndexPath({0, 0});
        detail = qobject_cast<FinanceRepairDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        // A row of the settled tab opens a finished detail without a check button.
        QVERIFY(detail->isFinished());
        QVERIFY(!detail->checkButton());
        QTRY_COMPARE(m_server->requestCount(detailPath), 2);
    }

    void settlementReloadsTheTab()
    {
        // Fixes the clock so that the untouched picker sends a known month.
        DatePanel::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 30)); });
        // This reply is queued for the first load only. The reload after the settlement gets the
        // reply set further down.
        m_server->enqueueReply(listPath, FixtureReply::json(ok(rows(1, 3))));
        auto* list = open();
        QTRY_COMPARE(list->dataArray().size(), 3);
        m_server->setJsonReply(detailPath, ok(QJsonArray{financeRow(2)}));
        list->tableView()->selectRowAtIndexPath({0, 1});
        auto* detail = qobject_cast<FinanceRepairDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QVERIFY(m_server->waitForRequestsTo(detailPath));

        // The reload's reply is the same three rows without the settled second one.
        QJsonArray left = rows(1, 3);
        left.removeAt(1);
        m_server->setJsonReply(listPath, ok(left));
        m_server->setJsonReply(payPath, ok("", "结单成功"));
        QTest::mouseClick(detail->checkButton(), Qt::LeftButton);
        QTest::mouseClick(detail->datePickerContentView()->okButton(), Qt::LeftButton);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, payPath).json.value("GatherTime").toString(),
                 QString("2026-12"));
        QTRY_COMPARE(m_t->nav()->topViewController(), list);
        // After the settlement the list asks again for page 1 of the first tab.
        QCOMPARE(bodyOf(ScreenTest::awaitRequest(*m_server, listPath, 2)), page("1", "0"));
        QTRY_COMPARE(list->dataArray().size(), 2);
        // The third row has moved up into the second place.
        QCOMPARE(cellTexts(list->tableView(), 1).value(0), QString("报修3"));
        // The list's reply leaves the settlement's message up.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("结单成功"));
        DatePanel::setClock({});

        // Coming back without a settlement asks for nothing.
        list->tableView()->selectRowAtIndexPath({0, 0});
        // Opens a second detail and waits for its request before going back.
        QVERIFY(m_server->waitForRequestsTo(detailPath, 2));
        m_t->nav()->pop(false);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        // Going back without a settlement sends no new list request.
        QCOMPARE(m_server->requestCount(listPath), 2);
    }

    // Each row gives the refresh reply, the error expected (empty for none), the rows left and
    // whether the empty tip shows.
    void badReplies_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("error"); // empty: no error shown
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<bool>("tip");
        QTest::newRow("Data a text") << FixtureReply::json(ok("")) << "" << 0 << true;
        QTest::newRow("Data an object")
            << FixtureReply::json(ok(QJsonObject{{"ServiceID", 1}})) << "" << 0 << true;
        QTest::newRow("rows not objects") << FixtureReply::json(ok(QJsonArray{1, "x"})) << "" << 2 << false;
        QTest::newRow("refused") << FixtureReply::json(refused("查询失败")) << "查询失败" << 2 << false;
        QTest::newRow("not JSON") << FixtureReply::text("<html>") << "数据返回有误" << 2 << false;
        QTest::newRow("dropped") << FixtureReply::dropped() << "数据请求失败" << 2 << false;
    }

    void badReplies()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(QString, error);
        QFETCH(int, rowsAfter);
        QFETCH(bool, tip);
        m_server->enqueueReply(listPath, FixtureReply::json(ok(rows(1, 2))));
        auto* list = open();
        QTRY_COMPARE(list->dataArray().size(), 2);
        ProgressHud::dismiss();
        m_server->setReply(listPath, reply);
        // A pull, as the gesture starts it.
        list->refreshControl()->beginRefreshing();
        list->reRequestData();
        // Whatever the reply, the refresh control must stop.
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        if (!error.isEmpty()) {
            QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), error);
        }
        QCOMPARE(list->dataArray().size(), rowsAfter);
        // The tip shows only when the reply left the list empty.
        QCOMPARE(list->tipLabel() && list->tipLabel()->isVisible(), tip);
        if (tip)
            QCOMPARE(list->tipLabel()->text(), QString("暂无相关报修信息"));
        // Any row left must still render as a cell with its three labels.
        if (rowsAfter)
            QCOMPARE(cellTexts(list->tableView(), 0).size(), 3);
    }

    void bannerOfTheRepairLists()
    {
        // Two advertisements of types 2 and 5, of which the banner must keep only one.
        ModelsManager::sharedInstance()->setAdArray(QJsonArray{
            QJsonObject{{"ADType", 2}, {"ADImg", "upload/ad/1.png"}, {"ADLink", ""}},
            QJsonObject{{"ADType", 5}, {"ADImg", "upload/ad/2.png"}, {"ADLink", "http://example.com/"}}});
        m_server->setJsonReply(listPath, ok(QJsonArray()));
        auto* list = open();
        QVERIFY(list->bannerView());
        // The banner is 51 high along the bottom edge.
        QCOMPARE(list->bannerView()->geometry(), QRect(0, list->height() - 51, 320, 51));
        QCOMPARE(list->bannerView()->dataArray().size(), 1);
        // An advertisement without a link opens nothing.
        list->bannerSelectBack(list->bannerView()->dataArray().at(0).toObject());
        QCOMPARE(m_t->nav()->topViewController(), list);
        QTRY_VERIFY(list->tipLabel() && list->tipLabel()->isVisible());
        // Clears the global advertisement list so later tests start without a banner.
        ModelsManager::sharedInstance()->setAdArray({});
    }
};

QTEST_MAIN(TestFinanceList)
#include "tst_financelist.moc"
