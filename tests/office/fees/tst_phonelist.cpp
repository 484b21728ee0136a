/*
 * Tests the service phone list screen against a fixture server. Each test builds a Stage, which
 * points a ScreenTest at the server and pushes a SuperViewController as the root before any list
 * goes on top. initTestCase turns on the dialer's test mode, so a tap is read back through
 * PhoneDialer::lastAddress. Before each test, init signs in a user of type 10 with a fixed ID and
 * clears that address. The tests check what the list asks for and shows, what it does with each
 * reply shape, and which service centre offers it.
 */
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceCenterViewController.h"
#include "app/home/TileScreens.h"
#include "app/home/WYServiceCenterViewController.h"
#include "office/fees/PhoneListViewController.h"
#include "platform/PhoneDialer.h"
#include "tests/office/OfficeStage.h"

#include <QtTest>

using namespace SignIn;
using namespace OfficeStage;

namespace {
// Path of the phone request. Each test installs its reply here and waits on requests to it.
const QString kPhonesPath = QStringLiteral("services/gettel.ashx");

struct Stage
{
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }
    // Installs the reply before the list is pushed, so the request the list makes on opening gets
    // it.
    PhoneListViewController* open(const FixtureReply& reply)
    {
        server.setReply(kPhonesPath, reply);
        auto* list = new PhoneListViewController;
        t.push(list);
        return list;
    }
    FixtureServer server;
    ScreenTest t;
};
} // namespace

// The service phone list and where residents find it.
class TestPhoneList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-phonelist"), m_dir.filePath("settings")));
        PhoneDialer::setTestMode(true);
        OfficeScreens::registerScreens();
    }

    void init()
    {
        freshStart(m_dir);
        ModelsManager::sharedInstance()->setUserType(10);
        ModelsManager::sharedInstance()->userInfo().userId = "13800000001";
        PhoneDialer::clearLastAddress();
    }

    void cleanup() { QVERIFY(finish()); }

    void listsTheNumbersAndCallsTheTappedOne()
    {
        Stage s;
        const QJsonArray rows{QJsonObject{{"TelName", "物业服务中心"}, {"TelNumber", "020-8888 0001"}},
                              QJsonObject{{"TelName", "空号码"}, {"TelNumber", ""}},
                              QJsonObject{{"TelName", "前台"}, {"TelNumber", "找前台"}}};
        // hanging() holds the reply until releaseHung(). That leaves the request open while the
        // loading hud and the header are checked.
        auto* list = s.open(FixtureReply::json(ok(rows)).hanging());
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kPhonesPath);
        // The phone request carries no UserID key even though init set a user ID.
        QVERIFY(!r.json.contains("UserID"));
        QCOMPARE(ProgressHud::text(), QStringLiteral("请稍候..."));
        auto* header = qobject_cast<QLabel*>(list->tableView()->tableHeaderView());
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("    拨打电话告诉我们您还需要什么"));
        // The header is a QLabel 26 high, with four leading spaces in its text.
        QCOMPARE(header->height(), 26);
        s.server.releaseHung();
        // All three rows are listed, including the one with an empty number and the one without
        // digits.
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 3);
        QVERIFY(!ProgressHud::isVisible());
        QCOMPARE(list->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text(),
                 QStringLiteral("物业服务中心"));
        s.t.shot("office_phone_list");

        // Row 0 dials with the space dropped: "020-8888 0001" becomes tel:020-88880001.
        tapRow(list->tableView(), 0);
        QCOMPARE(PhoneDialer::lastAddress(), QUrl(QStringLiteral("tel:020-88880001")));
        // Cleared after each tap, so each later check sees only its own tap. Row 1 has an empty
        // number and row 2 has no digits ("找前台"), and neither records an address.
        PhoneDialer::clearLastAddress();
        tapRow(list->tableView(), 1);
        QVERIFY(PhoneDialer::lastAddress().isEmpty());
        tapRow(list->tableView(), 2);
        QVERIFY(PhoneDialer::lastAddress().isEmpty());
    }

    void repliesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("overlay");
        // badShapes() supplies malformed replies with their expected overlays. Only the one tagged
        // "rows of the wrong type" is expected to still give three rows; every other shape gives
        // none.
        for (const BadShape& shape : badShapes()) {
            const bool wrongRows = QByteArray(shape.tag) == "rows of the wrong type";
            QTest::newRow(shape.tag) << shape.reply << (wrongRows ? 3 : 0) << shape.overlay;
        }
        QTest::newRow("no rows") << ok(QJsonArray{}) << 0 << "";
        QTest::newRow("failure") << failed("查询失败") << 0 << "查询失败";
        // A failure with code -2 shows "请先登录" rather than its own message "超时".
        QTest::newRow("expired") << failed("超时", -2) << 0 << "请先登录";
    }

    void repliesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        QFETCH(QString, overlay);
        Stage s;
        auto* list = s.open(FixtureReply::json(reply));
        QVERIFY(s.server.waitForRequestsTo(kPhonesPath, 1));
        // Waits until the network manager has no running request, so the overlay compared next is
        // the settled one.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        QCOMPARE(list->tableView()->numberOfRowsInSection(0), rows);
        // Only the header line over an empty list: no tip.
        QVERIFY(!tipShown(list));
        // The header stays visible for every reply except the expired one.
        QVERIFY(list->tableView()->tableHeaderView()->isVisible() || overlay == QStringLiteral("请先登录"));
        // Rows built from wrong-typed data are listed but dial nothing when tapped.
        if (rows == 3) {
            tapRow(list->tableView(), 0);
            QVERIFY(PhoneDialer::lastAddress().isEmpty());
        }
    }

    void theResidentServiceCentreOffersIt()
    {
        Stage s;
        // An empty list is enough, because this test only checks how the list is reached.
        s.server.setJsonReply(kPhonesPath, ok(QJsonArray{}));
        auto* centre = new ServiceCenterViewController;
        s.t.push(centre);
        auto* button = qobject_cast<QPushButton*>(centre->navigationItem()->rightBarButton());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("电话"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The "电话" button pushes the list on top of the centre, titled "服务电话", and the list then
        // sends its phone request.
        auto* list = qobject_cast<PhoneListViewController*>(s.t.nav()->topViewController());
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("服务电话"));
        QVERIFY(s.server.waitForRequestsTo(kPhonesPath, 1));

        // The staff centre is not the residents'.
        auto* staffCentre = new WYServiceCenterViewController;
        s.t.push(staffCentre);
        // The staff centre has no right bar button at all.
        QVERIFY(!staffCentre->navigationItem()->rightBarButton());
    }
};

QTEST_MAIN(TestPhoneList)
#include "tst_phonelist.moc"
