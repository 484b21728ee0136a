/*
 * Drives a PagedList on a bare screen against a local fixture server and checks the results of
 * each scripted load: the pages asked for, the rows kept, the footer button, the empty tip and the
 * tab each row carries. Each step names an action and the reply the server gives to it. init gives
 * every test function a fresh server, a ScreenTest that routes requests to that server, and a
 * signInStaff call. cleanup tears the screens down before deleting the server they talk to. The
 * step helper sets the reply, counts the requests already made, acts, and then waits for a new
 * request and for loading to end before it records the page asked for.
 */
#include "Common/views/PagedList.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UITableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// A list whose request carries a tab and a page: the worker's orders.
const QString listPath = QStringLiteral("services/GetRepairManServiceList.ashx");

// A bare screen around a paged list of orders, tabbed by "IsComplete".
class OrdersScreen : public SuperViewController
{
public:
    // Null until viewDidLoad builds the list, so the tests read it only after open() has pushed
    // the screen.
    PagedList* list = nullptr;

protected:
    void viewDidLoad() override
    {
        SuperViewController::viewDidLoad();
        auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
        table->setRowHeight(60);
        setTableView(table);
        list = new PagedList(
            this, table, QStringLiteral("暂无维修单"),
            [](qint64 page, qint64 filter, CallbackRequest::CallBackBlock back) {
                // The callback receives page then filter, but the network call takes filter then
                // page, so the two are swapped here on purpose.
                return NetDataManager::sharedInstance()->fetchWeiXiuRepairListWithStatus(filter, page,
                                                                                         std::move(back));
            },
            [](TableView* tableView, const PagedRow& row, int) {
                TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("order");
                if (!cell)
                    cell = new TableViewCell(TableViewCell::Style::Default, "order");
                // paging expects this text to be the label that rows() passes, for example "单61"
                // for id 61.
                cell->textLabel()->setText(row.data.value("ServiceContent").toString());
                return cell;
            });
    }
};

// `count` rows numbered from `first`.
QJsonArray rows(int first, int count)
{
    // Ids run on from first, so rows(21, 20) gives ids 21 to 40, labelled 单21 to 单40.
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array << requestRow(first + i, 3, QStringLiteral("单%1").arg(first + i));
    return array;
}
} // namespace

