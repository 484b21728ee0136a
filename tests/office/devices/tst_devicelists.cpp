/*
 * Tests the two device lists against a FixtureServer: DeviceListViewController, with every device
 * and an add button, and MyDeviceListViewController, filtered to the signed-in maintainer. The
 * checks cover request keys, the status columns, the empty tip and busy HUD on first load and on
 * return, which screen a row opens, and how odd replies are handled. initTestCase fixes the time
 * zone. init pins DeviceCodes' clock to 10:00 on 1 Jan 2025 for the maintained column, and cleanup
 * clears it. Stage pushes a plain screen first, so each list sits above a root. open<List>()
 * pushes a new list of the given type.
 */
#include "office/devices/AddDeviceViewController.h"
#include "office/devices/DeviceCodes.h"
#include "office/devices/DeviceDetailViewController.h"
#include "office/devices/DeviceListCell.h"
#include "office/devices/DeviceListViewController.h"
#include "office/devices/MaintenanceViewController.h"
#include "office/devices/MyDeviceListViewController.h"
#include "platform/RefreshControl.h"
#include "tests/office/OfficeStage.h"

#include <QtTest>

#include <ctime>

using namespace SignIn;
using namespace OfficeStage;

namespace {
// Both lists read this path. They differ only in the keys they send.
const QString kListPath = QStringLiteral("services/GetEquipment.ashx");
// Made after the test has fixed the time zone.
QDateTime fixedNow()
{
    return QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0));
}

// next is NextMaintainTime, which the fixed clock turns into the maintained column. state is
// EquipmentState, taken as any JSON value so odd ones can be tested.
QJsonObject device(int id, const QString& name, const QString& next, const QJsonValue& state = "1")
{
    return QJsonObject{{"EquipmentID", QString::number(id)},
                       {"EquipmentName", name},
                       {"EquipmentType", "1"},
                       {"EquipmentTypeName", "电梯"},
                       {"VillageID", "7"},
                       {"VillageName", "翠湖花园"},
                       {"MaintainCycleType", "2"},
                       {"MaintainUserID", "13900000002"},
                       {"MaintainUserName", "钱师傅"},
                       {"EquipmentState", state},
                       {"MaintainState", "1"},
                       {"LastMaintainTime", "2024-12-01 09:00:00"},
                       {"NextMaintainTime", next}};
}

// Reads one label from each row's DeviceListCell in row order, using the given getter.
QStringList column(TableView* table, QLabel* (DeviceListCell::*label)() const)
{
    return readRows<DeviceListCell>(table,
                                    [label](DeviceListCell* cell) { return (cell->*label)()->text(); });
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        // A plain root under each list, so popping a list leaves a screen behind.
        t.push(new SuperViewController);
    }
    template <class List> List* open()
    {
        auto* list = new List;
        t.push(list);
        return list;
    }
    FixtureServer server;
    ScreenTest t;
};
} // namespace

