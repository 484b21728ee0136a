/*
 * A Qt Test suite for the resident's request list screen, run against a FixtureServer that records
 * each request and returns scripted JSON replies. Each test scripts the list reply, then calls
 * open() to push a MyRepairReportViewController onto the ScreenTest's navigation stack, and checks
 * the request sent, the rows, labels and colours, and the screens that get pushed. init signs in a
 * resident and builds a new server and ScreenTest for every test. cleanup tears the ScreenTest
 * down before it checks finish() and deletes the server. Every test sets the list reply before
 * open(), because the first request goes out as the list appears.
 */
#include "Common/views/BannerView.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/UITableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "service/resident/MyRepaiReportCell.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WindowKeys.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// The list endpoint. After a submission or a return to the list, a second request to it shows that
// the list reloaded.
const QString listPath = QStringLiteral("services/GetSelfServiceList.ashx");
// The form's submission endpoint, used here only when the first test adds a request from the list.
const QString submitPath = QStringLiteral("services/AddUserService.ashx");

// Forces any pending layout before asking for the cell, so rows from a reply that has just been
// handled are in place. Returns null if the cell in section 0 is not a MyRepaiReportCell.
MyRepaiReportCell* cellAt(TableView* table, int row)
{
    table->layoutIfNeeded();
    return qobject_cast<MyRepaiReportCell*>(table->cellForRowAtIndexPath({0, row}));
}
} // namespace

// The resident's request list: rows fresh on every appearance, the empty tip, "添加" for residents, the
// state colours, and a row opening its detail.
class TestMyRepairReportList : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Owns the window and navigation under test. cleanup resets it before the server it uses is
    // deleted.
    std::unique_ptr<ScreenTest> m_t;

    // Opens the list for service type 1. The first test expects this type back as "1" in the
    // request and as the serviceType of the form that "添加" opens.
    MyRepairReportViewController* open()
    {
        auto* list = new MyRepairReportViewController;
        list->setServiceType(1);
        list->setTitle("我的报修");
        m_t->push(list);
        return list;
    }

