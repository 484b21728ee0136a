/*
 * Tests the resident's MyComplainsViewController, which loads from residentPath, and two office
 * lists that both load from officePath: ComplainList2ViewController with its type tabs and
 * ComplainsListViewController for the service centre. Each test signs in, sets the fixture reply
 * for the list's path, pushes the list and then checks the request JSON, the row count, the tip
 * label, the refresh control and the ProgressHud. Some tests hold a reply open with hanging() so
 * they can look at the list while a request is in flight. They then call releaseHung so that no
 * request outlives the test. replysPath is answered in init for every test, so any detail screen
 * opened from a row gets a reply.
 */
#include "Common/views/BannerView.h"
#include "Common/views/TypeItemView.h"
#include "app/accounts/LoginViewController.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "service/complaints/ComplainList2ViewController.h"
#include "service/complaints/ComplainsListViewController.h"
#include "service/complaints/MyComPlainCell.h"
#include "service/complaints/MyComPlainDetailViewController.h"
#include "service/complaints/MyComplainsViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
const QString residentPath = QStringLiteral("services/GetSelfServiceList.ashx");
const QString officePath = QStringLiteral("services/GetUserServiceList.ashx");
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");

QJsonObject row(qint64 id, qint64 type, const QString& text)
{
    QJsonObject r = requestRow(id, 1, text);
    r["ServiceType"] = type;
    return r;
}

// layoutIfNeeded runs first so the table has created the cell before it is looked up. The result
// is null if the row has no MyComPlainCell.
MyComPlainCell* cellAt(TableView* table, int index)
{
    table->layoutIfNeeded();
    return qobject_cast<MyComPlainCell*>(table->cellForRowAtIndexPath({0, index}));
}

// Selecting a row pushes its detail. The result is null if the top screen afterwards is not a
// MyComPlainDetailViewController.
MyComPlainDetailViewController* openRow(ScreenTest& t, TableView* table, int index)
{
    table->selectRowAtIndexPath({0, index});
    return qobject_cast<MyComPlainDetailViewController*>(t.nav()->topViewController());
}
} // namespace

