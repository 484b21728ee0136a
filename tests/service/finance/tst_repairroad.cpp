/*
 * Drives one repair request through every account against a live sample server: the resident files
 * it, the office dispatches it, the worker grabs it, records arrival and completion, finance
 * settles it, and the resident rates it. QtTest runs the private slots in declaration order, and
 * the ServiceID found in the first slot is kept in m_serviceId for every later slot. Each slot
 * signs in through the login screen, walks the real screens, and then reads the request back from
 * the server with detailOf to check its ServiceState. The helpers find this run's request by its
 * content text rather than by its row position.
 */
#include "Common/views/PagedList.h"
#include "Common/views/PlaceholderTextView.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/TileScreens.h"
#include "app/home/WYServiceCenterViewController.h"
#include "platform/DatePanel.h"
#include "platform/PhotoPickerTestSource.h"
#include "service/finance/FinanceRepairDetailViewController.h"
#include "service/finance/FinanceRepairListViewController.h"
#include "service/office/GetOrderViewController.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/QianDanDetailViewController.h"
#include "service/worker/QiangDanViewController.h"
#include "service/worker/SelectImageView.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/DispatchSteps.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Marker text typed by the resident; rowOf matches on it, so the request can be found in any list
// whatever its position.
const QString content = QStringLiteral("厨房燃气灶点不着火。");
// Fixed clock installed into DatePanel, so chosen times are offsets from it and the settlement
// month is checked as 2026-12.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0));

// Linear scan that returns the first row whose ServiceContent equals the marker, or -1 when none
// does, including on an empty array.
int rowOf(const QJsonArray& rows)
{
    for (int row = 0; row < rows.size(); ++row)
        if (rows.at(row).toObject().value("ServiceContent").toString() == content)
            return row;
    // Callers compare against -1 (or >= 0) to tell whether the request has appeared or has gone
    // from a list.
    return -1;
}

// Fetches the request's detail straight from the server, bypassing the screens, so that each slot
// can check the stored state and not just what a view shows.
QJsonObject detailOf(qint64 serviceId)
{
    QJsonObject row;
    NetDataManager::sharedInstance()->fetchRepairDetailWithServiceId(
        serviceId,
        [&row](const QJsonObject& reply) { row = reply.value("Data").toArray().at(0).toObject(); });
    (void)QTest::qWaitFor([&row] { return !row.isEmpty(); }, TestWaits::kLimitMs);
    return row;
}

// Reads page 1 of the worker's order list for the given tab and returns this run's row, or an
// empty object when it is not on that page.
QJsonObject workerOrder(int tab)
{
    QJsonObject row;
    // A separate flag is needed because a reply without our row leaves `row` empty, and waiting on
    // `row` would then use up the whole limit.
    bool answered = false;
    NetDataManager::sharedInstance()->fetchWeiXiuRepairListWithStatus(tab, 1, [&](const QJsonObject& reply) {
        answered = true;
        const QJsonArray rows = reply.value("Data").toArray();
        if (const int at = rowOf(rows); at >= 0)
            row = rows.at(at).toObject();
    });
    (void)QTest::qWaitFor([&answered] { return answered; }, TestWaits::kLimitMs);
    return row;
}
} // namespace

// One repair request across the accounts, against the sample server process: the resident files it, the
// office dispatches it, the worker accepts it, records arrival and completion, finance settles it, and the
// resident rates it.
class TestRepairRoad : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;
    // Set only by residentFiles; each later slot starts with a check that it is above 0, so a
    // failed filing makes them fail at once.
    qint64 m_serviceId = 0;

