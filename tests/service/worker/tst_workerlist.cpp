/*
 * Tests the worker's order list screen against a FixtureServer that serves canned JSON for the
 * list, detail, reply and grab-list paths. For each test, init signs a worker in, then builds a
 * fresh server and a ScreenTest wired to it. cleanup takes them down in the reverse order and
 * checks finish() in between. The helpers work in sequence: orders builds reply rows, open pushes
 * the list and waits for its requests and for the network to go idle, and cellAt scrolls a row
 * into view before fetching its cell. The tests cover the first request's fields, the time each
 * tab shows, rows that keep their tab while a reply hangs, paging that advances only on success,
 * malformed replies and the unread grab dot.
 */
#include "Common/views/PagedList.h"
#include "Common/views/TypeItemView.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "service/worker/QiangDanViewController.h"
#include "service/worker/RepairReportListViewController.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "service/worker/WeiXiuCell.h"
#include "tests/service/worker/WorkerFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;
using namespace WorkerFixture;

namespace {
// The tests count and await requests to this path, so the number of list requests is how a refresh
// or a tab switch is observed.
const QString listPath = QStringLiteral("services/GetRepairManServiceList.ashx");
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");
const QString grabListPath = QStringLiteral("services/GetRepairManAcceptList.ashx");

// `count` orders of a tab, numbered from `first`, with the times each tab shows.
QJsonArray orders(int count, int first = 1)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        // Numbering ServiceContent lets checks such as the title "维修单 1" tell which row a cell
        // came from; the expected-arrival time used by tab 0 comes from orderRow itself.
        QJsonObject row = orderRow(first + i, 3);
        row["ServiceContent"] = QStringLiteral("维修单 %1").arg(first + i);
        // Tab 1 shows this actual arrival time and tab 2 the completion time below, so every tab
        // has a time to display.
        row["ActualReachTime"] = "2026-12-08 09:40";
        row["CompleteTime"] = "2026-12-08 11:20";
        rows.append(row);
    }
    return rows;
}

// Scrolls and lays out first so a row below the visible area has a cell; the cast yields null if
// the cell is not a WeiXiuCell.
WeiXiuCell* cellAt(RepairReportListViewController* list, int row)
{
    list->tableView()->scrollToRowAtIndexPath({0, row});
    list->tableView()->layoutIfNeeded();
    return qobject_cast<WeiXiuCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
}
} // namespace

