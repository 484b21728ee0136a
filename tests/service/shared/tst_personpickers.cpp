/*
 * Tests the two staff pickers against a local fixture server. The single-choice list fetches staff
 * and hands back the tapped person. The multiple-choice picker fetches repair groups, can open a
 * worker level for one group, and hands back one merged worker list. Stage holds the server, the
 * screen and a blank opener under the picker, and records every value the picker's callback hands
 * back. Each test signs in as staff from a fresh settings directory. It then checks the request
 * sent, the rows, the checkmarks and the overlay text, and that a finished pick pops back to the
 * opener.
 */
#include "service/shared/PersonCell.h"
#include "service/shared/PersonSelectViewController.h"
#include "service/shared/PersonsListViewController.h"
#include "tests/office/OfficeStage.h"

#include <QtTest>

using namespace SignIn;
using namespace OfficeStage;

namespace {
// Endpoint of the single-choice staff list.
const QString kStaffPath = QStringLiteral("services/GetEquipmentStaff.ashx");
// Endpoint of the repair groups, each with its workers nested in ListRepairMan.
const QString kGroupsPath = QStringLiteral("services/GetServicesRepairMan.ashx");

// A worker row in the shape the group reply nests.
QJsonObject worker(int id, const QString& name)
{
    return QJsonObject{{"RepairManID", id}, {"RepairManName", name}, {"RepairManImg", ""}};
}

// workers is a QJsonValue so that a test can put a non-array in a group.
QJsonObject group(const QString& name, const QJsonValue& workers)
{
    return QJsonObject{{"RepairGroupName", name}, {"ListRepairMan", workers}};
}

// The names of a handed-back worker list, in order; a non-array value gives an empty list.
QStringList names(const QJsonValue& rows)
{
    QStringList list;
    for (const QJsonValue& row : rows.toArray())
        list << row.toObject().value("RepairManName").toString();
    return list;
}

// A blank opener with the picker above it; every choice handed back is kept.
struct Stage
{
    // The opener is pushed first, so a finished pick has a screen to return to; the QPointer lets
    // a test check it.
    Stage()
    {
        t.useServer(server);
        opener = new SuperViewController;
        t.push(opener);
    }
    template <class Picker> Picker* open()
    {
        auto* picker = new Picker;
        // Every value is appended, so a test can also count how often the callback ran.
        picker->setSelectBack([this](const QJsonValue& choice) { choices << choice; });
        t.push(picker);
        return picker;
    }
    // Null when the top screen is not a PersonSelectViewController.
    PersonSelectViewController* top() const
    {
        return qobject_cast<PersonSelectViewController*>(t.nav()->topViewController());
    }
    PersonCell* cell(PersonsListViewController* picker, int row) const
    {
        // Scrolling and laying out first makes a cell exist for rows far down, such as 35 of 40.
        picker->tableView()->scrollToRowAtIndexPath({0, row});
        picker->tableView()->layoutIfNeeded();
        return static_cast<PersonCell*>(picker->tableView()->cellForRowAtIndexPath({0, row}));
    }
    void check(PersonsListViewController* picker, int row) const
    {
        QTest::mouseClick(cell(picker, row)->checkButton(), Qt::LeftButton);
    }
    void finish(PersonSelectViewController* picker) const
    {
        // The done button is the right bar button; the cast is null if it is another widget.
        QTest::mouseClick(qobject_cast<QPushButton*>(picker->navigationItem()->rightBarButton()), Qt::LeftButton);
    }
    // Declared before t, so the server is built before the screen and destroyed after it.
    FixtureServer server;
    ScreenTest t;
    QPointer<SuperViewController> opener;
    QList<QJsonValue> choices;
};

// Worker 2 appears in both of the first two groups, to test merging; the third group is empty, and
// the fourth's list is a string rather than an array.
const QJsonArray kGroups{group("水电组", QJsonArray{worker(2, "钱师傅"), worker(5, "孙师傅")}),
                         group("土建组", QJsonArray{worker(6, "李师傅"), worker(2, "钱师傅")}),
                         group("绿化组", QJsonArray{}), group("无名单", "x")};
} // namespace