private slots:
    void initTestCase()
    {
        // The stage name keeps this test's server run apart; on failure its error string is shown
        // in the message.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-repairroad")), qPrintable(m_road.errorString()));
        DatePanel::setClock([] { return kNow; });
    }
    // Each slot starts signed out and ends by checking the sign-out, so one account's session
    // never carries into the next slot.
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase()
    {
        m_road.stop();
        // An empty function clears the fixed clock so that later code uses real time again.
        DatePanel::setClock({});
    }

    void residentFiles()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* list = new MyRepairReportViewController;
        list->setServiceType(1);
        t.push(list);
        // Waits for the list's first load before pressing add, so that the new request is judged
        // against a loaded list.
        QTRY_VERIFY(list->dataArray().size() > 0);
        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        form->textView()->setPlainText(content);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // Submitting pops the form back to the list; the new row then appears after the list
        // reloads, hence the retried check that follows.
        QTRY_COMPARE(t.nav()->topViewController(), list);
        QTRY_VERIFY(rowOf(list->dataArray()) >= 0);
        // rowOf is called again inside the expression; it gives the same index because the retried
        // check above has just found the row.
        m_serviceId =
            list->dataArray().at(rowOf(list->dataArray())).toObject().value("ServiceID").toInteger();
        QVERIFY(m_serviceId > 0);
    }

    void officeDispatches()
    {
        QVERIFY(m_serviceId > 0);
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        auto* centre = new WYServiceCenterViewController;
        t.push(centre);
        // Row 0 of the service centre opens the repair list that is checked next.
        centre->tableView()->selectRowAtIndexPath({0, 0});
        auto* list = qobject_cast<RepairReportList2ViewController*>(t.nav()->topViewController());
        QVERIFY(list);
        QTRY_VERIFY(rowOf(list->dataArray()) >= 0);
        list->tableView()->selectRowAtIndexPath({0, rowOf(list->dataArray())});
        auto* detail = qobject_cast<SCRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // The action button exists only once the detail has loaded, so it is polled before it is
        // clicked.
        QTRY_VERIFY(detail->actionButton());
        QTest::mouseClick(detail->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<GetOrderViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        DispatchSteps::fill(t, form);
        // A failed check inside DispatchSteps::fill returns only from that helper, so this stops
        // the slot before it presses submit.
        if (QTest::currentTestFailed())
            return;
        // The worker account used in the next slot must be among those chosen, or it would never
        // see the order.
        QVERIFY(GetOrderViewController::workerIdsText(form->manArray()).contains("13900000002"));
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        // After dispatch the stack drops past the form, detail and list back to the centre.
        QTRY_COMPARE(t.nav()->topViewController(), centre);
        QCOMPARE(detailOf(m_serviceId).value("ServiceState").toInt(), 2);
    }

    void workerAcceptsArrivesAndCompletes()
    {
        QVERIFY(m_serviceId > 0);
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000002", true));
        auto* offers = qobject_cast<QiangDanViewController*>(TileScreens::make("QiangDanViewController"));
        QVERIFY(offers);
        t.push(offers);
        // The first page must be fully loaded before the loop below reads moreButton, or a
        // half-loaded list could end it early.
        QTRY_VERIFY(!offers->pagedList()->isLoading() && offers->pagedList()->page() == 1);
        // Loads further pages until the request appears or there is no "more" button; each click
        // waits for the page counter to rise by one so that a page is never skipped.
        while (rowOf(offers->dataArray()) < 0 && offers->pagedList()->moreButton()) {
            const qint64 page = offers->pagedList()->page();
            QTest::mouseClick(offers->pagedList()->moreButton(), Qt::LeftButton);
            QTRY_COMPARE(offers->pagedList()->page(), page + 1);
        }
        QVERIFY(rowOf(offers->dataArray()) >= 0);
        offers->tableView()->selectRowAtIndexPath({0, rowOf(offers->dataArray())});
        auto* grab = qobject_cast<QianDanDetailViewController*>(t.nav()->topViewController());
        QVERIFY(grab);
        // The first row of the grab screen opens the date picker; the time is set one hour after
        // kNow before grabbing.
        grab->tableView()->selectRowAtIndexPath({0, 0});
        grab->datePickerContentView()->picker()->setDateTime(kNow.addSecs(3600));
        QTest::mouseClick(grab->datePickerContentView()->okButton(), Qt::LeftButton);
        QTest::mouseClick(grab->grabButton(), Qt::LeftButton);
        QTRY_COMPARE(t.nav()->topViewController(), offers);

        // Arrival with a photo from the camera and the expected completion time.
        auto* order = new WXRepairDetailViewController;
        // Tab 0 of the worker list holds the grabbed order; the ServiceID comparison checks that
        // it is this run's request.
        order->setReportInfo(workerOrder(0));
        QCOMPARE(order->reportInfo().value("ServiceID").toInteger(), m_serviceId);
        order->setStatus(0);
        t.push(order);
        QTest::mouseClick(order->actionButton(), Qt::LeftButton);
        SelectImageView* panel = order->selectImageView();
        QVERIFY(panel);
        PhotoPickerTestSource camera;
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        camera.setCameraFrames({photo});
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        // Retried because the shutter can only be pressed once the camera source is showing; it
        // returns false until then.
        QTRY_VERIFY(camera.pressShutter());
        QTRY_COMPARE(panel->imageArray().size(), 1);
        QTest::mouseClick(panel->timeButton(), Qt::LeftButton);
        // Expected completion time three hours after kNow, which is later than the grab time set
        // above.
        panel->datePickerContentView()->setDateTime(kNow.addSecs(3 * 3600));
        QTest::mouseClick(panel->datePickerContentView()->okButton(), Qt::LeftButton);
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(t.nav()->topViewController() != order);

        // Completion with two materials and the labour cost.
        order = new WXRepairDetailViewController;
        // After arrival the order is expected on tab 1, so the detail is rebuilt from that tab
        // with status 1.
        order->setReportInfo(workerOrder(1));
        QCOMPARE(order->reportInfo().value("ServiceID").toInteger(), m_serviceId);
        order->setStatus(1);
        t.push(order);
        QTest::mouseClick(order->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<WriteInfoViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        form->showAddMaterialView();
        form->addMaterialView()->nameTextField()->setText("点火针");
        form->addMaterialView()->numberTextField()->setText("1");
        form->addMaterialView()->priceTextField()->setText("25");
        QTest::mouseClick(form->addMaterialView()->submitButton(), Qt::LeftButton);
        // The form is reopened for each material, as each submit adds one entry.
        form->showAddMaterialView();
        form->addMaterialView()->nameTextField()->setText("燃气软管");
        form->addMaterialView()->numberTextField()->setText("2");
        form->addMaterialView()->priceTextField()->setText("7.5");
        QTest::mouseClick(form->addMaterialView()->submitButton(), Qt::LeftButton);
        // Labour 30 plus materials 1 × 25 + 2 × 7.5 = 40 gives the total of 70 that the finance
        // and resident slots check.
        form->moneyField()->setText("30");
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(t.nav()->topViewController() != order && t.nav()->topViewController() != form);
        // Polled because the server state can lag behind the screens closing.
        QTRY_COMPARE(detailOf(m_serviceId).value("ServiceState").toInt(), 5);
    }

    void financeSettles()
    {
        QVERIFY(m_serviceId > 0);
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000003", true));
        auto* home = new AdminMainViewController;
        t.push(home);
        HomeButton* tile = nullptr;
        // The tile with tag 10 exists only after the home screen builds its buttons, so the
        // assignment is retried inside the check.
        QTRY_VERIFY((tile = home->homeButtonWithTag(10)));
        QTest::mouseClick(tile, Qt::LeftButton);
        auto* list = qobject_cast<FinanceRepairListViewController*>(t.nav()->topViewController());
        QVERIFY(list);
        QTRY_VERIFY(rowOf(list->dataArray()) >= 0);
        list->tableView()->selectRowAtIndexPath({0, rowOf(list->dataArray())});
        auto* detail = qobject_cast<FinanceRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        QTRY_COMPARE(detail->materialArray().size(), 2);
        QCOMPARE(detail->totalLabel()->text(), QString("总费用：70元"));
        QTest::mouseClick(detail->checkButton(), Qt::LeftButton);
        // Confirming the date picker at kNow settles the request; the month stored in GatherTime
        // is then checked against 2026-12.
        QTest::mouseClick(detail->datePickerContentView()->okButton(), Qt::LeftButton);
        QTRY_COMPARE(t.nav()->topViewController(), list);
        // A settled request drops out of the finance list, so the marker must no longer be found
        // in it.
        QTRY_COMPARE(rowOf(list->dataArray()), -1);
        const QJsonObject settled = detailOf(m_serviceId);
        QCOMPARE(settled.value("ServiceState").toInt(), 6);
        QCOMPARE(settled.value("GatherTime").toString(), QString("2026-12"));
    }

    void residentRates()
    {
        QVERIFY(m_serviceId > 0);
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* list = new MyRepairReportViewController;
        list->setServiceType(1);
        t.push(list);
        QTRY_VERIFY(rowOf(list->dataArray()) >= 0);
        list->tableView()->selectRowAtIndexPath({0, rowOf(list->dataArray())});
        auto* detail = qobject_cast<MyRepairReportDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // The rate button must exist already when the detail opens, before the costs have loaded.
        QVERIFY(detail->rateButton());
        // The costs as the worker entered them: 1 × 25 and 2 × 7.5 of material, 30 of labour.
        QTRY_COMPARE(detail->totalLabel() ? detail->totalLabel()->text() : QString(),
                     QString("总费用：70元"));
        QCOMPARE(detail->materialArray().size(), 2);
        QTest::mouseClick(detail->rateButton(), Qt::LeftButton);
        // The answer pressed in the rating alert is stored as Satisfied = 1.
        QVERIFY(t.pressAlertButton("满意"));
        QTRY_COMPARE(t.nav()->topViewController(), list);
        QCOMPARE(detailOf(m_serviceId).value("Satisfied").toInt(), 1);
        t.shot("service_repair_road_rated");
    }
};

// The generated moc file is included because the Q_OBJECT test class is defined in this source
// file.
QTEST_MAIN(TestRepairRoad)
#include "tst_repairroad.moc"
