/*
 * Drives one repair order through the worker's steps against a sample server process, then checks
 * what the office and the resident see of it. QtTest runs the private slots in declaration order,
 * and the three tests depend on that order. The first test signs in as the worker and opens the
 * order from the list's tabs. It records the arrival with a camera photo, a time and a remark,
 * then the completion with materials and labour. It stores the order's id in m_serviceId. The
 * other two tests sign in as other accounts and load that same id's detail through the network
 * client, so they only make sense after the first has passed.
 */
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/TypeItemView.h"
#include "app/home/TileScreens.h"
#include "platform/DatePanel.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/shared/RepairReportContentView.h"
#include "service/shared/RepairReportHeadView.h"
#include "service/worker/AddMaterialView.h"
#include "service/worker/QiangDanViewController.h"
#include "service/worker/RepairReportListViewController.h"
#include "service/worker/SelectImagePartView.h"
#include "service/worker/WXDetailHeadView.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "service/worker/WriteInfoViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"
#include "tests/service/worker/WorkerFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// A request of resident 13800000001 that the office dispatched to worker 13900000002, who accepted it.
const QString content = QStringLiteral("入户门锁芯松动，开门困难。");
} // namespace

// The worker's road against the sample server process: worker 13900000002 finds the accepted order,
// records arrival with a photo from the camera, then completion with two materials and labour; the office
// and the resident then see the record.
class TestWorkRoad : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;
    // Zero until the first test reaches the order's detail; the later tests refuse to run while it
    // is still zero.
    qint64 m_serviceId = 0;

    // Chooses the tab on the worker's list and opens the road's order from it.
    static WXRepairDetailViewController* openFromTab(ScreenTest& t, RepairReportListViewController* list,
                                                     int tab)
    {
        // Switching the tab starts a new load of the paged list, so the rows read right after this
        // could still belong to the previous tab.
        list->typeItemView()->setSelectIndex(tab);
        int row = -1;
        (void)QTest::qWaitFor(
            [&] {
                // The wait goes on until loading has stopped and the list shows this tab's filter,
                // so a stale list is never scanned.
                if (list->pagedList()->isLoading() || list->pagedList()->shownFilter() != tab)
                    return false;
                const QJsonArray rows = list->dataArray();
                // If several rows carry the same content, the last one wins, since row is
                // overwritten on each match.
                for (int i = 0; i < rows.size(); ++i)
                    if (rows.at(i).toObject().value("ServiceContent").toString() == content)
                        row = i;
                return row >= 0;
            },
            TestWaits::kLimitMs);
        // The order was not found on this tab within the wait limit; callers turn this null into a
        // failed QVERIFY.
        if (row < 0)
            return nullptr;
        // Selecting the row pushes the detail screen; the cast yields null if something else ends
        // up on top.
        list->tableView()->selectRowAtIndexPath({0, row});
        return qobject_cast<WXRepairDetailViewController*>(t.nav()->topViewController());
    }

    // The request's detail as the signed-in account reads it.
    static QJsonObject detailOf(qint64 serviceId)
    {
        // Blocks until the reply callback fills row; on a timeout, or a reply with no Data rows,
        // the result stays empty.
        QJsonObject row;
        NetDataManager::sharedInstance()->fetchRepairDetailWithServiceId(
            serviceId,
            [&](const QJsonObject& reply) { row = reply.value("Data").toArray().at(0).toObject(); });
        (void)QTest::qWaitFor([&] { return !row.isEmpty(); }, TestWaits::kLimitMs);
        return row;
    }

