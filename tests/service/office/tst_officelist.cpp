/*
 * Tests the office request list, RepairReportList2ViewController, against a FixtureServer. Every
 * test's init signs in staff, sets a counts reply of 2, 1, 0, 0, 0 and 3, and makes a fresh
 * ScreenTest. open() pushes a list of service type 1, and rows() reads each FuWuCell as
 * "title|subtitle|status". The tests check the fields of the list and count requests, the seven
 * tabs and their badges, and that a tab switch keeps the old rows until new ones arrive. They also
 * check that a failed switch keeps the rows with their old rowsStatus, that odd reply shapes are
 * handled, that a pull reloads the tab, and that the add button is offered to residents only.
 */
#include "Common/views/TypeItemView.h"
#include "Common/views/UITableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "service/office/FuWuCell.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/office/OfficeStage.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
const QString listPath = QStringLiteral("services/GetUserServiceList.ashx");
const QString countPath = QStringLiteral("services/GetUserServiceListCount.ashx");
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");

// The worker names let the row's subtitle read "维修人：" followed by those names.
QJsonObject dispatched(qint64 id, qint64 state, const QString& content)
{
    QJsonObject row = requestRow(id, state, content);
    row["BillingUserName"] = "钱师傅,孙师傅";
    return row;
}

// Count1 to Count6 feed the first six tabs. A zero hides the badge and the seventh tab has no
// counter, so counts(2,1,0,0,0,3) shows as "2","1","-","-","-","3","-".
QJsonObject counts(int c1, int c2, int c3, int c4, int c5, int c6)
{
    return QJsonObject{{"Count1", c1}, {"Count2", c2}, {"Count3", c3},
                       {"Count4", c4}, {"Count5", c5}, {"Count6", c6}};
}

QString rowText(FuWuCell* cell)
{
    return cell->titleLabel()->text() + "|" + cell->subTitleLabel()->text() + "|" +
           cell->statusLabel()->text();
}

// The counters as the tabs show them; "-" for a hidden badge.
QStringList badges(TypeItemView* tabs)
{
    // A missing or hidden label reads "-", so one list compares every tab's badge at once.
    QStringList shown;
    for (int i = 0; i < tabs->tabs().size(); ++i) {
        QLabel* label = tabs->numLabelAt(i);
        shown << (label && label->isVisible() ? label->text() : QStringLiteral("-"));
    }
    return shown;
}
} // namespace