// The resident's complaint list and the two office lists: what they ask for, the tip, the detail each row
// opens, the busy overlay and the replies of every shape.
class TestComplainLists : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    // The type is set before the push because the request awaited right after the push already
    // carries ServiceType.
    MyComplainsViewController* openResident(quint64 type)
    {
        auto* list = new MyComplainsViewController;
        list->setServiceType(type);
        list->setTitle("我的咨询");
        m_t->push(list);
        return list;
    }

    ComplainList2ViewController* openOwners()
    {
        auto* list = new ComplainList2ViewController;
        m_t->push(list);
        // A zero animation lets a tab click switch tabs and send its request without waiting.
        list->typeItemView()->setAnimationDuration(0);
        return list;
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    void init()
    {
        m_server = new FixtureServer;
        // Every test gets a successful answer on the replies path, so a detail opened from a row
        // does not stall on its reply request.
        m_server->setJsonReply(replysPath, ok());
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void residentConsultations()
    {
        signInResident();
        m_server->setJsonReply(residentPath, ok(QJsonArray()));
        auto* list = openResident(3);
        const FixtureRequest asked = ScreenTest::awaitRequest(*m_server, residentPath);
        // The resident request sends the type as the string "3" and the signed-in number as
        // UserID, with no state or ID filter.
        QCOMPARE(asked.json.value("ServiceType").toString(), QString("3"));
        QCOMPARE(asked.json.value("UserID").toString(), QString("13800000001"));
        QVERIFY(!asked.json.contains("ServiceState"));
        QVERIFY(!asked.json.contains("ServiceID"));
        QTRY_VERIFY(list->tipLabel() && list->tipLabel()->isVisible());
        QCOMPARE(list->tipLabel()->text(), QString("暂无投诉"));
        // No advertisements of this list: no carousel, the inset stays.
        QVERIFY(!list->bannerView());
        // Without a banner the table keeps its 105-point bottom inset.
        QCOMPARE(list->tableView()->contentInset().bottom(), 105);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        QCOMPARE(form->serviceType(), quint64(3));
        QCOMPARE(form->typeTag(), 3);
        // Popping the form must not reload the list, so the request count stays at 1. Only the
        // explicit reRequestData below asks again.
        m_t->nav()->pop(false);
        QCoreApplication::processEvents();
        // Coming back does not reload; a pull does.
        QCOMPARE(m_server->requestCount(residentPath), 1);
        m_server->setJsonReply(residentPath, ok(QJsonArray{row(8, 3, "物业费可以按季度缴纳吗？")}));
        // beginRefreshing before reRequestData stands in for a pull. The reply must end the
        // refresh, as checked at 301.
        list->refreshControl()->beginRefreshing();
        list->reRequestData();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QVERIFY(!list->refreshControl()->isRefreshing());
        QVERIFY(!list->tipLabel()->isVisible());
        QCOMPARE(cellAt(list->tableView(), 0)->titleLabel()->text(), QString("物业费可以按季度缴纳吗？"));
        QCOMPARE(cellAt(list->tableView(), 0)->timeLabel()->text(), QString("2026-12-01 09:30"));
        m_t->shot("service_complaints_resident_list");

        auto* detail = openRow(*m_t, list->tableView(), 0);
        QVERIFY(detail);
        QCOMPARE(detail->title(), QString("咨询详情"));
        QVERIFY(!detail->assignButton());
    }

    void residentAdvertisements()
    {
        signInResident();
        // One of the two advertisements has ADType 2. With it present, the type-2 list shows a
        // 51-point banner across the full 320-point width at the bottom.
        ModelsManager::sharedInstance()->setAdArray(
            QJsonArray{QJsonObject{{"ADType", 3}, {"ADImg", "upload/ad/3.png"}, {"ADLink", ""}},
                       QJsonObject{{"ADType", 2}, {"ADImg", "upload/ad/2.png"}, {"ADLink", ""}}});
        m_server->setJsonReply(residentPath, ok(QJsonArray()));
        auto* list = openResident(2);
        QVERIFY(list->bannerView());
        QCOMPARE(list->bannerView()->geometry(), QRect(0, list->height() - 51, 320, 51));
        // An advertisement without a link opens nothing.
        list->bannerSelectBack(QJsonObject{{"ADImg", "upload/ad/3.png"}, {"ADLink", ""}});
        QCOMPARE(m_t->nav()->topViewController(), list);
    }

    void ownersTabs()
    {
        signInStaff();
        m_server->setJsonReply(officePath,
                               ok(QJsonArray{row(1, 2, "夜间施工噪音"), row(2, 2, "垃圾未清运")}));
        auto* list = openOwners();
        QCOMPARE(list->title(), QString("业主投诉"));
        const FixtureRequest first = ScreenTest::awaitRequest(*m_server, officePath);
        QCOMPARE(first.json.value("ServiceType").toString(), QString("2"));
        QCOMPARE(first.json.value("UserID").toString(), QString("13900000001"));
        // The office request adds VillageID, here the staff account's village 7.
        QCOMPARE(first.json.value("VillageID").toString(), QString("7"));
        QVERIFY(!first.json.contains("ServiceState"));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(m_server->requestCount(officePath), 1);
        m_t->shot("service_complaints_owners_list");

        m_server->setJsonReply(officePath, ok(QJsonArray{row(9, 4, "建议增加遮阳棚")}));
        // Tab index 2 asks for ServiceType 4. The detail of a type-4 row is titled plainly,
        // without either category name.
        QTest::mouseClick(list->typeItemView()->tabAt(2), Qt::LeftButton);
        QCOMPARE(ScreenTest::awaitRequest(*m_server, officePath, 2).json.value("ServiceType").toString(),
                 QString("4"));
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        auto* detail = openRow(*m_t, list->tableView(), 0);
        QVERIFY(detail);
        QCOMPARE(detail->title(), QString("详情"));
        QVERIFY(!detail->assignButton());

        // Back from the detail: asked again, quietly while rows are shown.
        m_server->setReply(officePath,
                           FixtureReply::json(ok(QJsonArray{row(9, 4, "建议增加遮阳棚")})).hanging());
        m_t->nav()->pop(false);
        QVERIFY(m_server->waitForRequestsTo(officePath, 3));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        m_server->releaseHung();
    }

    void rowsKeepTheTabThatLoadedThem()
    {
        signInStaff();
        m_server->setJsonReply(officePath, ok(QJsonArray{row(1, 2, "夜间施工噪音")}));
        auto* list = openOwners();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        // The consultation tab's request hangs, so the table still holds the complaint tab's
        // type-2 rows. The detail must follow the rows' type, not the tab already selected.
        m_server->setReply(officePath, FixtureReply::json(ok(QJsonArray{row(5, 3, "咨询")})).hanging());
        QTest::mouseClick(list->typeItemView()->tabAt(1), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(officePath, 2));
        // The complaint tab's rows are still shown while the consultations are on their way.
        auto* detail = openRow(*m_t, list->tableView(), 0);
        QVERIFY(detail);
        QCOMPARE(detail->title(), QString("投诉详情"));
        m_server->releaseHung();
    }

    void rapidTapsShowTheLastReply()
    {
        signInStaff();
        m_server->setJsonReply(officePath, ok(QJsonArray{row(1, 2, "投诉")}));
        auto* list = openOwners();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        // Replies are queued in order: tab 1's request hangs, and tab 2's request is answered at
        // once with one type-4 row.
        m_server->enqueueReply(
            officePath,
            FixtureReply::json(ok(QJsonArray{row(5, 3, "咨询一"), row(6, 3, "咨询二")})).hanging());
        m_server->enqueueReply(officePath, FixtureReply::json(ok(QJsonArray{row(9, 4, "其它")})));
        QTest::mouseClick(list->typeItemView()->tabAt(1), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(officePath, 2));
        QTest::mouseClick(list->typeItemView()->tabAt(2), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(officePath, 3));
        QTRY_COMPARE(list->rowsType(), qint64(4));
        // The consultations' reply comes last, for a request that was given up.
        m_server->releaseHung();
        QTRY_COMPARE(m_server->hungCount(), 0);
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCoreApplication::processEvents();
        // The late reply must not replace the type-4 rows or change rowsType.
        QCOMPARE(list->rowsType(), qint64(4));
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QCOMPARE(cellAt(list->tableView(), 0)->titleLabel()->text(), QString("其它"));
    }

    void serviceCentreListAssigns()
    {
        signInStaff();
        m_server->setJsonReply(officePath, ok(QJsonArray()));
        auto* list = new ComplainsListViewController;
        list->setServiceType(3);
        list->setCanOperate(true);
        list->setTitle("咨询管理");
        m_t->push(list);
        // The busy overlay is already up right after the push, before the reply arrives.
        QCOMPARE(ProgressHud::text(), QString("请稍候..."));
        QCOMPARE(ScreenTest::awaitRequest(*m_server, officePath).json.value("ServiceType").toString(),
                 QString("3"));
        QTRY_VERIFY(list->tipLabel() && list->tipLabel()->isVisible());
        // The service-centre list uses its own empty tip, unlike the resident's text.
        QCOMPARE(list->tipLabel()->text(), QString("暂无相关数据"));
        QCOMPARE(list->title(), QString("咨询管理"));
        QVERIFY(!ProgressHud::isVisible());

        m_server->setJsonReply(officePath, ok(QJsonArray{row(5, 3, "访客登记")}));
        list->reRequestData();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        QVERIFY(!list->tipLabel()->isVisible());
        m_t->shot("service_complaints_service_centre_list");
        auto* detail = openRow(*m_t, list->tableView(), 0);
        QVERIFY(detail);
        QCOMPARE(detail->title(), QString("咨询详情"));
        // setCanOperate(true) is what gives this list's detail an assign button. Both other lists'
        // details have none.
        QVERIFY(detail->assignButton());
    }

    void repliesOfEveryShape_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("overlay");
        // Three screens times six reply shapes gives 18 rows, each tagged with the screen's name.
        const QList<std::pair<int, QString>> screens{{0, "resident"}, {1, "owners"}, {2, "service centre"}};
        for (const auto& [screen, name] : screens) {
            const QByteArray tag = name.toUtf8();
            // Text data, object data and missing data each end with zero rows. An array keeps its
            // non-object entry as a row, so it gives 2 rows. A failure keeps the one earlier row
            // and shows the server's message. An isSuccess given as the text "1" with an empty
            // array ends with zero rows.
            QTest::newRow(tag + ", data text") << screen << ok(QJsonValue("")) << 0 << "";
            QTest::newRow(tag + ", data object") << screen << ok(QJsonObject{{"a", 1}}) << 0 << "";
            QTest::newRow(tag + ", data missing") << screen << QJsonObject{{"isSuccess", 1}} << 0 << "";
            QTest::newRow(tag + ", a row not an object")
                << screen << ok(QJsonArray{5, row(3, 2, "好")}) << 2 << "";
            QTest::newRow(tag + ", failure") << screen << refused("查询失败") << 1 << "查询失败";
            QTest::newRow(tag + ", success as text")
                << screen << QJsonObject{{"isSuccess", "1"}, {"Data", QJsonArray()}} << 0 << "";
        }
    }

    void repliesOfEveryShape()
    {
        QFETCH(int, screen);
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        QFETCH(QString, overlay);
        const QString path = screen == 0 ? residentPath : officePath;
        if (screen == 0)
            signInResident();
        else
            signInStaff();
        // Every case starts from one shown row, so each shape shows whether the reply clears the
        // table or keeps it.
        m_server->setJsonReply(path, ok(QJsonArray{row(1, 2, "先有的一行")}));
        ComplainListScreen* list = nullptr;
        if (screen == 0) {
            list = openResident(2);
        } else if (screen == 1) {
            list = openOwners();
        } else {
            auto* centre = new ComplainsListViewController;
            centre->setServiceType(2);
            centre->setCanOperate(true);
            m_t->push(centre);
            list = centre;
        }
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        m_server->setJsonReply(path, reply);
        list->refreshControl()->beginRefreshing();
        list->reRequestData();
        // The second request is the refresh carrying the shape under test.
        QVERIFY(m_server->waitForRequestsTo(path, 2));
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), rows);
        // The layout pass runs so the tip label's visibility reflects the latest row count before
        // it is read.
        list->tableView()->layoutIfNeeded();
        if (rows == 0)
            QVERIFY(list->tipLabel() && list->tipLabel()->isVisible());
        if (!overlay.isEmpty())
            QCOMPARE(ProgressHud::text(), overlay);
    }

    void pullStopsWithoutAReply()
    {
        signInStaff();
        m_server->setJsonReply(officePath, ok(QJsonArray{row(1, 2, "投诉")}));
        auto* list = openOwners();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 1);
        // An empty body with status 200 must still end the refresh and leave the shown row in
        // place.
        m_server->setReply(officePath, FixtureReply::text("", 200));
        list->refreshControl()->beginRefreshing();
        list->reRequestData();
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), 1);
    }
};

QTEST_MAIN(TestComplainLists)
#include "tst_complainlists.moc"
