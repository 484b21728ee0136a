/*
 * Walks office flows end to end against a sample server process. It is started once for the whole
 * case, with the app's ServerBaseURL pointed at it. The helpers sign a demo account in through the
 * login screen, open a staff home tile, and read device rows by name or status. One test adds a
 * device as one staff account, marks it maintained as its maintainer, then reads its status back
 * as the first account, with freshStart between the sessions. Another sets a three-month fee range
 * on the resident fee screen and checks which months come back.
 */
#include "app/accounts/CourtListViewController.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/MainViewController.h"
#include "app/home/OfficeScreens.h"
#include "office/devices/AddDeviceViewController.h"
#include "office/devices/DeviceListCell.h"
#include "office/devices/DeviceListViewController.h"
#include "office/devices/MaintenanceViewController.h"
#include "office/devices/MyDeviceListViewController.h"
#include "office/fees/ChargeViewController.h"
#include "platform/BuildSettings.h"
#include "platform/DatePanel.h"
#include "service/shared/PersonsListViewController.h"
#include "tests/office/OfficeStage.h"
#include "tests/support/SampleServerProcess.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QtTest>

using namespace SignIn;
using namespace OfficeStage;

namespace {
// Signs the account in on the login screen; a staff member with several estates takes the first.
bool signIn(ScreenTest& t, const QString& phone, bool staff)
{
    // posts must reach exactly one for the sign-in to count. The password is "123456" for every
    // account here.
    MainPosts posts;
    auto* login = new LoginViewController;
    t.push(login);
    if (staff)
        QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
    login->phoneField()->setText(phone);
    login->passField()->setText("123456");
    QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
    // Stops waiting at the first of two outcomes: the count reaching one, or the estate picker
    // coming on top.
    if (!QTest::qWaitFor(
            [&] {
                return posts.count == 1 ||
                       qobject_cast<CourtListViewController*>(t.nav()->topViewController());
            },
            TestWaits::kLimitMs))
        return false;
    if (auto* picker = qobject_cast<CourtListViewController*>(t.nav()->topViewController())) {
        if (!QTest::qWaitFor([&] { return picker->tableView()->numberOfRowsInSection(0) > 0; },
                             TestWaits::kLimitMs))
            return false;
        // The count is read right after the first estate is chosen, with no further wait.
        picker->tableView()->selectRowAtIndexPath({0, 0});
    }
    return posts.count == 1;
}

// Index of the device with this EquipmentName in the list's data, or -1 if none has it.
int rowNamed(DeviceListViewController* list, const QString& name)
{
    for (int i = 0; i < list->dataArray().size(); ++i) {
        if (list->dataArray().at(i).toObject().value("EquipmentName").toString() == name)
            return i;
    }
    return -1;
}

// The main status text of each row, in row order.
QStringList status(DeviceListViewController* list)
{
    return readRows<DeviceListCell>(list->tableView(),
                                    [](DeviceListCell* cell) { return cell->mainStatusLabel()->text(); });
}

// The staff home as the launch root opens it after the sign-in, and the screen its tile opens.
template <class List> List* openTile(ScreenTest& t, int tag)
{
    auto* home = new AdminMainViewController;
    t.push(home);
    HomeButton* tile = home->homeButtonWithTag(tag);
    // Null if the home has no tile with this tag, and also null if the screen the tile opens is
    // not a List.
    if (!tile)
        return nullptr;
    home->btnAction(tile);
    return qobject_cast<List*>(t.nav()->topViewController());
}

// Clicks the button, then the alert button with this title. Returns whether that alert button was
// found and pressed.
bool choose(ScreenTest& t, QPushButton* button, const QString& title)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return t.pressAlertButton(title);
}
} // namespace

