/*
 * Tests the office dispatch form against a FixtureServer that serves fixed repair types and worker
 * groups. It covers the two choice sheets, the worker picker reached by mouse and by keyboard, the
 * order in which missing choices are reported, and the dispatch request that is sent. It also
 * checks where the navigation stack lands after a dispatch succeeds or fails. Each slot gets a
 * fresh staff sign-in, a fresh server and a fresh ScreenTest from init, and cleanup tears them
 * down in reverse. The open, choose and chooseWorkers helpers push the form and drive its sheets
 * and picker, so each slot only varies the choices and the server replies.
 */
#include "app/home/WYServiceCenterViewController.h"
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "service/office/GetOrderViewController.h"
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "tests/office/OfficeStage.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/TabWalk.h"
#include "tests/support/WindowKeys.h"

#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
// Endpoints for the repair types, the worker groups and the dispatch itself; each slot sets or
// inspects replies by these paths.
const QString typesPath = QStringLiteral("services/GetServiceRepairType.ashx");
const QString groupsPath = QStringLiteral("services/GetServicesRepairMan.ashx");
const QString dispatchPath = QStringLiteral("services/BillingRepairService.ashx");

// One worker entry as the groups reply lists it, with an empty image.
QJsonObject worker(int id, const QString& name)
{
    return QJsonObject{{"RepairManID", id}, {"RepairManName", name}, {"RepairManImg", ""}};
}

// Two repair types; choosing the second one, "门窗维修", must give repairTypeId 8 and RepairType "8"
// in the request.
const QJsonArray kTypes{QJsonObject{{"RepairTypeID", 3}, {"RepairTypeName", "水电维修"}},
                        QJsonObject{{"RepairTypeID", 8}, {"RepairTypeName", "门窗维修"}}};
// Worker 15 is in both groups, so checking both groups shows whether the sent ids are
// de-duplicated.
const QJsonArray kGroups{
    QJsonObject{{"RepairGroupName", "水电组"},
                {"ListRepairMan", QJsonArray{worker(12, "钱师傅"), worker(15, "孙师傅")}}},
    QJsonObject{{"RepairGroupName", "土建组"},
                {"ListRepairMan", QJsonArray{worker(15, "孙师傅"), worker(21, "李师傅")}}}};
} // namespace