// The paging of every paged list, over real HTTP: which rows stay, the "加载更多" footer, the empty tip,
// which page is asked for after successes and failures, and the tab each row remembers.
class TestPagedList : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;
    // The next id to hand out, so ids keep rising across steps. In "open:20 more:20 more:20
    // pull:5" the pull's rows start at 61, which is why that case expects firstRow 61.
    int m_nextRow = 1;
    // The PageIndex of each step's last request, kept as text in order and compared with
    // pagesAsked.
    QStringList m_asked;

    OrdersScreen* open()
    {
        auto* screen = new OrdersScreen;
        m_t->push(screen);
        return screen;
    }

    // One step "action:reply": action open (first load), more (the footer button), pull; reply a row count,
    // fail (a refusal) or drop (no reply at all). Waits until the list has taken the outcome.
    void step(OrdersScreen* screen, const QString& text)
    {
        const QStringList parts = text.split(':');
        // value() gives an empty string for a missing part, so "open" without a reply would take
        // the count branch and reply with zero rows.
        const QString action = parts.value(0);
        const QString outcome = parts.value(1);
        if (outcome == "fail") {
            m_server->setJsonReply(listPath, refused("系统繁忙"));
        } else if (outcome == "drop") {
            m_server->setReply(listPath, FixtureReply::dropped());
        } else {
            const int count = outcome.toInt();
            m_server->setJsonReply(listPath, ok(rows(m_nextRow, count)));
            // Advanced only for row replies. Refusals and drops consume no ids.
            m_nextRow += count;
        }
        // Counted after the reply is set and before acting, so the wait below needs a request this
        // step made, not an earlier one.
        const int before = m_server->requestCount(listPath);
        if (action == "open") {
            screen->list->reload();
        } else if (action == "more") {
            // In a void helper QVERIFY2 returns only from step, which is why paging checks
            // currentTestFailed after each step.
            QVERIFY2(screen->list->moreButton(), "no 加载更多 to tap");
            // Scrolls to the last row so the footer button below it is in view when it is clicked.
            screen->tableView()->scrollToRowAtIndexPath({0, screen->list->count() - 1});
            QTest::mouseClick(screen->list->moreButton(), Qt::LeftButton);
        } else if (action == "pull") {
            // A pull is emulated by emitting the refresh control's valueChanged, as a user's drag
            // would.
            emit screen->list->refreshControl()->valueChanged();
        }
        QVERIFY(m_server->waitForRequestsTo(listPath, before + 1));
        // A request being seen is not enough. The list must also have finished with the outcome
        // before its state is read.
        QTRY_VERIFY(!screen->list->isLoading());
        // The transport may send a dropped request twice; it is still one page asked for.
        m_asked << m_server->lastRequestTo(listPath).json.value("PageIndex").toString();
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    void init()
    {
        signInStaff();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        m_nextRow = 1;
        m_asked.clear();
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void paging_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("pagesAsked");
        QTest::addColumn<int>("rowsShown");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("tip");

        // The cases show the boundary: 20 rows keep the 加载更多 button and 19 do not.
        QTest::newRow("a full page offers more") << "open:20" << QStringList{"1"} << 20 << 1 << true << false;
        QTest::newRow("19 rows are the last page")
            << "open:19" << QStringList{"1"} << 19 << 1 << false << false;
        QTest::newRow("later pages append")
            << "open:20 more:20 more:7" << QStringList{"1", "2", "3"} << 47 << 1 << false << false;
        QTest::newRow("an empty later page ends the list")
            << "open:20 more:0" << QStringList{"1", "2"} << 20 << 1 << false << false;
        QTest::newRow("an empty first page shows the tip")
            << "open:0" << QStringList{"1"} << 0 << 0 << false << true;
        // Pages 1 to 3 hold ids 1 to 60. The pull asks for page 1 again and replaces all 60 rows
        // with ids 61 to 65.
        QTest::newRow("a pull after three pages shows page 1 only")
            << "open:20 more:20 more:20 pull:5" << QStringList{"1", "2", "3", "1"} << 5 << 61 << false
            << false;
        // The refused page 2 is asked for again. The list keeps its 20 rows, and the final full
        // page leaves the button on.
        QTest::newRow("a refused page is asked for again")
            << "open:20 more:fail more:20" << QStringList{"1", "2", "2"} << 40 << 1 << true << false;
        // After the drop, page 2 is asked for again and gets 3 rows. That gives 23 rows in all,
        // and the button goes because 3 is fewer than 20.
        QTest::newRow("a page without a reply is asked for again")
            << "open:20 more:drop more:3" << QStringList{"1", "2", "2"} << 23 << 1 << false << false;
        QTest::newRow("a refused first page keeps the list as it was")
            << "open:20 pull:fail" << QStringList{"1", "1"} << 20 << 1 << true << false;
        QTest::newRow("a refused page keeps the tip")
            << "open:0 pull:fail" << QStringList{"1", "1"} << 0 << 0 << false << true;
    }
    void paging()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, pagesAsked);
        QFETCH(int, rowsShown);
        QFETCH(int, firstRow);
        QFETCH(bool, more);
        QFETCH(bool, tip);

        OrdersScreen* screen = open();
        for (const QString& s : steps.split(' ')) {
            step(screen, s);
            // Stops at the first failing step so the end-state checks do not pile up unrelated
            // failures.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(m_asked, pagesAsked);

        PagedList* list = screen->list;
        QCOMPARE(list->count(), rowsShown);
        // The table view and the list must agree on the row count, not just the list's own count.
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), rowsShown);
        if (rowsShown > 0) {
            QCOMPARE(list->rowAt(0).data.value("ServiceID").toInt(), firstRow);
            // Scrolled to the top and laid out, so the first row's cell exists when its label is
            // read.
            screen->tableView()->scrollToTop();
            screen->tableView()->layoutIfNeeded();
            QCOMPARE(screen->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text(),
                     QStringLiteral("单%1").arg(firstRow));
        }
        QCOMPARE(list->moreButton() != nullptr, more);
        QWidget* footer = screen->tableView()->tableFooterView();
        // When the button is offered, it is the footer's only push button. Otherwise the footer
        // has none.
        QCOMPARE(footer->findChildren<QPushButton*>().size(), more ? 1 : 0);
        if (more)
            QCOMPARE(list->moreButton()->text(), QString("加载更多"));
        const bool tipShown = screen->tipLabel() && screen->tipLabel()->isVisible();
        QCOMPARE(tipShown, tip);
        if (tip)
            QCOMPARE(screen->tipLabel()->text(), QString("暂无维修单"));
        // No step may leave the pull spinner running, whatever its outcome.
        QVERIFY(!list->refreshControl()->isRefreshing());
        // A refusal puts the server's message on the HUD.
        if (steps.endsWith("fail"))
            QCOMPARE(ProgressHud::text(), QString("系统繁忙"));
    }

    // Rows keep the tab that loaded them while another tab is asked for, and only the last tab's reply
    // is shown when tabs change quickly.
    void rowsRememberTheirTab()
    {
        OrdersScreen* screen = open();
        PagedList* list = screen->list;
        m_server->setJsonReply(listPath, ok(rows(1, 20)));
        list->reload();
        QTRY_COMPARE(list->count(), 20);
        QCOMPARE(list->rowAt(3).filter, 0);

        // The tab 1 reply hangs, so that request stays open while the tab changes again.
        m_server->setReply(listPath, FixtureReply::json(ok(rows(100, 2))).hanging());
        list->showFilter(1);
        QVERIFY(m_server->waitForRequestsTo(listPath, 2));
        QCOMPARE(list->filter(), 1);
        QCOMPARE(list->rowAt(3).filter, 0);
        // While tab 1 is loading, the list already reports filter 1 but still shows tab 0's rows.
        QCOMPARE(list->shownFilter(), 0);
        m_server->setJsonReply(listPath, ok(rows(200, 20)));
        // Tab 2 is asked for before tab 1 answers. Only tab 2's reply may reach the rows.
        list->showFilter(2);
        QVERIFY(m_server->waitForRequestsTo(listPath, 3));
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(m_server->lastRequestTo(listPath).json.value("IsComplete").toString(), QString("2"));
        QCOMPARE(m_server->lastRequestTo(listPath).json.value("PageIndex").toString(), QString("1"));
        QCOMPARE(list->count(), 20);
        // The first row has id 200 from the tab 2 reply, not 100 from the abandoned tab 1 reply.
        QCOMPARE(list->rowAt(0).data.value("ServiceID").toInt(), 200);
        QCOMPARE(list->rowAt(19).filter, 2);

        // "加载更多" continues the tab the rows came from.
        m_server->setJsonReply(listPath, ok(rows(300, 1)));
        // The click goes to the footer without scrolling first, which is enough here for the list
        // to ask for page 2 of tab 2.
        QTest::mouseClick(list->moreButton(), Qt::LeftButton);
        QTRY_COMPARE(list->count(), 21);
        QCOMPARE(m_server->lastRequestTo(listPath).json.value("IsComplete").toString(), QString("2"));
        QCOMPARE(m_server->lastRequestTo(listPath).json.value("PageIndex").toString(), QString("2"));
        QCOMPARE(list->rowAt(20).filter, 2);
        QCOMPARE(list->page(), 2);
        m_t->shot("common_paged_list");
    }

    void badShapes_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rowsShown");
        // A rowsShown of -1 means the reply must leave the 2 rows from the first load as they
        // were.
        QTest::newRow("Data a text") << QJsonObject{{"isSuccess", 1}, {"Data", ""}} << 0;
        QTest::newRow("Data missing") << QJsonObject{{"isSuccess", 1}} << 0;
        QTest::newRow("rows not objects") << ok(QJsonArray{1, "x", QJsonArray{}}) << 3;
        QTest::newRow("isSuccess a text") << QJsonObject{{"isSuccess", "yes"}, {"Data", rows(1, 3)}} << -1;
    }
    void badShapes()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rowsShown);
        OrdersScreen* screen = open();
        // A first good load of 2 rows, so the test can see whether a badly shaped reply clears
        // them, replaces them or keeps them.
        m_server->setJsonReply(listPath, ok(rows(1, 2)));
        screen->list->reload();
        QTRY_COMPARE(screen->list->count(), 2);
        m_server->setJsonReply(listPath, reply);
        screen->list->reload();
        QVERIFY(m_server->waitForRequestsTo(listPath, 2));
        QTRY_VERIFY(!screen->list->isLoading());
        // For example, "rows not objects" gives 3 rows, while "isSuccess a text" keeps the earlier
        // 2.
        QCOMPARE(screen->list->count(), rowsShown < 0 ? 2 : rowsShown);
        screen->tableView()->layoutIfNeeded();
        // The table view must show exactly the rows the list holds, even after a malformed reply.
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), screen->list->count());
    }
};

QTEST_MAIN(TestPagedList)
#include "tst_pagedlist.moc"
