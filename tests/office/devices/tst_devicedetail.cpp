/*
 * Tests the device detail screen with its maintenance records, and the maintenance entry screen.
 * Stage answers the equipment-type path with an empty list and pushes a SuperViewController at the
 * bottom. On top it opens either a DeviceDetailViewController, given a device row and a canned
 * records reply, or a MaintenanceViewController given the row. device() starts from one default
 * row and overlays per-case changes. init signs staff in and pins the DeviceCodes clock to
 * fixedNow; cleanup removes the clock before finish(). The cases cover the head labels and record
 * row heights, modify and delete with their confirmation and blocking HUD, malformed records
 * replies, which entry controls show for a next time, and the fields a maintenance submit sends.
 */
#include "Common/views/PlaceholderTextView.h"
#include "office/devices/AddDeviceViewController.h"
#include "office/devices/DeviceCodes.h"
#include "office/devices/DeviceDetailCell.h"
#include "office/devices/DeviceDetailHeadView.h"
#include "office/devices/DeviceDetailViewController.h"
#include "office/devices/MaintenanceViewController.h"
#include "platform/MainWindow.h"
#include "tests/office/OfficeStage.h"

#include <QFontMetricsF>
#include <QtTest>

#include <cmath>
#include <ctime>

using namespace SignIn;
using namespace OfficeStage;

namespace {
const QString kRecordsPath = QStringLiteral("services/GetMaintainRecord.ashx");
const QString kDeletePath = QStringLiteral("services/DelEquipment.ashx");
const QString kMaintainPath = QStringLiteral("services/MaintainEquipment.ashx");
// The path GetEquipmentType.ashx, answered in every Stage.
const QString kTypesPath = QStringLiteral("services/GetEquipmentType.ashx");
// Made after the test has fixed the time zone.
QDateTime fixedNow()
{
    return QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0));
}