private slots:
    // Registers LoginViewController as the login screen, so an expired session has a concrete
    // screen to push.
    void initTestCase()
    {
        setUpProgram();
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    // Runs before every test, so each test starts signed in as a resident with no requests
    // recorded. staffSeeNoAdd signs in again as staff on top of this.
    void init()
    {
        signInResident();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    // The order matters: the screen goes first, then finish() must report success, and only then
    // is the server freed.
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    // The list starts empty and shows the tip. It asks with only the service type, as text, and
    // the signed-in user, with no state or ID filter.
    void filedRequestReplacesTheEmptyTip()
    {
        m_server->setJsonReply(listPath, ok(QJsonArray()));
        auto* list = open();
        const FixtureRequest asked = ScreenTest::awaitRequest(*m_server, listPath);
        QCOMPARE(asked.json.value("ServiceType").toString(), QString("1"));
        QCOMPARE(asked.json.value("UserID").toString(), QString("13800000001"));
        QVERIFY(!asked.json.contains("ServiceState"));
        QVERIFY(!asked.json.contains("ServiceID"));
        QTRY_VERIFY(list->tipLabel() && list->tipLabel()->isVisible());
        QCOMPARE(list->tipLabel()->text(), QString("暂无相关报修信息"));

        // "添加" pushes the form with the list's own service type.
        QVERIFY(list->addButton());
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        QCOMPARE(form->serviceType(), quint64(1));
        form->textView()->setPlainText("卫生间灯不亮");
        // Both replies are swapped before submitting, so the list's next request returns the one
        // new row.
        m_server->setJsonReply(submitPath, ok(QJsonArray(), "提交成功"));
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 1, "卫生间灯不亮")}));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // A successful submission pops the form, and the list is on top again.
        QTRY_COMPARE(m_t->nav()->topViewController(), list);
        // Two list requests in all: one on opening and one on coming back from the form.
        QVERIFY(m_server->waitForRequestsTo(listPath, 2));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QVERIFY(!list->tipLabel()->isVisible());
        MyRepaiReportCell* cell = cellAt(list->tableView(), 0);
        QCOMPARE(cell->titleLabel()->text(), QString("卫生间灯不亮"));
        QCOMPARE(cell->noLabel()->text(), QString("单号：41"));
        QCOMPARE(cell->timeLabel()->text(), QString("2026-12-01 09:30"));
    }

    // Rows 0 to 2 carry states 7, 3 and 9 with IDs 57, 53 and 59. Then 22 more rows follow, for 25
    // in total.
    void rowsShowTheirState()
    {
        QJsonArray rows;
        for (int state : {7, 3, 9})
            rows << requestRow(50 + state, state);
        // The state i % 7 + 1 cycles through 1 to 7, with IDs 100 to 121.
        for (int i = 0; i < 22; ++i)
            rows << requestRow(100 + i, 1 + i % 7);
        m_server->setJsonReply(listPath, ok(rows));
        auto* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 25);
        TableView* table = list->tableView();
        // State 7 is named "已完结" and shown in orange. State 3 is "已指派" in grey. State 9 has no
        // name, so only the prefix shows.
        QCOMPARE(cellAt(table, 0)->statusLabel()->text(), QString("状态：已完结"));
        QCOMPARE(cellAt(table, 0)->statusLabel()->palette().color(QPalette::WindowText), QColor(255, 128, 0));
        QCOMPARE(cellAt(table, 1)->statusLabel()->text(), QString("状态：已指派"));
        QCOMPARE(cellAt(table, 1)->statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::gray));
        QCOMPARE(cellAt(table, 2)->statusLabel()->text(), QString("状态："));
        // The request carries no page, so no "加载更多", however many rows come.
        QVERIFY(table->tableFooterView()->findChildren<QPushButton*>().isEmpty());
        // The bottom inset stays at 105 even with no banner. This test sets no ad array, and no
        // banner view is made.
        QCOMPARE(table->contentInset().bottom(), 105);
        QVERIFY(!list->bannerView());
        m_t->shot("service_my_repair_list");

        // Row 1 has state 3 and ID 50 + 3 = 53, so its detail must carry ServiceID 53.
        table->selectRowAtIndexPath({0, 1});
        auto* detail = qobject_cast<MyRepairReportDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->reportInfo().value("ServiceID").toInt(), 53);
    }

    // A state that is no whole number is no state: the row names none and stays grey, as for a state the
    // app does not know, and its detail offers no rating, whatever number the text starts with.
    void stateThatIsNoWholeNumber_data()
    {
        QTest::addColumn<QJsonValue>("state");
        QTest::newRow("7x") << QJsonValue("7x");
        QTest::newRow("7.0") << QJsonValue("7.0");
        QTest::newRow("blank, 7") << QJsonValue(" 7");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("abc") << QJsonValue("abc");
        // The text is 2^32 + 7. Cutting it to 32 bits would give 7, so it must still count as no
        // state.
        QTest::newRow("7 past 32 bits") << QJsonValue("4294967303");
    }

    // Row 61 carries the odd state and row 62 carries 7 as a number. The tipped row stays grey
    // with no name, and its detail has no rate button, while the other row's detail has one.
    void stateThatIsNoWholeNumber()
    {
        QFETCH(QJsonValue, state);
        QJsonObject odd = requestRow(61, 7);
        odd["ServiceState"] = state;
        m_server->setJsonReply(listPath, ok(QJsonArray{odd, requestRow(62, 7)}));
        auto* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 2);
        TableView* table = list->tableView();
        QCOMPARE(cellAt(table, 0)->statusLabel()->text(), QString("状态："));
        QCOMPARE(cellAt(table, 0)->statusLabel()->palette().color(QPalette::WindowText), QColor(Qt::gray));
        // The same state as a whole number, in the same reply.
        QCOMPARE(cellAt(table, 1)->statusLabel()->text(), QString("状态：已完结"));

        table->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<MyRepairReportDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QVERIFY(!detail->rateButton());
        // Pops back without waiting on a transition, then checks that the list is on top before
        // opening the other row.
        m_t->nav()->pop(false);
        QTRY_COMPARE(m_t->nav()->topViewController(), list);
        table->selectRowAtIndexPath({0, 1});
        detail = qobject_cast<MyRepairReportDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QVERIFY(detail->rateButton());
    }

    // Staff get no add button and no right bar button, even when rows are shown.
    void staffSeeNoAdd()
    {
        signInStaff();
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 1)}));
        auto* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QVERIFY(!list->addButton());
        QCOMPARE(list->navigationItem()->rightBarButton(), nullptr);
    }

    // The detail screen requests its replies and repair detail, so both are scripted before a row
    // is opened.
    void returningReloadsAndFailureKeepsRows()
    {
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 5)}));
        m_server->setJsonReply("services/GetServiceReply.ashx", ok());
        m_server->setJsonReply("services/GetServiceRepairDetail.ashx", ok(QJsonArray{requestRow(41, 5)}));
        auto* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        list->tableView()->selectRowAtIndexPath({0, 0});
        QVERIFY(qobject_cast<MyRepairReportDetailViewController*>(m_t->nav()->topViewController()));
        // The list reply changes while the detail is on top. Popping back must ask again, and the
        // table must take the two new rows.
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 7), requestRow(42, 1)}));
        m_t->nav()->pop(false);
        QVERIFY(m_server->waitForRequestsTo(listPath, 2));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(cellAt(list->tableView(), 0)->statusLabel()->text(), QString("状态：已完结"));

        // A refused refresh shows the server's text as an error and stops the refresh control. The
        // two rows already shown are kept.
        m_server->setJsonReply(listPath, refused("查询失败"));
        // As a pull lets go: refreshing begins and the control reports it.
        list->refreshControl()->beginRefreshing();
        emit list->refreshControl()->valueChanged();
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("查询失败"));
        QVERIFY(!list->refreshControl()->isRefreshing());
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), 2);
    }

    // With keys alone: Tab to the rows, Down to the second request, Return opens it; Escape comes back with
    // the focus on the row it came from, so Return opens the same request again.
    void escapeBackThenReturnOpensTheSameRequest()
    {
        const QJsonArray rows{requestRow(41, 5), requestRow(42, 1), requestRow(43, 1)};
        m_server->setJsonReply(listPath, ok(rows));
        m_server->setJsonReply("services/GetServiceReply.ashx", ok());
        auto* list = open();
        TableView* table = list->tableView();
        QTRY_COMPARE(table->numberOfRowsInSection(0), int(rows.size()));
        // The window must be active for the synthetic key presses to reach the focus chain.
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
        QWindow* window = m_t->window()->windowHandle();
        // At most ten Tabs, so a focus order that never reaches the table fails the check below
        // instead of looping.
        for (int i = 0; i < 10 && !table->hasFocus(); ++i)
            WindowKeys::click(window, Qt::Key_Tab);
        QVERIFY(table->hasFocus());
        WindowKeys::click(window, Qt::Key_Down);
        // Records where Down left the focus. It must have moved off row 0.
        const IndexPath row = table->focusedRow();
        QVERIFY(row.row > 0);
        // The detail reply is scripted to the focused row, so the opened detail's serviceId must
        // match that row's ServiceID.
        const qint64 wanted = rows.at(row.row).toObject().value("ServiceID").toInteger();
        m_server->setJsonReply("services/GetServiceRepairDetail.ashx", ok(QJsonArray{rows.at(row.row)}));
        // The second round shows that Escape restored the focus to the same row, not just to the
        // table.
        for (int round = 1; round <= 2; ++round) {
            WindowKeys::click(window, Qt::Key_Return);
            auto* detail = qobject_cast<MyRepairReportDetailViewController*>(m_t->nav()->topViewController());
            QVERIFY2(detail, qPrintable(QStringLiteral("round %1: no detail opened").arg(round)));
            QCOMPARE(detail->serviceId(), wanted);
            // Waits until no network request is running, so the detail's requests finish before it
            // is closed.
            QTRY_VERIFY(NetDataManager::sharedInstance()->runningCount() == 0);
            WindowKeys::click(window, Qt::Key_Escape);
            QTRY_COMPARE(m_t->nav()->topViewController(), list);
            QTRY_VERIFY(table->hasFocus());
            QCOMPARE(table->focusedRow(), row);
        }
    }

    // isSuccess -2 pushes the login screen over the list and keeps the list in the stack. The hud
    // shows the app's own prompt, not the server's "Result".
    void expiredSessionOpensLogin()
    {
        m_server->setJsonReply(listPath, QJsonObject{{"isSuccess", -2}, {"Result", "登录超时"}});
        auto* list = open();
        QTRY_VERIFY(qobject_cast<LoginViewController*>(m_t->nav()->topViewController()));
        QVERIFY(m_t->nav()->contains(list));
        QCOMPARE(ProgressHud::text(), QString("请先登录"));
    }

    // Three ads are set. Only two reach the banner's dataArray. Selecting either of them pushes
    // nothing, so the list stays on top.
    void bannerOpensOnlyWebLinks()
    {
        ModelsManager::sharedInstance()->setAdArray(QJsonArray{
            QJsonObject{{"ADType", 2}, {"ADImg", "upload/ad/1.png"}, {"ADLink", "javascript:alert(1)"}},
            QJsonObject{{"ADType", 2}, {"ADImg", "upload/ad/2.png"}, {"ADLink", "file:///etc/passwd"}},
            QJsonObject{{"ADType", 1}, {"ADImg", "upload/ad/3.png"}, {"ADLink", ""}}});
        m_server->setJsonReply(listPath, ok(QJsonArray()));
        auto* list = open();
        QVERIFY(list->bannerView());
        // The banner sits flush at the bottom, 320 wide and 51 high.
        QCOMPARE(list->bannerView()->geometry(), QRect(0, list->height() - 51, 320, 51));
        QCOMPARE(list->bannerView()->dataArray().size(), 2);
        list->bannerSelectBack(list->bannerView()->dataArray().at(0).toObject());
        list->bannerSelectBack(list->bannerView()->dataArray().at(1).toObject());
        QCOMPARE(m_t->nav()->topViewController(), list);
    }

    // Each row pairs a reply with the row count the list must show. A "Data" that is not an array
    // gives no rows. Each array element gives a row, even one that is not an object. A missing
    // isSuccess gives none, even with a valid row. For isSuccess, ServiceID and ServiceState,
    // whole numbers sent as text count as numbers.
    void badShapes_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::newRow("Data not a list") << QJsonObject{{"isSuccess", 1}, {"Data", "none"}} << 0;
        QTest::newRow("Data an object")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonObject{{"a", 1}}}} << 0;
        QTest::newRow("rows not objects")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{1, "x", QJsonArray()}}} << 3;
        QTest::newRow("keys missing")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{QJsonObject{}}}} << 1;
        QTest::newRow("numbers as text")
            << QJsonObject{{"isSuccess", "1"},
                           {"Data", QJsonArray{QJsonObject{
                                        {"ServiceID", "41"}, {"ServiceState", "7"}, {"ServiceContent", 5}}}}}
            << 1;
        QTest::newRow("isSuccess missing") << QJsonObject{{"Data", QJsonArray{requestRow(1, 1)}}} << 0;
    }

    // The test waits for the request, then for the network to go idle, then processes events, so
    // the reply has been handled before rows are counted. Every row must still have a proper cell
    // and open a detail.
    void badShapes()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        m_server->setJsonReply(listPath, reply);
        auto* list = open();
        QVERIFY(m_server->waitForRequestsTo(listPath));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), rows);
        for (int row = 0; row < rows; ++row)
            QVERIFY(cellAt(list->tableView(), row));
        // State "7" as text is a whole number, unlike "7x", so it is named. The ID "41" shows as
        // the number.
        if (QTest::currentDataTag() == QByteArray("numbers as text")) {
            QCOMPARE(cellAt(list->tableView(), 0)->statusLabel()->text(), QString("状态：已完结"));
            QCOMPARE(cellAt(list->tableView(), 0)->noLabel()->text(), QString("单号：41"));
        }
        if (rows > 0) {
            list->tableView()->selectRowAtIndexPath({0, 0});
            QVERIFY(qobject_cast<MyRepairReportDetailViewController*>(m_t->nav()->topViewController()));
        }
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestMyRepairReportList)
#include "tst_myrepairreportlist.moc"