// The office roads walked across the demo accounts against the sample server as `./run demo` runs it.
class TestOfficeDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started in initTestCase and stopped in cleanupTestCase, so one server and its data serve
    // every test.
    SampleServerProcess m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-officedemo"), m_dir.filePath("settings")));
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        OfficeScreens::registerScreens();
    }

    void init() { freshStart(m_dir); }
    void cleanup() { QVERIFY(finish()); }

    void cleanupTestCase()
    {
        m_server.stop();
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }

    void aDeviceAddedIsMaintainedByItsMaintainer()
    {
        // The millisecond suffix makes the name unlikely to exist already; rowNamed checks it is
        // absent before adding.
        const QString name = QStringLiteral("东门道闸%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000);
        {
            ScreenTest t;
            QVERIFY(signIn(t, "13900000001", true));
            auto* list = openTile<DeviceListViewController>(t, 4); // "设备维护"
            QVERIFY(list);
            QTRY_VERIFY(!list->dataArray().isEmpty());
            QCOMPARE(rowNamed(list, name), -1);
            list->rightBtnCallback();
            auto* form = qobject_cast<AddDeviceViewController*>(t.nav()->topViewController());
            QVERIFY(form);
            QTRY_VERIFY(!form->typeArray().isEmpty());
            QVERIFY(choose(t, form->deviceTypeBtn(), "监控门禁"));
            form->deviceNameField()->setText(name);
            QVERIFY(choose(t, form->cycleBtn(), "月维护"));
            QTest::mouseClick(form->workerBtn(), Qt::LeftButton);
            auto* picker = qobject_cast<PersonsListViewController*>(t.nav()->topViewController());
            QVERIFY(picker);
            QTRY_VERIFY(!picker->personArray().isEmpty());
            // The first person offered is 13900000002, the account that signs in next to maintain
            // the device.
            QCOMPARE(picker->personArray().first().toObject().value("UserID").toString(),
                     QStringLiteral("13900000002"));
            picker->tableView()->selectRowAtIndexPath({0, 0});
            QTRY_COMPARE(t.nav()->topViewController(), form);
            QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
            QTRY_COMPARE(t.nav()->topViewController(), list);
            QTRY_VERIFY(rowNamed(list, name) >= 0);
            QCOMPARE(
                list->dataArray().at(rowNamed(list, name)).toObject().value("MaintainUserName").toString(),
                QStringLiteral("钱师傅"));
        }
        // Clears the first session between sign-ins; the server keeps the new device.
        freshStart(m_dir);
        {
            ScreenTest t;
            QVERIFY(signIn(t, "13900000002", true));
            auto* mine = openTile<MyDeviceListViewController>(t, 8); // "我的维护"
            QVERIFY(mine);
            QTRY_VERIFY(rowNamed(mine, name) >= 0);
            // The row found here is reused after the reload, on the assumption that the device
            // keeps its place.
            const int row = rowNamed(mine, name);
            QCOMPARE(status(mine).at(row), QStringLiteral("未维护"));
            mine->tableView()->selectRowAtIndexPath({0, row});
            auto* entry = qobject_cast<MaintenanceViewController*>(t.nav()->topViewController());
            QVERIFY(entry);
            QVERIFY(entry->submitBtn()->isVisible());
            QTest::mouseClick(entry->submitBtn(), Qt::LeftButton);
            // Submitting asks for confirmation; "提交" confirms.
            QVERIFY(t.pressAlertButton("提交"));
            QTRY_COMPARE(t.nav()->topViewController(), mine);
            QTRY_COMPARE(status(mine).at(row), QStringLiteral("已维护"));
        }
        freshStart(m_dir);
        {
            ScreenTest t;
            QVERIFY(signIn(t, "13900000001", true));
            auto* list = new DeviceListViewController;
            t.push(list);
            QTRY_VERIFY(rowNamed(list, name) >= 0);
            const int row = rowNamed(list, name);
            QCOMPARE(status(list).at(row), QStringLiteral("已维护"));
        }
    }

    void feesOfAPeriod()
    {
        ScreenTest t;
        QVERIFY(signIn(t, "13800000001", false));
        // First day of the current month. On the 17th, for example, addDays(1 - 17) moves back 16
        // days to the 1st.
        const QDate thisMonth = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        const QString start = thisMonth.addMonths(-3).toString("yyyy-MM");
        const QString end = thisMonth.addMonths(-1).toString("yyyy-MM");
        // The resident home's "物业交费" tile.
        auto* home = new MainViewController;
        t.push(home);
        HomeButton* tile = home->homeButtonWithTag(10);
        QVERIFY(tile);
        home->btnAction(tile);
        auto* fees = qobject_cast<ChargeViewController*>(t.nav()->topViewController());
        QVERIFY(fees);
        // The range runs from three months back to one month back. In May that is February to
        // April.
        const QList<QPair<QPushButton*, QDate>> months{{fees->conView()->beginBtn(), thisMonth.addMonths(-3)},
                                                       {fees->conView()->endBtn(), thisMonth.addMonths(-1)}};
        // Each month is set by opening the picker from its button, setting the date, then pressing
        // ok.
        for (const auto& [button, month] : months) {
            QTest::mouseClick(button, Qt::LeftButton);
            fees->datePickerContentView()->picker()->setDate(month);
            QTest::mouseClick(fees->datePickerContentView()->okButton(), Qt::LeftButton);
        }
        QTest::mouseClick(fees->conView()->searchBtn(), Qt::LeftButton);
        QTRY_VERIFY(!fees->dataArray().isEmpty());
        QStringList shown;
        for (const QJsonValue& record : fees->dataArray())
            shown << record.toObject().value("PayTime").toString();
        // One record per month of the range, oldest first, identified by PayTime.
        QCOMPARE(shown, (QStringList{start, thisMonth.addMonths(-2).toString("yyyy-MM"), end}));
    }
};

QTEST_MAIN(TestOfficeDemo)
#include "tst_officedemo.moc"