// The two device lists of the staff home.
class TestDeviceLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Sets TZ and calls tzset(), so local-time conversions in this process use one zone on any
        // machine. The fixed clock and the parsed row times then agree.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-devicelists"), m_dir.filePath("settings")));
    }

    void init()
    {
        freshStart(m_dir);
        signInStaff();
        DeviceCodes::setClock([] { return fixedNow(); });
    }

    void cleanup()
    {
        // Clears the clock, so later code gets the real time.
        DeviceCodes::setClock(nullptr);
        QVERIFY(finish());
    }

    void requestKeysOfBothLists()
    {
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{}));
        auto* all = s.open<DeviceListViewController>();
        FixtureRequest r = ScreenTest::awaitRequest(s.server, kListPath);
        QCOMPARE(all->title(), QStringLiteral("设备维护"));
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13900000001"));
        QCOMPARE(r.json.value("Session").toString(), kSession);
        // The full list sends only the user and session, with no maintainer or state filter.
        for (const char* key : {"MaintainUserID", "MaintainUserName", "MaintainState", "EquipmentState"})
            QVERIFY2(!r.json.contains(key), key);

        auto* mine = s.open<MyDeviceListViewController>();
        // The count 2 awaits the second list request, from the second list.
        r = ScreenTest::awaitRequest(s.server, kListPath, 2);
        QCOMPARE(mine->title(), QStringLiteral("我的维护"));
        // The own list filters by the signed-in user's ID and name as maintainer.
        QCOMPARE(r.json.value("MaintainUserID").toString(), QStringLiteral("13900000001"));
        QCOMPARE(r.json.value("MaintainUserName").toString(), QStringLiteral("赵主管"));
        QVERIFY(!r.json.contains("MaintainState"));
        QVERIFY(!r.json.contains("EquipmentState"));
    }

    // What the rows show of the maintained status (against the fixed clock) and the device state.
    void statusTable()
    {
        Stage s;
        const QJsonArray rows{
            device(1, "一秒后", "2025-01-01 10:00:01"),      device(2, "此刻", "2025-01-01 10:00:00"),
            device(3, "一秒前", "2025-01-01 09:59:59", "2"), device(4, "空", "", "0"),
            device(5, "ISO", "2025-01-01T10:00:00", 1),      device(6, "小数", "2025-01-01 10:00:00.0", "x"),
            device(7, "乱码", "garbage", QJsonValue())};
        s.server.setJsonReply(kListPath, ok(rows));
        auto* list = s.open<DeviceListViewController>();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 7);
        TableView* table = list->tableView();
        // Only row 1, one second after the fixed now, shows maintained. Row 2, at exactly now,
        // does not, so the bound is strict. Rows 5 and 6 name that same instant in other formats,
        // and row 7 cannot be parsed.
        QCOMPARE(column(table, &DeviceListCell::mainStatusLabel),
                 (QStringList{"已维护", "未维护", "未维护", "未维护", "未维护", "未维护", "未维护"}));
        // "1" shows available whether given as a string or a number (rows 1, 2, 5). "2", "0", "x"
        // and null show unavailable.
        QCOMPARE(column(table, &DeviceListCell::deviceStatusLabel),
                 (QStringList{"可用", "可用", "不可用", "不可用", "可用", "不可用", "不可用"}));
        QCOMPARE(column(table, &DeviceListCell::nameLabel).first(), QStringLiteral("一秒后"));
        QCOMPARE(column(table, &DeviceListCell::courtLabel).first(), QStringLiteral("翠湖花园"));
        QCOMPARE(column(table, &DeviceListCell::typeLabel).first(), QStringLiteral("电梯"));
        QVERIFY(!tipShown(list));
        // Scrolls to the top, so the screenshot starts at row 1.
        table->scrollToTop();
        s.t.shot("office_device_list");
    }

    void firstAppearanceWithNoDevicesThenReturning()
    {
        Stage s;
        // The first reply is held, so the busy HUD can be seen while the list is still empty.
        s.server.setReply(kListPath, FixtureReply::json(ok(QJsonArray{})).hanging());
        auto* list = s.open<DeviceListViewController>();
        QVERIFY(s.server.waitForRequestsTo(kListPath, 1));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Busy);
        QCOMPARE(ProgressHud::text(), QStringLiteral("请稍候..."));
        s.server.releaseHung();
        // An empty reply shows the tip and takes the HUD away.
        QTRY_VERIFY(tipShown(list));
        QCOMPARE(list->tipLabel()->text(), QStringLiteral("暂无维护信息"));
        QVERIFY(!ProgressHud::isVisible());

        // Something added above it: the list asks again on return, quietly once it has rows.
        s.server.setJsonReply(kListPath, ok(QJsonArray{device(1, "新设备", "")}));
        // Pushing and popping a screen makes the list reappear, which asks again.
        s.t.nav()->push(new SuperViewController, false);
        s.t.nav()->pop(false);
        QTRY_COMPARE(list->dataArray().size(), 1);
        QVERIFY(!tipShown(list));
        s.server.setReply(kListPath, FixtureReply::json(ok(QJsonArray{})).hanging());
        s.t.nav()->push(new SuperViewController, false);
        s.t.nav()->pop(false);
        QVERIFY(s.server.waitForRequestsTo(kListPath, 3));
        // Once the list has rows, the reload shows no HUD.
        QVERIFY(!ProgressHud::isVisible());
        s.server.releaseHung();
        // An empty reply on return brings the tip back.
        QTRY_VERIFY(tipShown(list));
    }

    void theTwoListsOpenDifferentScreens()
    {
        Stage s;
        s.server.setJsonReply(kListPath, ok(QJsonArray{device(9, "水泵", "")}));
        auto* all = s.open<DeviceListViewController>();
        // Only the full list has the add button.
        QVERIFY(all->navigationItem()->rightBarButton());
        auto* add = qobject_cast<QPushButton*>(all->navigationItem()->rightBarButton());
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("添加"));
        QTRY_COMPARE(all->tableView()->numberOfRowsInSection(0), 1);
        // A row of the full list opens the detail screen, carrying that row's data.
        tapRow(all->tableView(), 0);
        auto* detail = qobject_cast<DeviceDetailViewController*>(s.t.nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->dataInfo1().value("EquipmentName").toString(), QStringLiteral("水泵"));
        s.t.nav()->pop(false);
        // The add button opens the form in add mode.
        QTest::mouseClick(add, Qt::LeftButton);
        auto* form = qobject_cast<AddDeviceViewController*>(s.t.nav()->topViewController());
        QVERIFY(form);
        QVERIFY(!form->isModifying());
        // Pops the form and then the full list, back to the root, before the own list is opened.
        s.t.nav()->pop(false);
        s.t.nav()->pop(false);

        auto* mine = s.open<MyDeviceListViewController>();
        // The own list has no add button, and its row opens the maintenance entry with the row.
        QVERIFY(!mine->navigationItem()->rightBarButton());
        QTRY_COMPARE(mine->tableView()->numberOfRowsInSection(0), 1);
        s.t.shot("office_my_device_list");
        tapRow(mine->tableView(), 0);
        auto* entry = qobject_cast<MaintenanceViewController*>(s.t.nav()->topViewController());
        QVERIFY(entry);
        QCOMPARE(entry->dataInfo().value("EquipmentID").toString(), QStringLiteral("9"));
    }

    void repliesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("toLogin");
        const QStringList old{"旧设备"};
        for (const BadShape& shape : badShapes()) {
            // That shape leaves three rows whose names read empty. The other shapes keep the old
            // row.
            const bool rowsOfWrongType = QByteArray(shape.tag) == "rows of the wrong type";
            QTest::newRow(shape.tag) << shape.reply << (rowsOfWrongType ? QStringList{"", "", ""} : old)
                                     << shape.overlay << false;
        }
        QTest::newRow("failure keeps the rows") << failed("查询失败") << old << "查询失败" << false;
        // An expired session keeps the rows and pushes the login screen.
        QTest::newRow("expired") << failed("超时", -2) << old << "请先登录" << true;
        // A successful new list replaces the old row and shows no overlay.
        QTest::newRow("a new list") << ok(QJsonArray{device(2, "新设备", "")}) << QStringList{"新设备"} << ""
                                    << false;
    }

    void repliesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, names);
        QFETCH(QString, overlay);
        QFETCH(bool, toLogin);
        Stage s;
        // A first load of one row, so each reply can be checked for keeping or replacing it.
        s.server.setJsonReply(kListPath, ok(QJsonArray{device(1, "旧设备", "")}));
        auto* list = s.open<DeviceListViewController>();
        QTRY_COMPARE(list->dataArray().size(), 1);
        // A pull asks again and gets the reply under test.
        s.server.setJsonReply(kListPath, reply);
        // Starts the refresh control and then asks, as a pull does. The refresh must end whatever
        // the reply.
        list->refreshControl()->beginRefreshing();
        list->requestData();
        QVERIFY(s.server.waitForRequestsTo(kListPath, 2));
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        QCOMPARE(column(list->tableView(), &DeviceListCell::nameLabel), names);
        QCOMPARE(OfficeStage::overlay(), overlay);
        QCOMPARE(qobject_cast<LoginViewController*>(s.t.nav()->topViewController()) != nullptr, toLogin);
    }
};

QTEST_MAIN(TestDeviceLists)
#include "tst_devicelists.moc"