// The office's request list: seven state tabs with their counters, rows that stay until the next tab's
// rows arrive and remember the tab that loaded them, "添加" only for residents.
class TestOfficeList : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    // Pushing the list is what sends the first list and count requests.
    RepairReportList2ViewController* open()
    {
        auto* list = new RepairReportList2ViewController;
        list->setServiceType(1);
        list->setTitle("报修单管理");
        m_t->push(list);
        return list;
    }

    void tapTab(RepairReportList2ViewController* list, int index)
    {
        QTest::mouseClick(list->typeItemView()->tabAt(index), Qt::LeftButton);
    }

    QStringList rows(RepairReportList2ViewController* list)
    {
        return OfficeStage::readRows<FuWuCell>(list->tableView(), rowText);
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
        // Every test starts from this counts reply unless it sets another.
        m_server->setJsonReply(countPath, ok(counts(2, 1, 0, 0, 0, 3)));
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void firstTabAndItsCounters()
    {
        m_server->setJsonReply(listPath,
                               ok(QJsonArray{requestRow(41, 1, "阳台地漏堵塞"), requestRow(40, 1)}));
        RepairReportList2ViewController* list = open();
        const FixtureRequest asked = ScreenTest::awaitRequest(*m_server, listPath);
        // The first tab asks for state "1", and every field is sent as text.
        QCOMPARE(asked.json.value("ServiceState").toString(), QString("1"));
        QCOMPARE(asked.json.value("ServiceType").toString(), QString("1"));
        QCOMPARE(asked.json.value("UserID").toString(), QString("13900000001"));
        // The list request carries no request id and no page index.
        QVERIFY(!asked.json.contains("ServiceID"));
        QVERIFY(!asked.json.contains("PageIndex"));
        QCOMPARE(ScreenTest::awaitRequest(*m_server, countPath).json.value("UserID").toString(),
                 QString("13900000001"));
        QCOMPARE(list->typeItemView()->btnList().size(), 7);
        QStringList titles;
        for (QPushButton* tab : list->typeItemView()->tabs())
            titles << tab->text();
        QCOMPARE(titles, QStringList({"待处理", "指派中", "已指派", "维修中", "已维修", "已付款", "已完结"}));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(rows(list).first(), QString("阳台地漏堵塞|2026-12-01 09:30|报修单号：41"));
        QTRY_COMPARE(badges(list->typeItemView()), QStringList({"2", "1", "-", "-", "-", "3", "-"}));
        // A staff list has no add button, no right bar button and no banner.
        QVERIFY(!list->addButton());
        QVERIFY(!list->navigationItem()->rightBarButton());
        QVERIFY(!list->bannerView());
        m_t->shot("service_office_list_counters");
    }

    void countersFollowEveryAppearanceAndFailuresAreSilent_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("refused") << refused("统计失败");
        // A session-expired reply must be as silent as a refusal.
        QTest::newRow("session expired") << QJsonObject{{"isSuccess", -2}, {"Result", "登录超时"}};
        for (const OfficeStage::BadShape& shape : OfficeStage::badShapes())
            if (!shape.overlay.isEmpty())
                QTest::newRow(shape.tag) << shape.reply;
    }

    void countersFollowEveryAppearanceAndFailuresAreSilent()
    {
        QFETCH(QJsonObject, reply);
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 1)}));
        RepairReportList2ViewController* list = open();
        QTRY_COMPARE(badges(list->typeItemView()), QStringList({"2", "1", "-", "-", "-", "3", "-"}));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        // Clears the first load's overlay, so the later overlay check sees only what the failing
        // counts reply might show.
        ProgressHud::dismiss();

        // Back from a screen above: the counters are asked again, the rows are not.
        m_server->setJsonReply(countPath, reply);
        // Pushing a screen and popping it makes the list appear again, which asks for the counts
        // once more.
        m_t->push(new SuperViewController);
        m_t->nav()->pop(false);
        QVERIFY(m_server->waitForRequestsTo(countPath, 2));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(OfficeStage::overlay(), QString());
        QCOMPARE(m_t->nav()->topViewController(), list);
        // A failed counts request leaves the earlier badges as they were.
        QCOMPARE(badges(list->typeItemView()), QStringList({"2", "1", "-", "-", "-", "3", "-"}));
        // Coming back does not ask for the rows again.
        QCOMPARE(m_server->requestCount(listPath), 1);

        m_server->setJsonReply(countPath, ok(counts(0, 4, 0, 0, 1, 0)));
        m_t->push(new SuperViewController);
        m_t->nav()->pop(false);
        // The new counts 0,4,0,0,1,0 show as only the second and fifth badges.
        QTRY_COMPARE(badges(list->typeItemView()), QStringList({"-", "4", "-", "-", "1", "-", "-"}));
    }

    void rowsStayUntilTheNextTabsRowsArrive()
    {
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 1, "阳台地漏堵塞")}));
        RepairReportList2ViewController* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        ProgressHud::dismiss();

        // The reply is held back so the list can be checked while the switch is still pending.
        m_server->setReply(listPath,
                           FixtureReply::json(ok(QJsonArray{dispatched(39, 2, "楼道灯不亮")})).hanging());
        tapTab(list, 1);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, listPath, 2).json.value("ServiceState").toString(),
                 QString("2"));
        // The current status moves to the new tab at once, while the rows shown still come from
        // status 1.
        QCOMPARE(list->currentStatus(), 2);
        QCOMPARE(OfficeStage::overlay(), QString());
        QCOMPARE(rows(list), QStringList{"阳台地漏堵塞|2026-12-01 09:30|报修单号：41"});
        m_server->releaseHung();
        QTRY_COMPARE(rows(list), QStringList{"楼道灯不亮|维修人：钱师傅,孙师傅|报修单号：39"});

        // The tab already chosen asks again.
        m_server->setJsonReply(listPath, ok(QJsonArray()));
        tapTab(list, 1);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, listPath, 3).json.value("ServiceState").toString(),
                 QString("2"));
        QTRY_VERIFY(OfficeStage::tipShown(list));
        QCOMPARE(list->tipLabel()->text(), QString("暂无相关报修信息"));
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), 0);
    }

    void aFailedSwitchKeepsTheRowsAndTheirTab_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("refused") << refused("查询失败") << "查询失败";
        for (const OfficeStage::BadShape& shape : OfficeStage::badShapes())
            if (!shape.overlay.isEmpty())
                QTest::newRow(shape.tag) << shape.reply << shape.overlay;
    }

    void aFailedSwitchKeepsTheRowsAndTheirTab()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, overlay);
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 1, "阳台地漏堵塞")}));
        RepairReportList2ViewController* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);

        m_server->setJsonReply(listPath, reply);
        // Tab 5 asks for status 6.
        tapTab(list, 5);
        QVERIFY(m_server->waitForRequestsTo(listPath, 2));
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        // After the failure, the current status is the tab that was asked for, but rowsStatus
        // stays with the tab that loaded the rows.
        QCOMPARE(list->currentStatus(), 6);
        QCOMPARE(list->rowsStatus(), 1);
        QCOMPARE(rows(list), QStringList{"阳台地漏堵塞|2026-12-01 09:30|报修单号：41"});

        // The row still belongs to "待处理": its detail offers the dispatch, not the check.
        m_server->setJsonReply(detailPath, ok(QJsonArray{requestRow(41, 1)}));
        OfficeStage::tapRow(list->tableView(), 0);
        auto* detail = qobject_cast<SCRepairDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        // The detail's status comes from the rows' tab, so it offers "接单" even though tab 5 is
        // selected.
        QCOMPARE(detail->status(), quint64(1));
        QCOMPARE(detail->actionButton()->text(), QString("接单"));
        QCOMPARE(detail->reportInfo().value("ServiceID").toInt(), 41);
    }

    void rowsOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("count");
        // A Data that is not an array yields no rows. An array yields one row per element,
        // whatever its type, so the three mixed elements give 3.
        QTest::newRow("Data a text") << QJsonObject{{"isSuccess", 1}, {"Data", "x"}} << 0;
        // isSuccess given as the text "1" is accepted like the number.
        QTest::newRow("Data a dictionary")
            << QJsonObject{{"isSuccess", "1"}, {"Data", QJsonObject{{"a", 1}}}} << 0;
        QTest::newRow("rows of the wrong type")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{1, "x", QJsonArray{}}}} << 3;
        QTest::newRow("keys missing")
            << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{QJsonObject{}}}} << 1;
        QTest::newRow("numbers as text")
            << QJsonObject{{"isSuccess", 1},
                           {"Data", QJsonArray{QJsonObject{{"ServiceID", "41"}, {"ServiceContent", 7}}}}}
            << 1;
    }

    void rowsOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, count);
        m_server->setJsonReply(listPath, reply);
        RepairReportList2ViewController* list = open();
        QVERIFY(m_server->waitForRequestsTo(listPath));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_VERIFY(!ProgressHud::isVisible());
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), count);
        QCOMPARE(OfficeStage::tipShown(list), count == 0);
        for (const QString& text : rows(list))
            QVERIFY(text != "<not shown>");
        // Tapping a row must push its detail, so the top screen differs from the list exactly when
        // there are rows.
        if (count > 0)
            OfficeStage::tapRow(list->tableView(), 0);
        QCOMPARE(m_t->nav()->topViewController() != list, count > 0);
    }

    void manyRowsOfferNoMore()
    {
        QJsonArray many;
        // Twenty rows, ids 100 to 119.
        for (int i = 0; i < 20; ++i)
            many << requestRow(100 + i, 1);
        m_server->setJsonReply(listPath, ok(many));
        RepairReportList2ViewController* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 20);
        // The request carries no page: a further page would only repeat these rows.
        QVERIFY(list->tableView()->tableFooterView()->findChildren<QPushButton*>().isEmpty());
        // The table leaves a bottom inset of 55 and starts 40 from the top.
        QCOMPARE(list->tableView()->contentInset().bottom(), 55);
        QCOMPARE(list->tableView()->geometry().top(), 40);
    }

    void aPullReloadsTheTab()
    {
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(41, 1)}));
        RepairReportList2ViewController* list = open();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        m_server->setJsonReply(listPath, ok(QJsonArray{requestRow(42, 1), requestRow(41, 1)}));
        // As the finger's pull does.
        list->refreshControl()->beginRefreshing();
        emit list->refreshControl()->valueChanged();
        QCOMPARE(ScreenTest::awaitRequest(*m_server, listPath, 2).json.value("ServiceState").toString(),
                 QString("1"));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 2);
        // The refresh ends once the new rows are in.
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
    }

    void addOnlyForResidents()
    {
        // Replaces the staff sign-in from init for this test.
        signInResident();
        m_server->setJsonReply(listPath, ok(QJsonArray()));
        RepairReportList2ViewController* list = open();
        QVERIFY(list->addButton());
        QCOMPARE(list->addButton()->text(), QString("添加"));
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        // The form takes the list's service type.
        QCOMPARE(form->serviceType(), quint64(1));
    }
};

QTEST_MAIN(TestOfficeList)
#include "tst_officelist.moc"
