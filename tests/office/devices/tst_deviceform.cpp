/*
 * Drives the device form (AddDeviceViewController) against a FixtureServer in add mode and in
 * modify mode, checking what it shows and the JSON it sends. Each test builds a Stage whose server
 * answers any unset path with an empty successful list. open() pushes a form, seeded with a device
 * row for modify mode, and waits for its type request and, unless held, for the two types to load.
 * choose() works the action sheets the form's buttons raise, and choosePerson() works the staff
 * picker. init() signs in a staff user and stores two estates before each test, and cleanup()
 * requires finish() to pass.
 */
#include "app/home/AdminMainViewController.h"
#include "office/devices/AddDeviceViewController.h"
#include "service/shared/PersonsListViewController.h"
#include "tests/office/OfficeStage.h"

#include <QLineEdit>
#include <QtTest>

using namespace SignIn;
using namespace OfficeStage;

namespace {
// The form asks for types when it is pushed and for staff from the worker button. It posts to the
// add path or the modify path, depending on whether it was given a row.
const QString kTypesPath = QStringLiteral("services/GetEquipmentType.ashx");
const QString kStaffPath = QStringLiteral("services/GetEquipmentStaff.ashx");
const QString kAddPath = QStringLiteral("services/AddEquipment.ashx");
const QString kModifyPath = QStringLiteral("services/UpdateMaintenance.ashx");

// The IDs are 1 and 5, not 1 and 2, so a test can tell that choosing the second title sends that
// type's ID ("5") and not its position in the list.
const QJsonArray kTypes{QJsonObject{{"EquipmentTypeID", 1}, {"EquipmentTypeName", "电梯"}},
                        QJsonObject{{"EquipmentTypeID", 5}, {"EquipmentTypeName", "监控门禁"}}};

// A device as the modify form receives it, with every value a string. Keys in changes replace or
// add to it, so a data row can vary one field, including giving it as a JSON number, and keep the
// rest.
QJsonObject row(const QJsonObject& changes = {})
{
    QJsonObject device{{"EquipmentID", "12"},
                       {"EquipmentName", "1号楼客梯"},
                       {"EquipmentType", "1"},
                       {"EquipmentTypeName", "电梯"},
                       {"VillageID", "9"},
                       {"VillageName", "锦江名苑"},
                       {"MaintainCycleType", "3"},
                       {"MaintainUserID", "13900000002"},
                       {"MaintainUserName", "钱师傅"},
                       {"EquipmentState", "2"},
                       {"MaintainState", "1"},
                       {"LastMaintainTime", ""},
                       {"NextMaintainTime", ""}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        device[it.key()] = it.value();
    return device;
}

struct Stage
{
    // The first screen defaults to a plain SuperViewController. modifySuccessGoesToTheStaffHome
    // passes an AdminMainViewController instead, to see where a successful change returns. The
    // default reply lets endpoints a test ignores still answer.
    explicit Stage(Screen* root = new SuperViewController) : t(root)
    {
        server.setDefaultReply(FixtureReply::json(ok(QJsonArray{})));
        t.useServer(server);
    }
    // Returns null if the type request or the type load times out, so a caller's QVERIFY fails.
    // With types false the type reply is held, leaving the form with no types until the test calls
    // releaseHung().
    AddDeviceViewController* open(const std::optional<QJsonObject>& infoDic = std::nullopt, bool types = true)
    {
        if (types)
            server.setJsonReply(kTypesPath, ok(kTypes));
        else
            server.setReply(kTypesPath, FixtureReply::json(ok(kTypes)).hanging());
        form = new AddDeviceViewController;
        if (infoDic)
            form->setInfoDic(*infoDic);
        t.push(form);
        // The request is awaited before anything else, so each test starts after the form has
        // asked for its types.
        if (!server.waitForRequestsTo(kTypesPath, 1))
            return nullptr;
        // Waits until the form holds as many types as were sent (2), not just until the reply
        // arrives.
        if (types && !QTest::qWaitFor([this] { return form->typeArray().size() == kTypes.size(); },
                                      TestWaits::kLimitMs))
            return nullptr;
        return form;
    }
    // Opens a sheet with the button and presses the entry titled `choice`; the titles shown in `shown`.
    bool choose(QPushButton* button, const QString& choice, QStringList* shown = nullptr)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        Alert* sheet = t.waitForAlert();
        // Only an action sheet counts. A plain alert, or no alert within the wait, makes the
        // choice fail.
        if (!sheet || sheet->style() != Alert::Style::ActionSheet)
            return false;
        if (shown)
            *shown = sheet->buttonTitles();
        return t.pressAlertButton(choice);
    }
    void submit() { QTest::mouseClick(form->submitBtn(), Qt::LeftButton); }

    FixtureServer server;
    ScreenTest t;
    // A QPointer, so a test can see the form become null once the navigation has destroyed it
    // after a successful change.
    QPointer<AddDeviceViewController> form;
};

// Answers the staff request with one person, opens the picker from the worker button, selects row
// 0 and waits until the picker has popped back to the form. The staff reply must be set before the
// click, because the picker loads on opening.
void choosePerson(Stage& s, const QJsonObject& person)
{
    s.server.setJsonReply(kStaffPath, ok(QJsonArray{person}));
    QTest::mouseClick(s.form->workerBtn(), Qt::LeftButton);
    auto* picker = qobject_cast<PersonsListViewController*>(s.t.nav()->topViewController());
    QVERIFY(picker);
    QTRY_COMPARE(picker->personArray().size(), 1);
    picker->tableView()->selectRowAtIndexPath({0, 0});
    QTRY_COMPARE(s.t.nav()->topViewController(), s.form.data());
}
} // namespace

