/*
 * Tests the co-owner list and the add or rename form against a fixture server, whose replies each
 * test sets per path. Every test first signs in to house 1200 in village 7. The Stage helper
 * pushes a base screen and then the list or the form, and keeps guarded pointers to them, so a
 * test can see when a screen has been popped and deleted. The tests check the JSON fields each
 * screen sends, the rows, tips and overlay messages it shows, and which input checks stop a
 * request before it leaves.
 */
#include "app/resident/AddHouseOwnerViewController.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "platform/Alert.h"
#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"
#include "tests/app/resident/ResidentFixture.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

namespace {
// These are the paths of the four endpoints the screens call; each test sets replies or queues
// them on these paths.
const QString kListPath = pathOf(59);
const QString kRenamePath = pathOf(60);
const QString kAddPath = pathOf(61);
const QString kDeletePath = pathOf(62);

// Builds one row in the reply's field names. OwnerPic is added only when pic is non-null, so the
// default leaves the key out, while an empty but non-null string would still add it.
QJsonObject owner(const QString& id, const QString& name, const QString& phone,
                  const QString& pic = QString())
{
    QJsonObject row{{"OwnerID", id}, {"OwnerName", name}, {"OwnerCellPhone", phone}};
    if (!pic.isNull())
        row.insert("OwnerPic", pic);
    return row;
}

// The starting list has a first row with a picture and a second without one.
const QJsonArray kOwners{owner("31", "李娜", "13800000011", "images/none.png"),
                         owner("32", "王小明", "13800000012")};

// Gives each row's trimmed label text in order. A row without a cell gives "?", so a missing cell
// shows up as a failed comparison.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        texts << (cell ? cell->textLabel()->text().trimmed() : QStringLiteral("?"));
    }
    return texts;
}

struct Stage
{
    // The base screen goes in first, so the list or form pushed later sits above it and can be
    // popped.
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }
    void openList()
    {
        list = new HouseOwnerListViewController;
        t.push(list);
    }
    // With a row the form is put in rename mode through setInfoDic; without one it is the add
    // form.
    AddHouseOwnerViewController* openForm(const std::optional<QJsonObject>& row)
    {
        form = new AddHouseOwnerViewController;
        if (row)
            form->setInfoDic(*row);
        t.push(form);
        return form;
    }
    FixtureServer server;
    ScreenTest t;
    // These pointers become null once their screen is deleted, which is how the tests see a screen
    // close.
    QPointer<HouseOwnerListViewController> list;
    QPointer<AddHouseOwnerViewController> form;
};
} // namespace