// The worker's order list: the tabs and their times, paging, rows that keep their tab, the grab dot.
class TestWorkerList : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Recreated in init and reset in cleanup, so no screen survives from one test to the next.
    std::unique_ptr<ScreenTest> m_t;

    // awaitRequests lets a caller wait past the first list request. The idle wait's result is
    // discarded, so a timeout does not fail here but in the assertions that follow.
    RepairReportListViewController* open(int awaitRequests = 1)
    {
        auto* list = new RepairReportListViewController;
        m_t->push(list);
        m_server->waitForRequestsTo(listPath, awaitRequests);
        (void)QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                              TestWaits::kLimitMs);
        return list;
    }

    // The network-idle wait alone is not enough: processEvents then delivers the queued reply
    // handling so the table reflects it.
    void settle()
    {
        (void)QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                              TestWaits::kLimitMs);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        signInWorker();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        // ScreenTest is given the server here, which is why cleanup deletes the server only after
        // resetting m_t.
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        // Screens are torn down before finish() runs its end-of-test checks.
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    // Pushes the screen directly instead of calling open, so the loading overlay can be checked
    // before the first reply arrives.
    void showingAsksForPageOneOfTheFirstTab()
    {
        m_server->setJsonReply(listPath, ok(orders(3)));
        auto* list = new RepairReportListViewController;
        m_t->push(list);
        // Nothing shown yet: the overlay says so while the first page comes.
        QCOMPARE(ProgressHud::text(), QString("请稍候..."));
        const FixtureRequest sent = m_t->awaitRequest(*m_server, listPath);
        // The first tab sends IsComplete "0", page "1" and the signed-in worker's ID, and carries
        // no PageSize field.
        QCOMPARE(sent.json.value("IsComplete").toString(), QString("0"));
        QCOMPARE(sent.json.value("PageIndex").toString(), QString("1"));
        QCOMPARE(sent.json.value("UserID").toString(), QString("13900000002"));
        QVERIFY(!sent.json.contains("PageSize"));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 3);
        QCOMPARE(list->title(), QString("我的维修单"));
        QCOMPARE(list->typeItemView()->tabs().size(), 3);
        QCOMPARE(list->typeItemView()->tabAt(2)->text(), QString("已完成"));
        QCOMPARE(cellAt(list, 0)->statusLabel()->text(), QString("报修单号：1"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        // One request in total: showing the screen must not load twice.
        QCOMPARE(m_server->requestCount(listPath), 1);
    }

    void tabShowsItsTime_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("time");
        // Each row pairs a tab index with its label text. Tab 0 uses the expected time from
        // orderRow, tab 1 ActualReachTime and tab 2 CompleteTime.
        QTest::newRow("已接单") << 0 << "预计到达时间：2026-12-08 09:30";
        QTest::newRow("维修中") << 1 << "实际到达时间：2026-12-08 09:40";
        QTest::newRow("已完成") << 2 << "完成时间：2026-12-08 11:20";
    }

    void tabShowsItsTime()
    {
        QFETCH(int, tab);
        QFETCH(QString, time);
        m_server->setJsonReply(listPath, ok(orders(2)));
        RepairReportListViewController* list = open();
        // A zero duration makes the tab switch finish at once instead of waiting out an animation.
        list->typeItemView()->setAnimationDuration(0);
        list->typeItemView()->setSelectIndex(tab);
        // The second list request, since opening sent the first; IsComplete equals the tab index,
        // e.g. "2" for the third tab.
        const FixtureRequest sent = m_t->awaitRequest(*m_server, listPath, 2);
        QCOMPARE(sent.json.value("IsComplete").toString(), QString::number(tab));
        QCOMPARE(sent.json.value("PageIndex").toString(), QString("1"));
        settle();
        QCOMPARE(list->currentStatus(), qint64(tab));
        QCOMPARE(cellAt(list, 0)->timeLabel()->text(), time);
        QCOMPARE(cellAt(list, 0)->titleLabel()->text(), QString("维修单 1"));
        // The whole time fits beside the number at the phone's width.
        QLabel* timeLabel = cellAt(list, 0)->timeLabel();
        // The label must be at least as wide as the full text and end left of the order number, or
        // the time would be cut off.
        QVERIFY(timeLabel->width() >= timeLabel->fontMetrics().horizontalAdvance(time));
        QVERIFY(timeLabel->geometry().right() < cellAt(list, 0)->statusLabel()->geometry().left());
        if (tab == 2)
            m_t->shot("service_worker_list");
    }

    // The rows of the tab left stay until the new tab's reply arrives; a tap on one opens it with its tab.
    void rowsKeepTheirTab()
    {
        // Tab 1's reply hangs, so the tab-0 rows stay on screen while tab 1 is current. Other list
        // requests get two rows, and any other path is declined here.
        m_server->setResponder([](const FixtureRequest& r) -> std::optional<FixtureReply> {
            if (r.path != listPath)
                return std::nullopt;
            if (r.json.value("IsComplete").toString() == "1")
                return FixtureReply::json(ok(orders(1, 50))).hanging();
            return FixtureReply::json(ok(orders(2)));
        });
        m_server->setJsonReply(replysPath, ok());
        m_server->setJsonReply(detailPath, ok());
        RepairReportListViewController* list = open();
        list->typeItemView()->setSelectIndex(1);
        QVERIFY(m_server->waitForRequestsTo(listPath, 2));
        // currentStatus already reads 1 even though the cells still show tab 0's expected time.
        QCOMPARE(list->currentStatus(), qint64(1));
        QCOMPARE(cellAt(list, 0)->timeLabel()->text(), QString("预计到达时间：2026-12-08 09:30"));
        list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<WXRepairDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        // The detail opens with status 0, the tab the row was loaded under, rather than the
        // current tab 1.
        QCOMPARE(detail->status(), quint64(0));
        QCOMPARE(detail->actionButton()->text(), QString("到达"));
        QCOMPARE(detail->reportInfo().value("ServiceContent").toString(), QString("维修单 1"));
        // Releases the hanging tab-1 reply before cleanup.
        m_server->releaseHung();
    }

    void pagingAdvancesOnlyOnSuccess()
    {
        // Twenty rows on page 1 leave the load-more button in place.
        m_server->enqueueReply(listPath, FixtureReply::json(ok(orders(20))));
        RepairReportListViewController* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 20);
        QPushButton* more = list->pagedList()->moreButton();
        QVERIFY(more);
        QCOMPARE(more->text(), QString("加载更多"));

        // A refused reply to the page-2 request shows the server's message. The page stays 1, the
        // 20 rows stay and the button remains.
        m_server->enqueueReply(listPath, FixtureReply::json(refused("服务器繁忙")));
        QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(m_t->awaitRequest(*m_server, listPath, 2).json.value("PageIndex").toString(), QString("2"));
        QTRY_COMPARE(ProgressHud::text(), QString("服务器繁忙"));
        QCOMPARE(list->page(), qint64(1));
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), 20);
        QVERIFY(list->pagedList()->moreButton());

        m_server->enqueueReply(listPath, FixtureReply::json(ok(orders(19, 21))));
        QTest::mouseClick(list->pagedList()->moreButton(), Qt::LeftButton);
        // The retry asks for page 2 again, which proves the failed attempt did not advance the
        // page.
        QCOMPARE(m_t->awaitRequest(*m_server, listPath, 3).json.value("PageIndex").toString(), QString("2"));
        // 20 + 19 = 39 rows. The short page of 19 removes the button and sets the page to 2.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 39);
        QVERIFY(!list->pagedList()->moreButton());
        QCOMPARE(list->page(), qint64(2));

        // Back from an order's detail, page 1 only.
        m_server->setJsonReply(listPath, ok(orders(20)));
        m_server->setJsonReply(replysPath, ok());
        m_server->setJsonReply(detailPath, ok());
        list->tableView()->selectRowAtIndexPath({0, 0});
        QVERIFY(qobject_cast<WXRepairDetailViewController*>(m_t->nav()->topViewController()));
        m_t->nav()->pop(false);
        // Popping back from the detail reloads page 1, so the 39 rows are replaced by 20 rather
        // than appended to.
        const FixtureRequest again = m_t->awaitRequest(*m_server, listPath, 4);
        QCOMPARE(again.json.value("PageIndex").toString(), QString("1"));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 20);
    }

    void repliesOfAnyShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("tip");
        // A Data that is text or an object yields no rows and the empty tip. An array yields one
        // row per entry even when the entries have the wrong types. A refusal keeps the earlier 3
        // rows and shows no tip.
        QTest::newRow("data a text") << QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", ""}} << 0
                                     << true;
        QTest::newRow("data an object")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonObject{{"a", 1}}}} << 0 << true;
        QTest::newRow("rows of wrong types")
            << QJsonObject{{"isSuccess", 1},
                           {"Data", QJsonArray{QJsonObject{{"ServiceID", "x"},
                                                           {"ServiceContent", 5},
                                                           {"ExpectReachTime", QJsonArray()}},
                                               7}}}
            << 2 << false;
        QTest::newRow("refused") << refused("请稍后再试") << 3 << false;
    }

    void repliesOfAnyShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        QFETCH(bool, tip);
        m_server->enqueueReply(listPath, FixtureReply::json(ok(orders(3))));
        RepairReportListViewController* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 3);
        m_server->enqueueReply(listPath, FixtureReply::json(reply));
        // This notification alone triggers a page-1 reload of the open list.
        NotificationCenter::defaultCenter().post(QStringLiteral("updateRepairReportList"));
        QCOMPARE(m_t->awaitRequest(*m_server, listPath, 2).json.value("PageIndex").toString(), QString("1"));
        settle();
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), rows);
        QCOMPARE(list->tipLabel() && list->tipLabel()->isVisible(), tip);
        if (tip)
            QCOMPARE(list->tipLabel()->text(), QString("暂无维修单"));
        // Each row must still produce a cell, including the rows built from badly typed data.
        for (int row = 0; row < rows; ++row)
            QVERIFY(cellAt(list, row));
    }

    void grabDot_data()
    {
        // An undefined value means the row leaves Amount8 out of the unread info entirely.
        QTest::addColumn<QJsonValue>("amount8"); // undefined: no counter
        QTest::addColumn<bool>("shown");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("zero") << QJsonValue(0) << false;
        QTest::newRow("three") << QJsonValue(3) << true;
    }

    void grabDot()
    {
        QFETCH(QJsonValue, amount8);
        QFETCH(bool, shown);
        // Amount7 is included to check that only Amount8 is cleared.
        QJsonObject unread{{"Amount7", 2}};
        if (!amount8.isUndefined())
            unread.insert("Amount8", amount8);
        ModelsManager::sharedInstance()->setNoReadInfo(unread);
        m_server->setJsonReply(listPath, ok(orders(1)));
        m_server->setJsonReply(grabListPath, ok());
        RepairReportListViewController* list = open();
        QCOMPARE(list->noReadLabel()->isVisible(), shown);
        QCOMPARE(list->grabButton()->text(), QString("抢单"));

        // Cleared and announced before the grab list shows.
        bool dotWhenPosted = true;
        Screen* topWhenPosted = nullptr;
        QObject observer;
        // Records the dot and the top screen at the moment of the post, to check the order of
        // clearing, posting and pushing.
        NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("updateNoReadInfo"),
                                                        [&](const Notification&) {
                                                            dotWhenPosted = list->noReadLabel()->isVisible();
                                                            topWhenPosted = m_t->nav()->topViewController();
                                                        });
        QTest::mouseClick(list->grabButton(), Qt::LeftButton);
        // The list is still on top when the notification is posted, so the post happens before the
        // grab list is pushed.
        QCOMPARE(topWhenPosted, list);
        QVERIFY(!dotWhenPosted);
        QVERIFY(!ModelsManager::sharedInstance()->noReadInfo()->contains("Amount8"));
        QCOMPARE(ModelsManager::sharedInstance()->noReadInfo()->value("Amount7").toInt(), 2);
        QVERIFY(!list->noReadLabel()->isVisible());
        QVERIFY(qobject_cast<QiangDanViewController*>(m_t->nav()->topViewController()));
    }

    // Only the notification is needed: the open list redraws its dot without a reload.
    void unreadPollRedrawsTheDot()
    {
        m_server->setJsonReply(listPath, ok(orders(1)));
        RepairReportListViewController* list = open();
        QVERIFY(!list->noReadLabel()->isVisible());
        ModelsManager::sharedInstance()->setNoReadInfo(QJsonObject{{"Amount8", 1}});
        NotificationCenter::defaultCenter().post(QStringLiteral("updateNoReadInfo"));
        QVERIFY(list->noReadLabel()->isVisible());
    }
};

QTEST_MAIN(TestWorkerList)
#include "tst_workerlist.moc"