// The single-choice maintenance staff picker and the group-by-group worker picker.
class TestPersonPickers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go to the temporary directory, so runs do not share stored sign-in state.
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-personpickers"), m_dir.filePath("settings")));
    }

    void init()
    {
        // Resets that same directory before each sign-in.
        freshStart(m_dir);
        signInStaff();
    }

    void cleanup() { QVERIFY(finish()); }

    void aTapHandsThePersonBack()
    {
        Stage s;
        // The reply hangs so the loading HUD can be checked before release; one UserID is a string
        // and the other a number.
        s.server.setReply(kStaffPath, FixtureReply::json(ok(QJsonArray{
                                                            QJsonObject{{"UserID", "13900000002"},
                                                                        {"UserName", "钱师傅"},
                                                                        {"UserPic", "upload/a.png"}},
                                                            QJsonObject{{"UserID", 5}, {"UserName", "孙师傅"}}}))
                                          .hanging());
        auto* picker = s.open<PersonsListViewController>();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kStaffPath);
        // The request carries the signed-in staff id as a string.
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13900000001"));
        QCOMPARE(picker->title(), QStringLiteral("选择人员"));
        QCOMPARE(ProgressHud::text(), QStringLiteral("请稍候..."));
        s.server.releaseHung();
        QTRY_COMPARE(picker->personArray().size(), 2);
        QVERIFY(!ProgressHud::isVisible());
        // The name is padded with leading spaces inside the label text itself.
        QCOMPARE(s.cell(picker, 1)->textLabel()->text(), QStringLiteral("            孙师傅"));
        QCOMPARE(picker->tableView()->rowHeight(), 60.0);
        s.t.shot("service_person_list");
        // A single tap both hands back the row's object and pops to the opener.
        picker->tableView()->selectRowAtIndexPath({0, 1});
        QCOMPARE(s.choices.size(), 1);
        // The numeric UserID comes back as the int 5.
        QCOMPARE(s.choices.first().toObject().value("UserID").toInt(), 5);
        QTRY_COMPARE(s.t.nav()->topViewController(), s.opener.data());
    }

    void repliesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<QString>("overlay");
        for (const BadShape& shape : badShapes()) {
            // Of the bad shapes, only the wrong-type rows shape still yields rows, 3 of them; the
            // others give 0. The tip shows only when the reply succeeded, with no overlay, and
            // held no rows.
            const bool wrongRows = QByteArray(shape.tag) == "rows of the wrong type";
            const bool success = shape.overlay.isEmpty();
            QTest::newRow(shape.tag) << shape.reply << (wrongRows ? 3 : 0) << (success && !wrongRows)
                                     << shape.overlay;
        }
        // An empty success shows the tip and no overlay; a failure shows its message and no tip.
        QTest::newRow("nobody") << ok(QJsonArray{}) << 0 << true << "";
        QTest::newRow("failure") << failed("查询失败") << 0 << false << "查询失败";
    }

    void repliesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, rows);
        QFETCH(bool, tip);
        QFETCH(QString, overlay);
        // Each shape runs through both pickers, each with its own endpoint and a fresh Stage.
        for (bool multiple : {false, true}) {
            Stage s;
            s.server.setJsonReply(multiple ? kGroupsPath : kStaffPath, reply);
            PersonsListViewController* picker = multiple ? s.open<PersonSelectViewController>()
                                                         : s.open<PersonsListViewController>();
            QVERIFY(s.server.waitForRequestsTo(multiple ? kGroupsPath : kStaffPath, 1));
            // Every request must finish before the overlay and rows are read.
            QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
            QTRY_COMPARE(OfficeStage::overlay(), overlay);
            QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), rows);
            QCOMPARE(tipShown(picker), tip);
            if (tip)
                QCOMPARE(picker->tipLabel()->text(), QStringLiteral("暂无人员"));
            // Dismissed so the first pass's HUD does not carry into the second.
            ProgressHud::dismiss();
        }
    }

    void rowsSetBeforehandAreShownWithoutARequest()
    {
        Stage s;
        auto* picker = new PersonsListViewController;
        // An empty array given beforehand still counts as given: it sends no request and shows no
        // tip.
        picker->setPersonArray({});
        s.t.push(picker);
        auto* select = new PersonSelectViewController;
        select->setPersonType(PersonSelectViewController::workerLevel);
        select->setPersonArray(QJsonArray{worker(1, "甲")});
        s.t.push(select);
        // One event pass lets any request the screens would start get under way before counting.
        QCoreApplication::processEvents();
        QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(s.server.requestCount(), 0);
        QCOMPARE(select->tableView()->numberOfRowsInSection(0), 1);
        QVERIFY(!tipShown(picker));
    }

    void groupsCheckedInOrderGiveTheirWorkers()
    {
        Stage s;
        s.server.setJsonReply(kGroupsPath, ok(kGroups));
        auto* groups = s.open<PersonSelectViewController>();
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kGroupsPath);
        // OrganizationID goes out as the string "1".
        QCOMPARE(r.json.value("OrganizationID").toString(), QStringLiteral("1"));
        QTRY_COMPARE(groups->personArray().size(), 4);
        QCOMPARE(groups->personType(), PersonSelectViewController::groupLevel);
        QCOMPARE(s.cell(groups, 0)->textLabel()->text(), QStringLiteral("水电组"));
        // Group rows hide the photo view.
        QVERIFY(s.cell(groups, 0)->photoView()->isHidden());
        auto* done = qobject_cast<QPushButton*>(groups->navigationItem()->rightBarButton());
        QVERIFY(done);
        QCOMPARE(done->text(), QStringLiteral("完成"));

        // Done with nothing checked shows the overlay and hands back nothing.
        s.finish(groups);
        QCOMPARE(OfficeStage::overlay(), QStringLiteral("请先选择人员"));
        QVERIFY(s.choices.isEmpty());

        // Unchecking takes a group out; checking it again puts it at the end.
        s.check(groups, 0);
        s.check(groups, 1);
        s.check(groups, 0);
        s.check(groups, 0);
        // After check 0, check 1, uncheck 0, check 0 the order is group 1 then group 0, so group
        // 1's workers come first.
        QVERIFY(s.cell(groups, 0)->checkButton()->isChecked());
        s.t.shot("service_person_select_groups");
        s.finish(groups);
        QCOMPARE(s.choices.size(), 1);
        // 钱师傅 is in both groups: he comes once, where the first checked group lists him.
        QCOMPARE(names(s.choices.first()), (QStringList{"李师傅", "钱师傅", "孙师傅"}));
        QTRY_COMPARE(s.t.nav()->topViewController(), s.opener.data());
    }

    void theWorkerLevelHandsBackItsOwnChecks()
    {
        Stage s;
        s.server.setJsonReply(kGroupsPath, ok(kGroups));
        auto* groups = s.open<PersonSelectViewController>();
        QTRY_COMPARE(groups->personArray().size(), 4);
        s.check(groups, 1); // a group checked above is not added below
        // Selecting a group row opens its worker level instead of checking it.
        groups->tableView()->selectRowAtIndexPath({0, 0});
        PersonSelectViewController* workers = s.top();
        QVERIFY(workers && workers != groups);
        QCOMPARE(workers->personType(), PersonSelectViewController::workerLevel);
        QCOMPARE(workers->tableView()->numberOfRowsInSection(0), 2);
        QCOMPARE(s.cell(workers, 0)->textLabel()->text(), QStringLiteral("            钱师傅"));
        // Worker checks start empty even though a group is checked above.
        QVERIFY(!s.cell(workers, 0)->checkButton()->isChecked());

        // Checks below are forgotten on the way back up.
        s.check(workers, 1);
        // Going back and reopening group 0 builds a new worker level with no checks, while the
        // group check stays.
        s.t.nav()->pop(false);
        groups->tableView()->selectRowAtIndexPath({0, 0});
        workers = s.top();
        QVERIFY(!s.cell(workers, 1)->checkButton()->isChecked());
        QCOMPARE(groups->selectArray().size(), 1);
        s.check(workers, 1);
        s.t.shot("service_person_select_workers");
        s.finish(workers);
        QCOMPARE(s.choices.size(), 1);
        // Only worker row 1 comes back; the group checked above is left out.
        QCOMPARE(names(s.choices.first()), QStringList{"孙师傅"});
        QTRY_COMPARE(s.t.nav()->topViewController(), s.opener.data());
        // The worker level uses the lists from the group reply, so no second request is sent.
        QCOMPARE(s.server.requestCount(kGroupsPath), 1);
    }

    void emptyAndBrokenGroupsOpenAnEmptyLevel_data()
    {
        QTest::addColumn<int>("row");
        // Row 2 is the group with an empty array; row 3 is the group whose list is a string.
        QTest::newRow("empty list") << 2;
        QTest::newRow("not a list") << 3;
    }

    void emptyAndBrokenGroupsOpenAnEmptyLevel()
    {
        QFETCH(int, row);
        Stage s;
        s.server.setJsonReply(kGroupsPath, ok(kGroups));
        auto* groups = s.open<PersonSelectViewController>();
        QTRY_COMPARE(groups->personArray().size(), 4);
        groups->tableView()->selectRowAtIndexPath({0, row});
        PersonSelectViewController* workers = s.top();
        QVERIFY(workers && workers != groups);
        QCOMPARE(workers->tableView()->numberOfRowsInSection(0), 0);
        // The worker level shows no tip even with no rows.
        QVERIFY(!tipShown(workers));
        s.finish(workers);
        QCOMPARE(OfficeStage::overlay(), QStringLiteral("请先选择人员"));
        // Done with nothing checked leaves the worker level on top.
        QCOMPARE(s.top(), workers);
    }

    void checksFollowTheirRowsWhenScrolled()
    {
        Stage s;
        QJsonArray many;
        for (int i = 0; i < 40; ++i)
            many.append(worker(i, QStringLiteral("师傅%1").arg(i)));
        auto* workers = new PersonSelectViewController;
        // Rows are given beforehand at worker level; no server reply is set up.
        workers->setPersonType(PersonSelectViewController::workerLevel);
        workers->setPersonArray(many);
        workers->setSelectBack([&s](const QJsonValue& choice) { s.choices << choice; });
        s.t.push(workers);
        // Checked out of row order, on rows that need scrolling to reach.
        s.check(workers, 1);
        s.check(workers, 35);
        s.check(workers, 20);
        for (int row : {0, 1, 20, 35, 39})
            QCOMPARE(s.cell(workers, row)->checkButton()->isChecked(), row == 1 || row == 20 || row == 35);
        s.finish(workers);
        // Handed back in the order checked, 1, 35, 20, not in row order.
        QCOMPARE(names(s.choices.first()), (QStringList{"师傅1", "师傅35", "师傅20"}));
    }
};

QTEST_MAIN(TestPersonPickers)
#include "tst_personpickers.moc"