// The co-owners of the current house: the list and the form against a real server.
class TestHouseOwners : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(freshStart());
        // Requests are later checked against HouseID 1200 and VillageID 7.
        signIn(1200, 7);
    }
    void cleanup() { QVERIFY(finish()); }

    // Each data row is the reply to a second, pull-to-refresh load that follows a first load of
    // kOwners. rows is the list after that reply, tip says whether the empty-list tip shows,
    // message is the overlay text, and toLogin says whether the login screen was reached.
    void listReply_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("toLogin");
        const QStringList before{"李娜", "王小明"};
        QTest::newRow("new list") << ok(QJsonArray{owner("40", "赵四", "13800000040")}) << QStringList{"赵四"}
                                  << false << "" << false;
        QTest::newRow("no co-owners") << ok(QJsonArray()) << QStringList() << true << "" << false;
        // A Data value that is not an array is ignored, and the earlier rows stay.
        QTest::newRow("Data not a list keeps the rows") << ok("") << before << false << "" << false;
        QTest::newRow("refused") << refused("查询失败") << before << false << "查询失败" << false;
        QTest::newRow("expired") << expired() << before << false << "请先登录" << true;
    }
    void listReply()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, rows);
        QFETCH(bool, tip);
        QFETCH(QString, message);
        QFETCH(bool, toLogin);
        Stage s;
        // The first load gets kOwners from the queue after 50 ms, so the busy overlay is still up
        // when it is checked; every later load gets the data row's reply.
        s.server.enqueueReply(kListPath, FixtureReply::json(ok(kOwners)).withDelay(50));
        s.server.setJsonReply(kListPath, reply);
        s.openList();
        QCOMPARE(s.list->title(), QStringLiteral("房主列表"));
        QCOMPARE(rightButton(s.list)->text(), QStringLiteral("添加"));
        QCOMPARE(overlay(), QStringLiteral("请稍候..."));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kListPath);
        // The list request sends the house id as the string "1200".
        QCOMPARE(r.json.value("HouseID").toString(), QStringLiteral("1200"));
        QTRY_COMPARE(rowTexts(s.list->tableView()), (QStringList{"李娜", "王小明"}));
        if (QByteArray(QTest::currentDataTag()) == "new list")
            s.t.shot("app_house_owners");
        // Starts refreshing by hand and emits valueChanged the way a pull would, which sends the
        // second list request.
        s.list->refreshControl()->beginRefreshing();
        emit s.list->refreshControl()->valueChanged();
        QVERIFY(s.server.waitForRequestsTo(kListPath, 2));
        QTRY_VERIFY(!s.list->refreshControl()->isRefreshing());
        // Waits until the login state matches, then checks the rows, the tip and the overlay left
        // by the second reply.
        QTRY_COMPARE(onLogin(s.t), toLogin);
        QCOMPARE(rowTexts(s.list->tableView()), rows);
        QCOMPARE(tipShown(s.list, "暂无其它房主信息"), tip);
        QCOMPARE(overlay(), message);
    }

    void theFormsChecks_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("storedPhone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message"); // null: sent
        // Each row either expects the overlay message shown when the check fails, or a null
        // message when the request should go out.
        QTest::newRow("empty name") << false << ""
                                    << ""
                                    << "13800000099"
                                    << "请输入姓名";
        // Only an empty name is refused; a name of spaces passes and is sent unchanged.
        QTest::newRow("blank name is sent as typed") << false << ""
                                                     << "  "
                                                     << "13800000099" << QString();
        // A nine-digit phone fails the phone check.
        QTest::newRow("9-character phone") << false << ""
                                           << "赵四"
                                           << "138000000"
                                           << "请输入正确的手机号";
        QTest::newRow("add") << false << ""
                             << "赵 四"
                             << "13800000099" << QString();
        // In rename mode the stored phone is not checked, so a five-digit number still lets the
        // request go out.
        QTest::newRow("rename with a short stored phone") << true << "12345"
                                                          << "李娜娜"
                                                          << "" << QString();
        QTest::newRow("rename to an empty name") << true << "13800000011"
                                                 << ""
                                                 << ""
                                                 << "请输入姓名";
    }
    void theFormsChecks()
    {
        QFETCH(bool, rename);
        QFETCH(QString, storedPhone);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        Stage s;
        s.server.setJsonReply(kAddPath, ok(QJsonValue(), "添加成功"));
        s.server.setJsonReply(kRenamePath, ok(QJsonValue(), "修改成功"));
        // The form only gets a row in rename mode, carrying that data row's stored phone.
        const auto row = rename ? std::optional(owner("31", "李娜", storedPhone)) : std::nullopt;
        AddHouseOwnerViewController* form = s.openForm(row);
        QCOMPARE(form->title(), rename ? QStringLiteral("修改房主") : QStringLiteral("添加房主"));
        if (rename) {
            QCOMPARE(form->phoneLabel()->text(), storedPhone);
            // Rename mode shows the stored phone disabled, with a rename button and a delete
            // button on the right.
            QVERIFY(!form->phoneLabel()->isEnabled());
            QCOMPARE(form->submitBtn()->text(), QStringLiteral("修改"));
            QCOMPARE(rightButton(form)->text(), QStringLiteral("删除"));
            // The fixed number sits above the name.
            QVERIFY(form->phoneLabel()->parentWidget()->y() < form->nameLabel()->parentWidget()->y());
            QCOMPARE(form->nameLabel()->text(), QStringLiteral("李娜"));
        } else {
            // Add mode has no right button, and the phone is typed in.
            QVERIFY(!rightButton(form));
            form->phoneLabel()->setText(phone);
        }
        form->nameLabel()->setText(name);
        form->submitBtn()->click();
        const QString path = rename ? kRenamePath : kAddPath;
        // A failed check shows its message, sends nothing even after pending events have run, and
        // keeps the typed name.
        if (!message.isNull()) {
            QCOMPARE(overlay(), message);
            QCoreApplication::processEvents();
            QCOMPARE(s.server.requestCount(path), 0);
            QCOMPARE(form->nameLabel()->text(), name);
            return;
        }
        // A passed check puts up the blocking busy overlay first.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, path);
        // Rename sends OwnerName and OwnerID; add sends FamilyUserName and FamilyUserTel plus the
        // house and village ids.
        if (rename) {
            QCOMPARE(r.json.value("OwnerName").toString(), name);
            QCOMPARE(r.json.value("OwnerID").toString(), QStringLiteral("31"));
        } else {
            QCOMPARE(r.json.value("FamilyUserName").toString(), name);
            QCOMPARE(r.json.value("FamilyUserTel").toString(), phone);
            QCOMPARE(r.json.value("HouseID").toString(), QStringLiteral("1200"));
            QCOMPARE(r.json.value("VillageID").toString(), QStringLiteral("7"));
        }
        // On success the form is popped and deleted, and the server's message stays in the
        // overlay.
        QTRY_VERIFY(!s.form);
        QCOMPARE(overlay(), rename ? QStringLiteral("修改成功") : QStringLiteral("添加成功"));
    }

    void aRefusedFormKeepsWhatWasTyped()
    {
        Stage s;
        // The server refuses the add with its own message, which the form must show as it is.
        s.server.setJsonReply(kAddPath, refused("该手机号已是房主"));
        AddHouseOwnerViewController* form = s.openForm(std::nullopt);
        form->nameLabel()->setText("赵四");
        form->phoneLabel()->setText("13800000099");
        form->submitBtn()->click();
        QVERIFY(s.server.waitForRequestsTo(kAddPath));
        QTRY_COMPARE(overlay(), QStringLiteral("该手机号已是房主"));
        // A refused add stays on the form with both fields as typed.
        QCOMPARE(s.t.nav()->topViewController(), form);
        QCOMPARE(form->nameLabel()->text(), QStringLiteral("赵四"));
        QCOMPARE(form->phoneLabel()->text(), QStringLiteral("13800000099"));
        s.t.shot("app_house_owner_add");
    }

    void removal_data()
    {
        QTest::addColumn<QString>("answer"); // a button's title, or a key
        QTest::newRow("cancelled") << "取消";
        QTest::newRow("confirmed") << "删除";
        // "删除" is in the alert's cancel slot: Escape must still cancel, and the other keys choose nothing.
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Space") << "Space";
    }
    void removal()
    {
        QFETCH(QString, answer);
        Stage s;
        s.server.setJsonReply(kDeletePath, ok(QJsonValue(), "删除成功"));
        // Opens the rename form for row 32, whose right button deletes.
        AddHouseOwnerViewController* form = s.openForm(owner("32", "王小明", "13800000012"));
        s.t.shot("app_house_owner_edit");
        rightButton(form)->click();
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("确定删除?"));
        // The alert lists the delete title first and cancel second.
        QCOMPARE(alert->buttonTitles(), (QStringList{"删除", "取消"}));
        const QHash<QString, Qt::Key> keys{
            {"Escape", Qt::Key_Escape}, {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}};
        // For a key, the key goes to the focused widget, and two event passes let the alert react;
        // nothing may be sent and the form must stay on top.
        if (keys.contains(answer)) {
            QPointer<Alert> shown = alert;
            QTest::keyClick(s.t.window()->focusWidget(), keys.value(answer));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // Escape takes the alert away; Enter and Space leave it up.
            QCOMPARE(shown.isNull(), answer == "Escape");
            QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
            QCOMPARE(s.server.requestCount(kDeletePath), 0);
            QCOMPARE(s.t.nav()->topViewController(), form);
            // Deletes an alert left up by Enter or Space so it does not outlast the test; after
            // Escape the pointer is null and the delete does nothing.
            delete shown.data();
            return;
        }
        // Button rows: cancel sends nothing, and delete sends OwnerID 32 and closes the form with
        // the server's message.
        QVERIFY(s.t.pressAlertButton(answer));
        if (answer == "取消") {
            QCoreApplication::processEvents();
            QCOMPARE(s.server.requestCount(kDeletePath), 0);
            QCOMPARE(s.t.nav()->topViewController(), form);
            return;
        }
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kDeletePath);
        QCOMPARE(r.json.value("OwnerID").toString(), QStringLiteral("32"));
        QTRY_VERIFY(!s.form);
        QCOMPARE(overlay(), QStringLiteral("删除成功"));
    }

    void enterInTheLastFieldPressesTheButton_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("修改房主: the name, below the fixed number") << true;
        QTest::newRow("添加房主: the number") << false;
    }
    // Return in the form's last field presses its button, after the field's own return hid the keyboard.
    void enterInTheLastFieldPressesTheButton()
    {
        QFETCH(bool, rename);
        Stage s;
        s.server.setJsonReply(kRenamePath, ok(QJsonValue(), "修改成功"));
        s.server.setJsonReply(kAddPath, ok(QJsonValue(), "添加成功"));
        AddHouseOwnerViewController* form = s.openForm(rename ? std::optional(owner("32", "王小明", "13800000012"))
                                                              : std::nullopt);
        // Counts the button's clicked signals, so a press triggered by Return is seen even though
        // the button is never clicked directly.
        QSignalSpy pressed(form->submitBtn(), &QAbstractButton::clicked);
        if (!rename) {
            // Return in the name moves nowhere and presses nothing.
            QTest::mouseClick(form->nameLabel(), Qt::LeftButton);
            form->nameLabel()->insert(QStringLiteral("赵四"));
            QTest::keyClick(s.t.window()->focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(pressed.count(), 0);
        }
        // The last field is the name in rename mode, where the phone is fixed above it, and the
        // phone in add mode.
        QLineEdit* last = rename ? form->nameLabel() : form->phoneLabel();
        QTest::mouseClick(last, Qt::LeftButton);
        // Waits until the keyboard reports this field as the one being edited.
        QTRY_COMPARE(Keyboard::editingWidget(), last);
        last->selectAll();
        last->insert(rename ? QStringLiteral("王晓明") : QStringLiteral("13800000099"));
        // A single Return must both press the button once and end the editing.
        QTest::keyClick(s.t.window()->focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(pressed.count(), 1);
        QCOMPARE(Keyboard::editingWidget(), nullptr);
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, rename ? kRenamePath : kAddPath);
        if (rename) {
            QCOMPARE(r.json.value("OwnerName").toString(), QStringLiteral("王晓明"));
            QCOMPARE(r.json.value("OwnerID").toString(), QStringLiteral("32"));
        } else {
            QCOMPARE(r.json.value("FamilyUserName").toString(), QStringLiteral("赵四"));
            QCOMPARE(r.json.value("FamilyUserTel").toString(), QStringLiteral("13800000099"));
        }
        QTRY_VERIFY(!s.form);
    }

    // A row and "添加" open the form; back on the list after a success, the co-owners load again.
    void theListReloadsAfterTheForm()
    {
        Stage s;
        // The first list load is answered from the queue. Any later load hangs until released, so
        // the reload can be seen while it is still in flight.
        s.server.enqueueReply(kListPath, FixtureReply::json(ok(kOwners)));
        s.server.setReply(kListPath, FixtureReply::json(ok(kOwners)).hanging());
        s.server.setJsonReply(kRenamePath, ok(QJsonValue(), "修改成功"));
        s.openList();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        s.list->tableView()->selectRowAtIndexPath({0, 1});
        // Row 1 opens the form with that row's data, owner 32, as its infoDic.
        auto* form = qobject_cast<AddHouseOwnerViewController*>(s.t.nav()->topViewController());
        QVERIFY(form);
        QCOMPARE(form->infoDic()->value("OwnerID").toString(), QStringLiteral("32"));
        form->nameLabel()->setText("王晓明");
        form->submitBtn()->click();
        // After the rename the form pops, and showing the list again sends a second list request.
        QTRY_COMPARE(s.t.nav()->topViewController(), s.list.data());
        QVERIFY(s.server.waitForRequestsTo(kListPath, 2));
        // The list was not empty: the success message stays instead of the busy overlay.
        QCOMPARE(overlay(), QStringLiteral("修改成功"));
        // Releasing the hung reply lets every request finish before the add button is used.
        s.server.releaseHung();
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        rightButton(s.list)->click();
        auto* add = qobject_cast<AddHouseOwnerViewController*>(s.t.nav()->topViewController());
        QVERIFY(add);
        // The add form opens without an infoDic.
        QVERIFY(!add->infoDic());
    }
};

QTEST_MAIN(TestHouseOwners)
#include "tst_houseowners.moc"