private slots:
    void initTestCase()
    {
        // One server process serves every test in this program; on failure its error text is the
        // failure message.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-workroad")), qPrintable(m_road.errorString()));
    }
    // Each test starts signed out from a fresh state and must leave it cleanly, so the three
    // accounts never share a session.
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase() { m_road.stop(); }

    void workerRecordsArrivalAndCompletion()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000002", true));
        // The staff home's tile opens the list.
        auto* list = qobject_cast<RepairReportListViewController*>(
            TileScreens::make(QStringLiteral("RepairReportListViewController")));
        QVERIFY(list);
        t.push(list);
        // With no tab animation, the selected index takes effect at once for openFromTab's wait.
        list->typeItemView()->setAnimationDuration(0);
        WXRepairDetailViewController* detail = openFromTab(t, list, 0);
        QVERIFY(detail);
        m_serviceId = detail->serviceId();
        // An accepted order, not yet reached, offers the arrival action.
        QCOMPARE(detail->actionButton()->text(), QString("到达"));
        QTest::mouseClick(detail->actionButton(), Qt::LeftButton);
        SelectImageView* panel = detail->selectImageView();
        QVERIFY(panel);
        PhotoPickerTestSource camera;
        // The test source hands the camera this numbered frame; pressShutter is retried until the
        // camera is up to take it.
        camera.setCameraFrames({WorkerFixture::numbered(7)});
        QTest::mouseClick(panel->addButton(), Qt::LeftButton);
        QTRY_VERIFY(camera.pressShutter());
        QTRY_COMPARE(panel->imageArray().size(), 1);
        QTest::mouseClick(panel->timeButton(), Qt::LeftButton);
        DatePanel* sheet = panel->datePickerContentView();
        // The time set here is what the completion screen and the resident's view later show, to
        // the minute.
        sheet->setDateTime(QDateTime(QDate(2026, 12, 9), QTime(16, 30)));
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        panel->textView()->setPlainText(QStringLiteral("锁芯磨损，需要更换"));
        t.shot("service_worker_road_arrival");
        QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
        // Submitting the arrival pops the detail and returns to the list.
        QTRY_COMPARE(t.nav()->topViewController(), list);

        // Completion: two materials, one without a remark, and the labour cost.
        detail = openFromTab(t, list, 1);
        // Tab 1 is where the order appears once arrival is recorded; the id check proves it is the
        // same order.
        QVERIFY(detail);
        QCOMPARE(detail->serviceId(), m_serviceId);
        // The arrival remark comes back from the server under Remarks.
        QCOMPARE(detail->reportInfo().value("Remarks").toString(), QString("锁芯磨损，需要更换"));
        QCOMPARE(detail->actionButton()->text(), QString("完成"));
        auto* head = qobject_cast<WXDetailHeadView*>(detail->contentView());
        QCOMPARE(head->repeatArriveTimeLabel()->text(), QString("2026-12-09 16:30"));
        QVERIFY(!head->signBtn()->isHidden());
        QVERIFY(!head->remarkBtn()->isHidden());
        QTest::mouseClick(detail->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<WriteInfoViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        camera.setCameraFrames({WorkerFixture::numbered(8)});
        QTest::mouseClick(form->selectImageView()->addButton(), Qt::LeftButton);
        QTRY_VERIFY(camera.pressShutter());
        QTRY_COMPARE(form->selectImageView()->imageArray().size(), 1);
        // Each entry is name, count, unit price, remark. The total is 1 × 85 + 4 × 0.5 + 40 labour
        // = 127, the figure the office sees.
        const QList<QStringList> materials = {{"C级锁芯", "1", "85", "防盗"}, {"螺丝", "4", "0.5", ""}};
        for (const QStringList& m : materials) {
            // The add view is shown again for each material, since submitting it closes it.
            form->showAddMaterialView();
            AddMaterialView* add = form->addMaterialView();
            add->nameTextField()->setText(m.at(0));
            add->numberTextField()->setText(m.at(1));
            add->priceTextField()->setText(m.at(2));
            add->remarkTextField()->setText(m.at(3));
            // The second material's empty remark is sent as is; the office later sees it ending in
            // the no-remark text.
            QTest::mouseClick(add->submitButton(), Qt::LeftButton);
        }
        form->moneyField()->setText(QStringLiteral("40"));
        QCOMPARE(form->materialArray().size(), 2);
        t.shot("service_worker_road_completion");
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(t.nav()->topViewController(), list);
        // Tab 2 holds finished orders. The detail there offers no action button at all, so
        // actionButton() is null.
        detail = openFromTab(t, list, 2);
        QVERIFY(detail);
        QVERIFY(!detail->actionButton());
        QVERIFY(!qobject_cast<WXDetailHeadView*>(detail->contentView())->comPleteSignBtn()->isHidden());

        // From the list, "抢单" opens the repairs still offered.
        t.nav()->pop(false);
        // The grab screen loads offered repairs from the server, hence the retrying check that its
        // list fills.
        QTest::mouseClick(list->grabButton(), Qt::LeftButton);
        auto* grab = qobject_cast<QiangDanViewController*>(t.nav()->topViewController());
        QVERIFY(grab);
        QTRY_VERIFY(!grab->dataArray().isEmpty());
    }

    void officeSeesTheMaterialsAndTotal()
    {
        // Meaningful only after the first test completed the order.
        QVERIFY(m_serviceId > 0);
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        // The detail is built directly from the fetched record, without going through any list.
        auto* detail = new MyRepairReportDetailViewController;
        detail->setReportInfo(detailOf(m_serviceId));
        t.push(detail);
        // The office account gets the head-view layout; the cast fails, and the test stops, if
        // another layout is chosen.
        auto* head = qobject_cast<RepairReportHeadView*>(detail->contentView());
        QVERIFY(head);
        QCOMPARE(head->statusLabel()->text(), QString("已维修"));
        QCOMPARE(head->materialLabels().size(), 2);
        QVERIFY(head->materialLabels().at(0)->text().contains("C级锁芯"));
        // The material without a remark shows the no-remark text.
        QVERIFY(head->materialLabels().at(1)->text().endsWith("备注：无"));
        // 85 for the lock cylinder, 2 for four screws and 40 labour.
        QCOMPARE(head->totalLabel()->text(), QString("总共127元"));
        QVERIFY(!head->comPleteSignBtn()->isHidden());
        QVERIFY(!head->signBtn()->isHidden());
    }

    void residentFollowsTheRepair()
    {
        QVERIFY(m_serviceId > 0);
        ScreenTest t;
        // Signs in with the flag set false, unlike the two staff accounts.
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* detail = new MyRepairReportDetailViewController;
        detail->setReportInfo(detailOf(m_serviceId));
        t.push(detail);
        // The resident's detail uses a different content view class than the office's.
        auto* head = qobject_cast<RepairReportContentView*>(detail->contentView());
        QVERIFY(head);
        QCOMPARE(head->statusLabel()->text(), QString("已维修"));
        QCOMPARE(head->repeatArriveTimeLabel()->text(), QString("2026-12-09 16:30"));
        QCOMPARE(head->repairManNameLabel()->text(), QString("钱师傅"));
        // Only checks that the completion time shows, not its value.
        QVERIFY(!head->completeLabel()->text().isEmpty());
        // The costs show to the resident once the charge is settled.
        QVERIFY(!detail->sections().contains(RequestDetailScreen::Section::Costs));
    }
};

// Expands to the program's main, which creates the application and runs TestWorkRoad's slots.
QTEST_MAIN(TestWorkRoad)
#include "tst_workroad.moc"