// The dispatch form: the two choice sheets, the workers through the picker, the checks before sending, the
// dispatch and where the stack lands after it.
class TestDispatchForm : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Reset in cleanup before the server is deleted, because ScreenTest is pointed at that server
    // in init.
    std::unique_ptr<ScreenTest> m_t;

    // The form on a blank screen, or on the staff service centre with a blank screen (the list) between.
    GetOrderViewController* open(const QJsonObject& order = requestRow(41, 1), bool overCentre = false)
    {
        // Builds a stack of centre, blank screen and form, so that the success test can check that
        // dispatch pops back past the blank screen.
        if (overCentre) {
            m_t->push(new WYServiceCenterViewController);
            m_t->push(new SuperViewController);
        }
        auto* form = new GetOrderViewController;
        form->setOrderInfo(order);
        m_t->push(form);
        return form;
    }

    bool choose(QPushButton* button, const QString& title)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // False when no alert appears or it has no button with that title; callers wrap it in
        // QVERIFY.
        return m_t->pressAlertButton(title);
    }

    // Opens the picker from the form and checks the groups (rows of the group level) or, with `inGroup`,
    // the workers of that group; "完成" then hands them back.
    void chooseWorkers(GetOrderViewController* form, const QList<int>& rows, int inGroup = -1)
    {
        QTest::mouseClick(form->workerBtn(), Qt::LeftButton);
        auto* picker = qobject_cast<PersonSelectViewController*>(m_t->nav()->topViewController());
        QVERIFY(picker);
        // Waits until the picker lists all fixture groups, so the rows below exist.
        QTRY_COMPARE(picker->personArray().size(), kGroups.size());
        if (inGroup >= 0) {
            // Selecting a group row pushes a second picker with that group's workers; the rows
            // then refer to that picker.
            picker->tableView()->selectRowAtIndexPath({0, inGroup});
            picker = qobject_cast<PersonSelectViewController*>(m_t->nav()->topViewController());
        }
        for (int row : rows) {
            // Scrolls to the row and lays the table out so that the cell exists before
            // cellForRowAtIndexPath is asked for it.
            picker->tableView()->scrollToRowAtIndexPath({0, row});
            picker->tableView()->layoutIfNeeded();
            auto* cell = static_cast<PersonCell*>(picker->tableView()->cellForRowAtIndexPath({0, row}));
            QTest::mouseClick(cell->checkButton(), Qt::LeftButton);
        }
        // The right bar button is "完成", which hands the checked people back and pops to the form.
        QTest::mouseClick(qobject_cast<QPushButton*>(picker->navigationItem()->rightBarButton()),
                          Qt::LeftButton);
        QTRY_COMPARE(m_t->nav()->topViewController(), form);
    }

    QWindow* activeWindow() const
    {
        m_t->window()->activateWindow();
        // Null when the window never becomes active; the keyboard tests send their keys to this
        // window.
        return QTest::qWaitForWindowActive(m_t->window()) ? m_t->window()->windowHandle() : nullptr;
    }

    // Presses Tab until `control` has the focus; false when it never does.
    bool tabTo(QWidget* control) const
    {
        // The cap of 30 presses ends the loop when the control is never reached in the tab chain.
        for (int i = 0; i < 30 && !control->hasFocus(); ++i)
            WindowKeys::click(m_t->window()->windowHandle(), Qt::Key_Tab);
        return control->hasFocus();
    }

    void fillAll(GetOrderViewController* form)
    {
        // Fills every choice with fixed values: repair type 8, the second service type and group
        // row 0, whose workers are 12 and 15.
        QVERIFY(choose(form->repairTypeBtn(), "门窗维修"));
        QVERIFY(choose(form->serviceTypeBtn(), "无偿维修"));
        chooseWorkers(form, {0});
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        signInStaff();
        m_server = new FixtureServer;
        // Default replies for types and groups; single slots override them or add a dispatch
        // reply.
        m_server->setJsonReply(typesPath, ok(kTypes));
        m_server->setJsonReply(groupsPath, ok(kGroups));
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        // The screens go first, then the sign-out is checked, and the server is deleted last.
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void checksInTheirOrder_data()
    {
        QTest::addColumn<bool>("repairType");
        QTest::addColumn<bool>("serviceType");
        QTest::addColumn<bool>("workers");
        QTest::addColumn<QString>("message");
        // The first missing choice decides the message: repair type before service type before
        // workers, as the second row shows with only the repair type missing.
        QTest::newRow("nothing chosen") << false << false << false << "请选择维修类型";
        QTest::newRow("all but the repair type") << false << true << true << "请选择维修类型";
        QTest::newRow("repair type only") << true << false << false << "请选择服务类型";
        QTest::newRow("no workers") << true << true << false << "请选择维修人员";
    }

    void checksInTheirOrder()
    {
        QFETCH(bool, repairType);
        QFETCH(bool, serviceType);
        QFETCH(bool, workers);
        QFETCH(QString, message);
        GetOrderViewController* form = open();
        const FixtureRequest types = ScreenTest::awaitRequest(*m_server, typesPath);
        // The types request carries the staff account as UserID and UserType "2".
        QCOMPARE(types.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(types.json.value("UserType").toString(), QString("2"));
        QCOMPARE(form->title(), QString("接单"));
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        if (repairType)
            QVERIFY(choose(form->repairTypeBtn(), "水电维修"));
        if (serviceType)
            QVERIFY(choose(form->serviceTypeBtn(), "有偿维修"));
        if (workers)
            chooseWorkers(form, {0});
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        // A failed check must stop before any dispatch request reaches the server.
        QCOMPARE(m_server->requestCount(dispatchPath), 0);
    }

    void cancelKeepsTheChoices()
    {
        GetOrderViewController* form = open();
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        QTest::mouseClick(form->repairTypeBtn(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QString("维修类型"));
        QCOMPARE(sheet->buttonTitles(), QStringList({"水电维修", "门窗维修", "取消"}));
        QVERIFY(m_t->pressAlertButton("门窗维修"));
        QTest::mouseClick(form->serviceTypeBtn(), Qt::LeftButton);
        sheet = m_t->waitForAlert();
        QCOMPARE(sheet->title(), QString("服务类型"));
        QCOMPARE(sheet->buttonTitles(), QStringList({"有偿维修", "无偿维修", "取消"}));
        QVERIFY(m_t->pressAlertButton("无偿维修"));

        // Cancelling a sheet must leave the earlier choice in place, both the id and the button
        // text.
        QVERIFY(choose(form->repairTypeBtn(), "取消"));
        QVERIFY(choose(form->serviceTypeBtn(), "取消"));
        QCOMPARE(form->repairTypeId(), 8);
        // The second service choice, "无偿维修", is expected as id 2.
        QCOMPARE(form->serviceTypeId(), 2);
        QCOMPARE(form->repairTypeBtn()->text(), QString("维修类型：门窗维修"));
        QCOMPARE(form->serviceTypeBtn()->text(), QString("服务类型：无偿维修"));
    }

    // From the keyboard: Tab to 指派人员, Space opens 选择人员; whether it closes with "完成" or with Escape,
    // the focus is back on the button that opened it, so Return does not leave the form (it opens the
    // picker again) and the workers chosen stay.
    void closingThePickerGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("done");
        QTest::newRow("完成") << true;
        QTest::newRow("Escape") << false;
    }
    void closingThePickerGivesTheFocusBack()
    {
        QFETCH(bool, done);
        GetOrderViewController* form = open();
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        QWindow* window = activeWindow();
        QVERIFY(tabTo(form->workerBtn()));
        WindowKeys::click(window, Qt::Key_Space);
        auto* picker = qobject_cast<PersonSelectViewController*>(m_t->nav()->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->personArray().size(), kGroups.size());
        if (done) {
            picker->tableView()->layoutIfNeeded();
            // Row 1 of the group level is checked, so the form comes back with workers chosen.
            auto* cell = static_cast<PersonCell*>(picker->tableView()->cellForRowAtIndexPath({0, 1}));
            QVERIFY(cell);
            QTest::mouseClick(cell->checkButton(), Qt::LeftButton);
            QTest::mouseClick(qobject_cast<QPushButton*>(picker->navigationItem()->rightBarButton()),
                              Qt::LeftButton);
        } else
            WindowKeys::click(window, Qt::Key_Escape);
        QTRY_COMPARE(m_t->nav()->topViewController(), form);
        QCOMPARE(QApplication::focusWidget(), form->workerBtn());
        const QString chosen = form->workerBtn()->text();
        // Escape closes the picker without handing anything back, so the list stays empty then.
        QCOMPARE(form->manArray().isEmpty(), !done);
        WindowKeys::click(window, Qt::Key_Return);
        // Return on the focused worker button reopens the picker over the form instead of leaving
        // the form.
        QVERIFY(m_t->nav()->contains(form));
        QVERIFY(qobject_cast<PersonSelectViewController*>(m_t->nav()->topViewController()));
        // Pops back without animation so the button text can be compared right away.
        m_t->nav()->popTo(form, false);
        QCOMPARE(form->workerBtn()->text(), chosen);
    }

    // A choice sheet opened with Space shows the ring on its first choice, drawn whole; Escape closes it and
    // the focus is back on its button.
    void aSheetOpenedWithSpaceRingsItsFirstChoice()
    {
        GetOrderViewController* form = open();
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        QWindow* window = activeWindow();
        QVERIFY(tabTo(form->repairTypeBtn()));
        WindowKeys::click(window, Qt::Key_Space);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QPushButton* first = sheet->buttonAtIndex(0);
        QCOMPARE(QApplication::focusWidget(), first);
        // An empty string means the focus ring on the first choice is drawn whole; otherwise the
        // string names the fault and is shown.
        const QString ring = TabWalk::ringFault(m_t->window(), first);
        QVERIFY2(ring.isEmpty(), qPrintable(ring));
        WindowKeys::click(window, Qt::Key_Escape);
        QTRY_VERIFY(!Alert::current());
        QCOMPARE(QApplication::focusWidget(), form->repairTypeBtn());
        // -1 means no repair type has been chosen yet; Escape must not pick one.
        QCOMPARE(form->repairTypeId(), -1);
    }

    void sendsTheChosenWorkers_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("inGroup");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("ids");
        // Names are joined with commas and ids with '#', in the order they were checked.
        QTest::newRow("a group of two") << QList<int>{0} << -1 << "钱师傅,孙师傅"
                                        << "12#15";
        // Group 1 checked before group 0 gives 15, 21, then 12; worker 15, in both groups, is sent
        // once.
        QTest::newRow("two groups sharing a worker") << QList<int>{1, 0} << -1 << "孙师傅,李师傅,钱师傅"
                                                     << "15#21#12";
        // inGroup 0 opens the first group's workers (12 and 15); row 1 checks only 15.
        QTest::newRow("one worker") << QList<int>{1} << 0 << "孙师傅"
                                    << "15";
    }

    void sendsTheChosenWorkers()
    {
        QFETCH(QList<int>, rows);
        QFETCH(int, inGroup);
        QFETCH(QString, names);
        QFETCH(QString, ids);
        // The reply is held back so that the blocking busy state can be observed while the request
        // is pending.
        m_server->setReply(dispatchPath, FixtureReply::json(ok(QJsonArray(), "派单成功")).hanging());
        GetOrderViewController* form = open();
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        QVERIFY(choose(form->repairTypeBtn(), "门窗维修"));
        QVERIFY(choose(form->serviceTypeBtn(), "无偿维修"));
        // A second choice replaces the first whole.
        chooseWorkers(form, {1});
        chooseWorkers(form, rows, inGroup);
        QCOMPARE(form->workerBtn()->text(), "指派人员：" + names);
        m_t->shot("service_dispatch_form_filled");

        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, dispatchPath);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), QString("请稍候..."));
        QCOMPARE(sent.json.value("ServiceID").toString(), QString("41"));
        QCOMPARE(sent.json.value("RepairType").toString(), QString("8"));
        QCOMPARE(sent.json.value("ServiceType").toString(), QString("2"));
        QCOMPARE(sent.json.value("WorkerIDs").toString(), ids);
        QCOMPARE(sent.json.value("UserID").toString(), QString("13900000001"));
        // Letting the held reply go must turn the busy state into success.
        m_server->releaseHung();
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Success);
    }

    void successLandsOnTheServiceCentre_data()
    {
        QTest::addColumn<bool>("overCentre");
        QTest::newRow("centre on the stack") << true;
        QTest::newRow("no centre") << false;
    }

    void successLandsOnTheServiceCentre()
    {
        QFETCH(bool, overCentre);
        m_server->setJsonReply(dispatchPath, ok(QJsonArray(), "派单成功"));
        GetOrderViewController* form = open(requestRow(41, 1), overCentre);
        // Tracks whether the form object still exists after it is popped.
        QPointer<GetOrderViewController> guard(form);
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        fillAll(form);
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("派单成功"));
        if (overCentre) {
            QTRY_VERIFY(qobject_cast<WYServiceCenterViewController*>(m_t->nav()->topViewController()));
            // With the centre on the stack, both the blank screen and the form are popped, leaving
            // two entries and the centre on top.
            QCOMPARE(m_t->nav()->count(), 2);
        } else {
            // Without a centre on the stack the form stays on top after success.
            QCOMPARE(m_t->nav()->topViewController(), form);
        }
    }

    void failedDispatchKeepsTheForm()
    {
        // A one-off refusal is queued, so the later setJsonReply can give a different answer to
        // the retry.
        m_server->enqueueReply(dispatchPath, FixtureReply::json(refused("该报修单已派单")));
        GetOrderViewController* form = open();
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        fillAll(form);
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("该报修单已派单"));
        QCOMPARE(m_t->nav()->topViewController(), form);
        // The workers chosen by fillAll are kept on screen after a refusal.
        QCOMPARE(form->workerBtn()->text(), QString("指派人员：钱师傅,孙师傅"));
        m_server->setJsonReply(dispatchPath, ok(QJsonArray(), "派单成功"));
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        // Waits for the second dispatch request and checks that it still sends 12#15.
        QCOMPARE(ScreenTest::awaitRequest(*m_server, dispatchPath, 2).json.value("WorkerIDs").toString(),
                 QString("12#15"));
    }

    void repairTypesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("refused") << refused("类型加载失败") << QStringList{"取消"} << "类型加载失败";
        // Every bad reply shape from OfficeStage leaves only "取消" in the sheet, except rows of the
        // wrong type, which give three blank choices before it.
        for (const OfficeStage::BadShape& shape : OfficeStage::badShapes()) {
            const bool wrongRows = QByteArray(shape.tag) == "rows of the wrong type";
            QTest::newRow(shape.tag) << shape.reply
                                     << (wrongRows ? QStringList{"", "", "", "取消"} : QStringList{"取消"})
                                     << shape.overlay;
        }
    }

    void repairTypesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, buttons);
        QFETCH(QString, overlay);
        m_server->setJsonReply(typesPath, reply);
        GetOrderViewController* form = open();
        QVERIFY(m_server->waitForRequestsTo(typesPath));
        // Waits until no request is running, so the overlay has settled before it is read.
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QTRY_COMPARE(OfficeStage::overlay(), overlay);
        QTest::mouseClick(form->repairTypeBtn(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->buttonTitles(), buttons);
        QVERIFY(m_t->pressAlertButton("取消"));
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        // Whatever the reply shape, no usable type is chosen, so submit still reports the missing
        // repair type.
        QCOMPARE(ProgressHud::text(), QString("请选择维修类型"));
    }

    void aRequestWithoutNumberIsNotSent_data()
    {
        QTest::addColumn<QJsonValue>("serviceId");
        // ServiceID that is missing, zero, negative or not a number must all be refused before any
        // request is sent.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("zero") << QJsonValue(0);
        QTest::newRow("negative") << QJsonValue(-4);
        QTest::newRow("not a number") << QJsonValue("abc");
    }

    void aRequestWithoutNumberIsNotSent()
    {
        QFETCH(QJsonValue, serviceId);
        QJsonObject order = requestRow(41, 1);
        // An undefined value cannot be stored in a QJsonObject, so the key is removed instead.
        if (serviceId.isUndefined())
            order.remove("ServiceID");
        else
            order["ServiceID"] = serviceId;
        GetOrderViewController* form = open(order);
        QTRY_COMPARE(form->repairTypeArray().size(), 2);
        fillAll(form);
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("报修单号有误，无法派单"));
        QCOMPARE(m_server->requestCount(dispatchPath), 0);
    }
};

// Runs the test class; the generated moc file is included because the Q_OBJECT class is defined in
// this source file.
QTEST_MAIN(TestDispatchForm)
#include "tst_dispatchform.moc"