// The device form in add and modify modes.
class TestDeviceForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go under the temporary directory, so the tests never touch the user's real
        // settings.
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-deviceform"), m_dir.filePath("settings")));
    }

    void init()
    {
        // Resets saved state before each test. Estates 7 and 9 are stored in that order, and the
        // add form shows the first one (see addSendsItsChoicesWithoutAState).
        freshStart(m_dir);
        signInStaff();
        ModelsManager::sharedInstance()->setCourtsArray({{7, "翠湖花园"}, {9, "锦江名苑"}});
    }

    void cleanup() { QVERIFY(finish()); }

    // Add mode hides the state control. Submitting sends the chosen type, name and cycle, but no
    // state and no maintainer keys.
    void addSendsItsChoicesWithoutAState()
    {
        Stage s;
        QVERIFY(s.open());
        QCOMPARE(s.form->title(), QStringLiteral("添加设备"));
        QVERIFY(s.form->enableBtn()->isHidden());
        QVERIFY(s.form->enableBgView()->isHidden());
        QCOMPARE(s.form->courtBtn()->text(), QStringLiteral("小区：翠湖花园"));
        QStringList shown;
        QVERIFY(s.choose(s.form->deviceTypeBtn(), "监控门禁", &shown));
        // The sheet lists the loaded types in their order and ends with a cancel entry.
        QCOMPARE(shown, (QStringList{"电梯", "监控门禁", "取消"}));
        QCOMPARE(s.form->deviceTypeBtn()->text(), QStringLiteral("设备类型：监控门禁"));
        s.form->deviceNameField()->insert(QStringLiteral("东门道闸"));
        QVERIFY(s.choose(s.form->cycleBtn(), "季维护", &shown));
        // Entries run week, month, quarter, year. The codes sent do not follow that order: the
        // third entry sends "4", and the fourth sends "3" in aChosenMaintainerIsSent.
        QCOMPARE(shown, (QStringList{"周维护", "月维护", "季维护", "年维护", "取消"}));
        QCOMPARE(s.form->cycleBtn()->text(), QStringLiteral("维护周期：季维护"));
        s.t.shot("office_device_form_add");
        // The add reply is held so the blocking busy HUD can be seen while the request is in
        // flight.
        s.server.setReply(kAddPath, FixtureReply::json(ok("", "添加成功")).hanging());
        s.submit();
        FixtureRequest r = ScreenTest::awaitRequest(s.server, kAddPath);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(r.json.value("EquipmentName").toString(), QStringLiteral("东门道闸"));
        // "5" is the second type's ID, not its index.
        QCOMPARE(r.json.value("EquipmentType").toString(), QStringLiteral("5"));
        QCOMPARE(r.json.value("MaintainCycleType").toString(), QStringLiteral("4"));
        // ID 7 is the first stored estate, which the add form took without a choice. The
        // organization and user IDs come from the staff user signed in by init().
        QCOMPARE(r.json.value("VillageID").toString(), QStringLiteral("7"));
        QCOMPARE(r.json.value("OrganizationID").toString(), QStringLiteral("1"));
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13900000001"));
        // With no maintainer chosen, in add mode, these keys are left out, not sent empty.
        for (const char* key : {"EquipmentState", "MaintainUserID", "MaintainUserName"})
            QVERIFY2(!r.json.contains(key), key);
        s.server.releaseHung();
        // After success the form pops back to the first screen, and the reply's message shows as
        // the overlay.
        QTRY_COMPARE(s.t.nav()->count(), 1);
        QCOMPARE(overlay(), QStringLiteral("添加成功"));
    }

    // A person picked from the staff list goes out as MaintainUserID and MaintainUserName.
    void aChosenMaintainerIsSent()
    {
        Stage s;
        QVERIFY(s.open());
        choosePerson(s, QJsonObject{{"UserID", "13900000002"}, {"UserName", "钱师傅"}, {"UserPic", ""}});
        QCOMPARE(s.form->workerBtn()->text(), QStringLiteral("维护人：钱师傅"));
        QVERIFY(s.choose(s.form->deviceTypeBtn(), "电梯"));
        s.form->deviceNameField()->insert(QStringLiteral("客梯"));
        QVERIFY(s.choose(s.form->cycleBtn(), "年维护"));
        s.submit();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kAddPath);
        QCOMPARE(r.json.value("MaintainUserID").toString(), QStringLiteral("13900000002"));
        QCOMPARE(r.json.value("MaintainUserName").toString(), QStringLiteral("钱师傅"));
        QCOMPARE(r.json.value("MaintainCycleType").toString(), QStringLiteral("3"));
    }

    // Submit checks type, then name, then cycle, and shows one message per attempt. Cancelling a
    // sheet keeps the earlier choice.
    void checksInOrderAndCancelKeepsTheChoice()
    {
        Stage s;
        QVERIFY(s.open());
        s.submit();
        QCOMPARE(overlay(), QStringLiteral("请选择设备类型"));
        QVERIFY(s.choose(s.form->deviceTypeBtn(), "电梯"));
        QVERIFY(s.choose(s.form->deviceTypeBtn(), "取消"));
        // Code 1 is the first type's ID, kept after the cancel.
        QCOMPARE(s.form->typeCode(), qint64(1));
        s.submit();
        QCOMPARE(overlay(), QStringLiteral("请输入设备名"));
        s.form->deviceNameField()->insert(QStringLiteral("客梯"));
        s.submit();
        QCOMPARE(overlay(), QStringLiteral("请选择维护周期"));
        QVERIFY(s.choose(s.form->cycleBtn(), "月维护"));
        QVERIFY(s.choose(s.form->cycleBtn(), "取消"));
        QCOMPARE(s.form->cycleBtn()->text(), QStringLiteral("维护周期：月维护"));
        // No add request is sent while any check fails.
        QCOMPARE(s.server.requestCount(kAddPath), 0);
        // A failure keeps everything for another try.
        s.server.setJsonReply(kAddPath, failed("设备名重复"));
        s.submit();
        QVERIFY(s.server.waitForRequestsTo(kAddPath, 1));
        QTRY_COMPARE(overlay(), QStringLiteral("设备名重复"));
        QCOMPARE(s.t.nav()->topViewController(), s.form.data());
        QCOMPARE(s.form->deviceNameField()->text(), QStringLiteral("客梯"));
        // The month entry's code is 2, still held after the failed reply.
        QCOMPARE(s.form->cycleCode(), qint64(2));
    }

    // With the type reply held, the type sheet offers only cancel. Submit then stops at the type
    // check, even with a name and cycle chosen.
    void withoutTypesOnlyCancelAndNoAdd()
    {
        Stage s;
        QVERIFY(s.open(std::nullopt, false));
        QStringList shown;
        QVERIFY(s.choose(s.form->deviceTypeBtn(), "取消", &shown));
        QCOMPARE(shown, QStringList{"取消"});
        s.form->deviceNameField()->insert(QStringLiteral("客梯"));
        QVERIFY(s.choose(s.form->cycleBtn(), "周维护"));
        s.submit();
        QCOMPARE(overlay(), QStringLiteral("请选择设备类型"));
        QCOMPARE(s.server.requestCount(kAddPath), 0);
        // Releases the type reply held since open(), before the Stage is destroyed.
        s.server.releaseHung();
    }

    // With no stored estates, the form still shows the first estate's name and sends ID 7. It
    // takes them from the signed-in session.
    void anEstateThatIsNotStoredFallsBackToTheSession()
    {
        ModelsManager::sharedInstance()->setCourtsArray({});
        Stage s;
        QVERIFY(s.open());
        QCOMPARE(s.form->courtBtn()->text(), QStringLiteral("小区：翠湖花园"));
        QVERIFY(s.choose(s.form->deviceTypeBtn(), "电梯"));
        s.form->deviceNameField()->insert(QStringLiteral("客梯"));
        QVERIFY(s.choose(s.form->cycleBtn(), "周维护"));
        s.submit();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kAddPath);
        QCOMPARE(r.json.value("VillageID").toString(), QStringLiteral("7"));
    }

    // Each row gives a device to modify, the cycle and state titles it should show, and the keys
    // the change must carry.
    void modifyFillsTheRowAndSendsWithoutAName_data()
    {
        QTest::addColumn<QJsonObject>("device");
        QTest::addColumn<QString>("cycleTitle");
        QTest::addColumn<QString>("stateTitle");
        QTest::addColumn<QJsonObject>("sent"); // keys expected; a null value: the key is absent
        QTest::newRow("yearly, not usable") << row() << "维护周期：年维护"
                                            << "是否可用：不可用"
                                            << QJsonObject{{"EquipmentID", "12"},
                                                           {"EquipmentType", "1"},
                                                           {"MaintainCycleType", "3"},
                                                           {"EquipmentState", "2"},
                                                           {"VillageID", "9"},
                                                           {"MaintainUserID", "13900000002"},
                                                           {"MaintainUserName", "钱师傅"},
                                                           {"EquipmentName", QJsonValue::Null}};
        // Numbers given as JSON numbers must go back as strings ("4", "1"). An empty maintainer ID
        // drops both maintainer keys from the change.
        QTest::newRow("quarterly, no maintainer")
            << row({{"MaintainCycleType", 4}, {"MaintainUserID", ""}, {"EquipmentState", 1}})
            << "维护周期：季维护"
            << "是否可用：可用"
            << QJsonObject{{"MaintainCycleType", "4"},
                           {"EquipmentState", "1"},
                           {"MaintainUserID", QJsonValue::Null},
                           {"MaintainUserName", QJsonValue::Null}};
        // State "7" matches no title, so the button shows its prompt. The value is still sent back
        // unchanged.
        QTest::newRow("a state of no known code goes back as it is")
            << row({{"EquipmentState", "7"}}) << "维护周期：年维护"
            << "是否可用：请选择" << QJsonObject{{"EquipmentState", "7"}};
    }

    void modifyFillsTheRowAndSendsWithoutAName()
    {
        QFETCH(QJsonObject, device);
        QFETCH(QString, cycleTitle);
        QFETCH(QString, stateTitle);
        QFETCH(QJsonObject, sent);
        Stage s;
        QVERIFY(s.open(device));
        QCOMPARE(s.form->title(), QStringLiteral("修改设备"));
        // Modify mode fills the name from the row and titles the screen for a change.
        QCOMPARE(s.form->deviceNameField()->text(), QStringLiteral("1号楼客梯"));
        // The change carries no name, so the name cannot be edited.
        QVERIFY(s.form->deviceNameField()->isReadOnly());
        // Typing checks the field's read-only state in practice, not just its flag.
        QTest::keyClicks(s.form->deviceNameField(), "x");
        QCOMPARE(s.form->deviceNameField()->text(), QStringLiteral("1号楼客梯"));
        QCOMPARE(s.form->cycleBtn()->text(), cycleTitle);
        QCOMPARE(s.form->enableBtn()->text(), stateTitle);
        QVERIFY(!s.form->enableBtn()->isHidden());
        QCOMPARE(s.form->deviceTypeBtn()->text(), QStringLiteral("设备类型：电梯"));
        QCOMPARE(s.form->courtBtn()->text(), QStringLiteral("小区：锦江名苑"));
        // Only one data row takes the screenshot, so each run writes it once.
        if (QByteArray(QTest::currentDataTag()) == "yearly, not usable")
            s.t.shot("office_device_form_modify");
        s.submit();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kModifyPath);
        // A null expected value means the key must be absent. Other values are compared as
        // strings, whatever JSON type the form sent.
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            if (it.value().isNull())
                QVERIFY2(!r.json.contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(r.json.value(it.key()).toString(), it.value().toString());
        }
    }

    // Choosing the available state and then cancelling keeps it, and the change sends its code
    // "1".
    void aChangedStateIsSent()
    {
        Stage s;
        QVERIFY(s.open(row()));
        QVERIFY(s.choose(s.form->enableBtn(), "可用"));
        QVERIFY(s.choose(s.form->enableBtn(), "取消"));
        QCOMPARE(s.form->enableBtn()->text(), QStringLiteral("是否可用：可用"));
        s.submit();
        QCOMPARE(ScreenTest::awaitRequest(s.server, kModifyPath).json.value("EquipmentState").toString(),
                 QStringLiteral("1"));
    }

    // With the staff home at the bottom and a list and a detail above it, a successful change pops
    // back to the home, leaving one screen.
    void modifySuccessGoesToTheStaffHome()
    {
        Stage s(new AdminMainViewController);
        s.t.nav()->push(new SuperViewController, false); // the list
        s.t.nav()->push(new SuperViewController, false); // the detail
        QVERIFY(s.open(row()));
        s.server.setJsonReply(kModifyPath, ok("", "修改成功"));
        s.submit();
        QTRY_COMPARE(s.t.nav()->count(), 1);
        QVERIFY(qobject_cast<AdminMainViewController*>(s.t.nav()->topViewController()));
        QCOMPARE(overlay(), QStringLiteral("修改成功"));
    }

    // With a plain first screen and no staff home, success pops only the form. The stack goes from
    // 3 to 2, and the QPointer shows the form destroyed.
    void modifySuccessWithoutAStaffHomeLeavesTheForm()
    {
        Stage s;
        s.t.nav()->push(new SuperViewController, false);
        QVERIFY(s.open(row()));
        s.server.setJsonReply(kModifyPath, ok("", "修改成功"));
        s.submit();
        QTRY_COMPARE(s.t.nav()->count(), 2);
        QVERIFY(!s.form);
        // One request only: success does not resend.
        QCOMPARE(s.server.requestCount(kModifyPath), 1);
    }

    // Uses OfficeStage's bad reply shapes, plus an expired session (isSuccess -2), which sends the
    // user to the login screen.
    void repliesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("overlay");
        for (const BadShape& shape : badShapes())
            QTest::newRow(shape.tag) << shape.reply << shape.overlay;
        QTest::newRow("expired") << failed("超时", -2) << "请先登录";
    }

    // Replies to the type list, then to a submission.
    void repliesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, overlay);
        {
            Stage s;
            s.server.setJsonReply(kTypesPath, reply);
            // The form is pushed by hand, not through open(), because open() waits for two types,
            // which these replies do not give.
            s.form = new AddDeviceViewController;
            s.t.push(s.form);
            QVERIFY(s.server.waitForRequestsTo(kTypesPath, 1));
            // Waits until no request is running, so the overlay read next belongs to this reply.
            QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
            QTRY_COMPARE(OfficeStage::overlay(), overlay);
            // An expired session leaves the login screen on top, and there is nothing left to
            // check.
            if (intOf(reply.value("isSuccess")) == -2) {
                QVERIFY(qobject_cast<LoginViewController*>(s.t.nav()->topViewController()));
                return;
            }
            // Types load only when isSuccess is 1 and Data is an array. Otherwise the form keeps
            // none.
            const bool listed = intOf(reply.value("isSuccess")) == 1 && reply.value("Data").isArray();
            QCOMPARE(s.form->typeArray().size(), listed ? reply.value("Data").toArray().size() : 0);
            ProgressHud::dismiss();
            QStringList shown;
            QVERIFY(s.choose(s.form->deviceTypeBtn(), "取消", &shown));
            // The sheet shows one entry per loaded type, plus cancel.
            QCOMPARE(shown.size(), int(s.form->typeArray().size()) + 1);
        }
        // Clears the HUD, so the second half's overlay comes only from the modify reply.
        ProgressHud::dismiss();

        // The same shape answering a modification: anything but success keeps the form.
        Stage m;
        QVERIFY(m.open(row()));
        m.server.setJsonReply(kModifyPath, reply);
        m.submit();
        QVERIFY(m.server.waitForRequestsTo(kModifyPath, 1));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        // The form stays on top exactly when isSuccess is not 1.
        QCOMPARE(m.form && m.t.nav()->topViewController() == m.form, intOf(reply.value("isSuccess")) != 1);
    }
};

QTEST_MAIN(TestDeviceForm)
#include "tst_deviceform.moc"