// Each key in changes replaces or adds one key of the default row. For example {"MaintainState",
// 0} swaps the text "1" for the number 0. The defaults are cycle "4" (shown "季维护"), state "1", and
// a next time of 2024-12-31 09:00:00, which is before fixedNow, so the device reads as not
// maintained.
QJsonObject device(const QJsonObject& changes = {})
{
    QJsonObject row{{"EquipmentID", 31},
                    {"EquipmentName", "地下车库消防泵"},
                    {"EquipmentType", "2"},
                    {"EquipmentTypeName", "消防设施"},
                    {"VillageID", "7"},
                    {"VillageName", "翠湖花园"},
                    {"MaintainCycleType", "4"},
                    {"MaintainUserID", "13900000002"},
                    {"MaintainUserName", "钱师傅"},
                    {"EquipmentState", "1"},
                    {"MaintainState", "1"},
                    {"LastMaintainTime", "2024-10-01 09:00:00"},
                    {"NextMaintainTime", "2024-12-31 09:00:00"}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// The state defaults to the text "1"; the caller can pass a number instead.
QJsonObject record(const QString& contents, const QJsonValue& state = "1")
{
    return QJsonObject{{"MaintainUserName", "钱师傅"},
                       {"MaintainTime", "2024-10-01 09:00:00"},
                       {"MaturityTime", "2024-10-01 00:00:00"},
                       {"MaintainState", state},
                       {"Contents", contents}};
}

struct Stage
{
    Stage()
    {
        // The reply is set before anything is pushed, so any request to this path finds an answer.
        server.setJsonReply(kTypesPath, ok(QJsonArray{}));
        t.useServer(server);
        t.push(new SuperViewController);
    }
    DeviceDetailViewController* openDetail(const QJsonObject& row, const QJsonObject& records)
    {
        // The records reply is in place before the detail is pushed, since the test awaits its
        // request right away.
        server.setJsonReply(kRecordsPath, records);
        auto* detail = new DeviceDetailViewController;
        detail->setDataInfo1(row);
        t.push(detail);
        return detail;
    }
    MaintenanceViewController* openEntry(const QJsonObject& row)
    {
        auto* entry = new MaintenanceViewController;
        entry->setDataInfo(row);
        t.push(entry);
        return entry;
    }
    FixtureServer server;
    ScreenTest t;
};
} // namespace

// The device detail with its records, and the maintenance entry.
class TestDeviceDetail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-devicedetail"), m_dir.filePath("settings")));
    }

    void init()
    {
        freshStart(m_dir);
        signInStaff();
        DeviceCodes::setClock([] { return fixedNow(); });
    }

    void cleanup()
    {
        DeviceCodes::setClock(nullptr);
        QVERIFY(finish());
    }

    void headAndRecords()
    {
        Stage s;
        const QString longRemark =
            QStringLiteral("更换水泵密封件，清理过滤网，检查电机绝缘与接地，试运行半小时无异常。"
                           "压力表读数正常，阀门开关灵活，控制柜指示灯正常。");
        // The numeric outcome 0 shows "设备损坏". State "1" shows "可用", and the past next time shows
        // "未维护".
        auto* detail =
            s.openDetail(device({{"MaintainState", 0}}), ok(QJsonArray{record(""), record(longRemark, 2)}));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kRecordsPath);
        QCOMPARE(r.json.value("EquipmentID").toString(), QStringLiteral("31"));
        // UserID is the signed-in staff's id, not the row's maintainer.
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13900000001"));
        // No progress HUD is up once the records request has been seen.
        QVERIFY(!ProgressHud::isVisible());
        QCOMPARE(detail->title(), QStringLiteral("设备详情"));
        DeviceDetailHeadView* head = detail->headView();
        QCOMPARE(head->nameLabel()->text(), QStringLiteral("地下车库消防泵"));
        QCOMPARE(head->mainResultLabel()->text(), QStringLiteral("设备损坏"));
        QCOMPARE(head->mainStatusLabel()->text(), QStringLiteral("未维护"));
        QCOMPARE(head->deviceStatusLabel()->text(), QStringLiteral("可用"));
        QCOMPARE(head->cycleLabel()->text(), QStringLiteral("季维护"));
        QCOMPARE(head->nextTimeLabel()->text(), QStringLiteral("2024-12-31 09:00:00"));
        QTRY_COMPARE(detail->mainArray().size(), 2);

        TableView* table = detail->tableView();
        // An empty remark gets the least height; a long one grows by what it measures.
        QCOMPARE(table->rectForRowAtIndexPath({0, 0}).height(), DeviceDetailCell::minimumHeight);
        // Mirrors the cell's sizing: a 15px font wrapped to the detail width less 57. The expected
        // height is max(120, floor(measured + 92) + 7).
        QFont font;
        font.setPixelSize(15);
        const qreal measured =
            QFontMetricsF(font)
                .boundingRect(QRectF(0, 0, detail->width() - 57, 999), Qt::TextWordWrap, longRemark)
                .height();
        // Above 28, floor(28.x + 92) + 7 is already 127, so the long remark must grow past the 120
        // floor.
        QVERIFY(measured > 28);
        QCOMPARE(table->rectForRowAtIndexPath({0, 1}).height(),
                 qMax(120, int(std::floor(measured + 92)) + 7));
        // Assumes the table's cells are DeviceDetailCell.
        auto* cell = static_cast<DeviceDetailCell*>(table->cellForRowAtIndexPath({0, 1}));
        QVERIFY(cell);
        QCOMPARE(cell->statusLabel()->text(), QStringLiteral("设备损坏"));
        QCOMPARE(cell->descLabel()->text(), longRemark);
        // The description label must take more than one short line's height.
        QVERIFY(cell->descLabel()->height() > 20);
        s.t.shot("office_device_detail");
    }

    // A device never maintained (no last time, an empty outcome from the server) shows no outcome.
    void neverMaintainedShowsNoOutcome()
    {
        Stage s;
        auto* detail =
            s.openDetail(device({{"MaintainState", ""}, {"LastMaintainTime", ""}, {"NextMaintainTime", ""}}),
                         ok(QJsonArray{}));
        // No records shows the "暂无维护记录" overlay. The empty last and next times give an empty
        // old-time label and "未维护".
        QTRY_COMPARE(OfficeStage::overlay(), QStringLiteral("暂无维护记录"));
        DeviceDetailHeadView* head = detail->headView();
        QCOMPARE(head->mainResultLabel()->text(), QString());
        QCOMPARE(head->mainStatusLabel()->text(), QStringLiteral("未维护"));
        QCOMPARE(head->oldTimeLabel()->text(), QString());
        s.t.shot("office_device_detail_never_maintained");
    }

    void modifyOpensTheFormOnTheDevice()
    {
        Stage s;
        auto* detail = s.openDetail(device(), ok(QJsonArray{record("ok")}));
        // Modify pushes an AddDeviceViewController in modify mode on the same EquipmentID.
        QTest::mouseClick(detail->modifyButton(), Qt::LeftButton);
        auto* form = qobject_cast<AddDeviceViewController*>(s.t.nav()->topViewController());
        QVERIFY(form);
        QVERIFY(form->isModifying());
        QCOMPARE(form->infoDic()->value("EquipmentID").toInt(), 31);
    }

    // Cancel and Escape send nothing and keep the detail. A success leaves it, and a refusal keeps
    // it with the server's message. Code -2 leaves it and shows "请先登录" in place of the server's
    // message.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("cancel") << "取消" << ok("") << false << true << "";
        QTest::newRow("deleted") << "删除" << ok("", "删除成功") << true << false << "删除成功";
        QTest::newRow("refused") << "删除" << failed("设备使用中") << true << true << "设备使用中";
        QTest::newRow("expired") << "删除" << failed("超时", -2) << true << false << "请先登录";
        // "取消" stands after "删除" here: Escape answers with it all the same.
        QTest::newRow("Escape") << "Escape" << ok("", "删除成功") << false << true << "";
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, sent);
        QFETCH(bool, stays);
        QFETCH(QString, overlay);
        Stage s;
        QPointer<DeviceDetailViewController> detail = s.openDetail(device(), ok(QJsonArray{record("ok")}));
        QTRY_COMPARE(detail->mainArray().size(), 1);
        // The reply hangs until releaseHung, so the HUD can be checked while the delete is out.
        s.server.setReply(kDeletePath, FixtureReply::json(reply).hanging());
        QTest::mouseClick(detail->deleteButton(), Qt::LeftButton);
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("确定删除?"));
        // The alert must offer these titles in this order.
        QCOMPARE(alert->buttonTitles(), (QStringList{"删除", "取消"}));
        if (answer == "Escape") {
            // To the focused widget of the window, as the window system sends it.
            QTest::keyClick(s.t.window()->focusWidget(), Qt::Key_Escape);
            // Escape must close the alert without sending anything.
            QTRY_VERIFY(!Alert::current());
        } else {
            QVERIFY(s.t.pressAlertButton(answer));
        }
        if (!sent) {
            // Lets any queued request start before the counts are checked, so "nothing sent" is
            // not just "not yet sent".
            QCoreApplication::processEvents();
            QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
            QCOMPARE(s.server.requestCount(kDeletePath), 0);
            QCOMPARE(s.t.nav()->topViewController(), detail.data());
            return;
        }
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kDeletePath);
        // DelIdList carries EquipmentID as the string "31".
        QCOMPARE(r.json.value("DelIdList").toString(), QStringLiteral("31"));
        // Nothing can be tapped while it is on its way.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        s.server.releaseHung();
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        QTRY_COMPARE(s.t.nav()->topViewController() == detail.data(), stays);
        // Exactly one delete per confirmation.
        QCOMPARE(s.server.requestCount(kDeletePath), 1);
    }

    void recordsOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("overlay");
        // Shapes from badShapes() with no overlay of their own expect "暂无维护记录". The exception is
        // "rows of the wrong type", which expects three rows and no overlay.
        for (const BadShape& shape : badShapes()) {
            const bool wrongRows = QByteArray(shape.tag) == "rows of the wrong type";
            QString expected = shape.overlay;
            if (expected.isEmpty() && !wrongRows)
                expected = QStringLiteral("暂无维护记录");
            QTest::newRow(shape.tag) << shape.reply << (wrongRows ? 3 : 0) << expected;
        }
        QTest::newRow("no records") << ok(QJsonArray{}) << 0 << "暂无维护记录";
    }

    void recordsOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        QFETCH(QString, overlay);
        Stage s;
        auto* detail = s.openDetail(device(), reply);
        QVERIFY(s.server.waitForRequestsTo(kRecordsPath, 1));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        QCOMPARE(detail->tableView()->numberOfRowsInSection(0), rows);
        // Every row of these replies gets the 120 minimum height.
        for (int row = 0; row < rows; ++row)
            QCOMPARE(detail->tableView()->rectForRowAtIndexPath({0, row}).height(), 120);
    }

    // Against fixedNow, a next time tomorrow hides the controls, while a passed or empty one shows
    // them.
    void entryControlsFollowTheNextTime_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("controls");
        QTest::newRow("tomorrow") << "2025-01-02 10:00:00" << false;
        QTest::newRow("passed") << "2024-12-31 10:00:00" << true;
        QTest::newRow("empty") << "" << true;
    }

    void entryControlsFollowTheNextTime()
    {
        QFETCH(QString, next);
        QFETCH(bool, controls);
        Stage s;
        auto* entry = s.openEntry(device({{"NextMaintainTime", next}}));
        QCOMPARE(entry->title(), QStringLiteral("维护设备"));
        QCOMPARE(entry->headView()->nameLabel()->text(), QStringLiteral("地下车库消防泵"));
        QCOMPARE(entry->submitBtn()->isVisible(), controls);
        QCOMPARE(entry->submitBtn2()->isVisible(), controls);
        QCOMPARE(entry->textView()->isVisible(), controls);
        QCOMPARE(entry->textViewBg()->isVisible(), controls);
        if (controls) {
            // When shown, the text view sits below the head and the submit button below the text
            // background.
            QVERIFY(entry->textView()->geometry().top() > entry->headView()->geometry().bottom());
            QVERIFY(entry->submitBtn()->geometry().top() > entry->textViewBg()->geometry().bottom());
            QCOMPARE(entry->textView()->placeholder(), QStringLiteral("点击输入备注"));
        }
        // Only the "passed" row takes the screenshot.
        if (QByteArray(QTest::currentDataTag()) == "passed")
            s.t.shot("office_maintenance_entry");
    }

    void theLastOutcomeConfirmedIsSent()
    {
        Stage s;
        QPointer<MaintenanceViewController> entry = s.openEntry(device({{"NextMaintainTime", ""}}));
        // The first confirmation is cancelled and must send nothing.
        QTest::mouseClick(entry->submitBtn(), Qt::LeftButton);
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("确定提交维护信息？"));
        QVERIFY(s.t.pressAlertButton("取消"));
        QCoreApplication::processEvents();
        QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(s.server.requestCount(kMaintainPath), 0);
        s.server.setJsonReply(kMaintainPath, ok("", "提交成功"));
        // The second button confirmed sends state "2"; the first one sends "1", as
        // aFailureKeepsTheRemark shows.
        QTest::mouseClick(entry->submitBtn2(), Qt::LeftButton);
        QVERIFY(s.t.pressAlertButton("提交"));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kMaintainPath);
        QCOMPARE(r.json.value("MaintainState").toString(), QStringLiteral("2"));
        QCOMPARE(r.json.value("EquipmentID").toString(), QStringLiteral("31"));
        // An empty remark is sent as such.
        QVERIFY(r.json.contains("Contents"));
        QCOMPARE(r.json.value("Contents").toString(), QString());
        // The maintainer is the signed-in staff, and no separate UserID key is sent.
        QCOMPARE(r.json.value("MaintainUserID").toString(), QStringLiteral("13900000001"));
        QVERIFY(!r.json.contains("UserID"));
        // Success deletes the entry screen, which nulls the QPointer.
        QTRY_VERIFY(!entry);
        QCOMPARE(OfficeStage::overlay(), QStringLiteral("提交成功"));
    }

    void aFailureKeepsTheRemark()
    {
        Stage s;
        // An unparseable next time counts as not maintained, so the controls show.
        auto* entry = s.openEntry(device({{"NextMaintainTime", "garbage"}}));
        entry->textView()->setPlainText(QStringLiteral("皮带松动，已调整"));
        s.server.setReply(kMaintainPath, FixtureReply::json(failed("提交失败")).hanging());
        QTest::mouseClick(entry->submitBtn(), Qt::LeftButton);
        QVERIFY(s.t.pressAlertButton("提交"));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kMaintainPath);
        // Checked while the reply hangs: the HUD blocks input until it answers.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(r.json.value("MaintainState").toString(), QStringLiteral("1"));
        QCOMPARE(r.json.value("Contents").toString(), QStringLiteral("皮带松动，已调整"));
        s.server.releaseHung();
        QTRY_COMPARE(OfficeStage::overlay(), QStringLiteral("提交失败"));
        // A failure keeps the entry on top with the typed remark intact.
        QCOMPARE(s.t.nav()->topViewController(), entry);
        QCOMPARE(entry->textView()->toPlainText(), QStringLiteral("皮带松动，已调整"));
    }
};

QTEST_MAIN(TestDeviceDetail)
#include "tst_devicedetail.moc"
