/*
 * Drives the office's repair-request road end to end against one sample server process, which is
 * started once for the whole case and keeps its data between tests. residentFiles signs in as a
 * resident and files a request. officeDispatchesToTwoWorkers signs in as staff and finds that
 * request, by its text, in the list opened from the service centre. It then dispatches the request
 * through the order form and finds it again on the next tab. officeChecksAPaidRepair rates a paid
 * request and follows it to the closed tab. The second test relies on the first having run, so the
 * declared order matters, while init and cleanup give each test a fresh sign-in.
 */
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/TypeItemView.h"
#include "app/home/WYServiceCenterViewController.h"
#include "service/office/FuWuCell.h"
#include "service/office/GetOrderViewController.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/shared/RepairReportHeadView.h"
#include "tests/app/SignInFixture.h"
#include "tests/office/OfficeStage.h"
#include "tests/service/DispatchSteps.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// The request is found again by this text, not by an id, so residentFiles and the dispatch test
// must use the same string.
const QString content = QStringLiteral("次卧窗户关不严，漏风。");

// Reads a cell as "title|subtitle", so a test can compare the whole row or take section 0 for the
// title alone.
QString rowText(FuWuCell* cell)
{
    return cell->titleLabel()->text() + "|" + cell->subTitleLabel()->text();
}
} // namespace

// The office's road against the sample server process: a resident files a repair request, the office finds
// it under "待处理", dispatches it to two workers, and finds it under "指派中" with the workers named; a paid
// request is checked for timeliness and moves to "已完结".
class TestDispatchRoad : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;

    // The office list from the staff service centre, on the tab of that index.
    RepairReportList2ViewController* openList(ScreenTest& t, WYServiceCenterViewController* centre, int tab)
    {
        // Selecting the centre's first row is expected to push the list; if the top screen is
        // anything else, the cast fails and null is returned.
        centre->tableView()->selectRowAtIndexPath({0, 0});
        auto* list = qobject_cast<RepairReportList2ViewController*>(t.nav()->topViewController());
        if (!list)
            return nullptr;
        // The list loads its first tab when it opens, so only later tabs need a click.
        if (tab > 0)
            QTest::mouseClick(list->typeItemView()->tabAt(tab), Qt::LeftButton);
        // The list's status numbering is one above the tab index: tab 1 is loaded once
        // rowsStatus() reads 2. The second wait lets the counters' request finish too. A timeout
        // in either wait returns null, so the caller's QVERIFY fails.
        const bool loaded =
            QTest::qWaitFor([list, tab] { return list->rowsStatus() == tab + 1; }, TestWaits::kLimitMs) &&
            QTest::qWaitFor([] { return NetDataManager::sharedInstance()->runningCount() == 0; },
                            TestWaits::kLimitMs);
        return loaded ? list : nullptr;
    }

    // Linear search of the loaded rows by ServiceContent. It returns the first match, so a
    // duplicate text yields the earliest row, and -1 when nothing matches.
    int rowOf(RepairReportList2ViewController* list, const QString& text)
    {
        for (int row = 0; row < list->dataArray().size(); ++row)
            if (list->dataArray().at(row).toObject().value("ServiceContent").toString() == text)
                return row;
        return -1;
    }

private slots:
    void initTestCase()
    {
        // The name identifies this case's server process; if the start fails, errorString()
        // becomes the failure message.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-dispatchroad")),
                 qPrintable(m_road.errorString()));
    }
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase() { m_road.stop(); }

    void residentFiles()
    {
        ScreenTest t;
        // The last argument picks the account kind: false here for the resident, true below for
        // staff.
        QVERIFY(SignIn::throughLoginScreen(t, "13800000001", false));
        auto* form = new RepairReportViewController;
        form->setServiceType(1);
        t.push(form);
        form->textView()->setPlainText(content);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        // The filing succeeded once the progress overlay reports Success.
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Success);
    }

    void officeDispatchesToTwoWorkers()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        auto* centre = new WYServiceCenterViewController;
        t.push(centre);
        RepairReportList2ViewController* list = openList(t, centre, 0);
        QVERIFY(list);
        QCOMPARE(list->title(), QString("报修单管理"));
        const int row = rowOf(list, content);
        QVERIFY(row >= 0);
        // The index from dataArray is used as the table row, which assumes the table shows rows in
        // data order.
        QCOMPARE(OfficeStage::readRows<FuWuCell>(list->tableView(), rowText).at(row).section('|', 0, 0),
                 content);
        // The pending badge is kept as text so the count can be checked after the dispatch, and it
        // must be at least one because the filed request is pending.
        const QString pendingBefore = list->typeItemView()->numLabelAt(0)->text();
        QVERIFY(pendingBefore.toInt() >= 1);
        t.shot("service_dispatch_road_list");

        OfficeStage::tapRow(list->tableView(), row);
        auto* detail = qobject_cast<SCRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        auto* head = qobject_cast<RepairReportHeadView*>(detail->contentView());
        // The header's resident name arrives with the detail request, hence the retrying compare
        // before the button is checked.
        QTRY_COMPARE(head->yeZhuNameLabel()->text(), QString("王建国"));
        QCOMPARE(detail->actionButton()->text(), QString("接单"));
        QTest::mouseClick(detail->actionButton(), Qt::LeftButton);

        auto* form = qobject_cast<GetOrderViewController*>(t.nav()->topViewController());
        QVERIFY(form);
        DispatchSteps::fill(t, form);
        // A QVERIFY failing inside fill only returns from that helper, so the test must stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form->workerBtn()->text(), QString("指派人员：钱师傅,孙师傅"));
        // Worker ids are joined with '#', in the order the workers were picked.
        QCOMPARE(GetOrderViewController::workerIdsText(form->manArray()), QString("13900000002#13900000005"));
        t.shot("service_dispatch_road_form");
        QTest::mouseClick(form->submitBtn(), Qt::LeftButton);
        // Submitting pops past both the form and the detail, back to the centre.
        QTRY_COMPARE(t.nav()->topViewController(), centre);
        QCOMPARE(ProgressHud::text(), QString("派单成功"));

        // Now under "指派中", with its workers; one fewer pending.
        list = openList(t, centre, 1);
        QVERIFY(list);
        const int moved = rowOf(list, content);
        QVERIFY(moved >= 0);
        QCOMPARE(OfficeStage::readRows<FuWuCell>(list->tableView(), rowText).at(moved),
                 content + "|维修人：钱师傅,孙师傅");
        // Dispatch takes one request out of pending; for example, a badge of 3 before must read 2
        // now.
        QCOMPARE(list->typeItemView()->numLabelAt(0)->text().toInt(), pendingBefore.toInt() - 1);
        OfficeStage::tapRow(list->tableView(), moved);
        detail = qobject_cast<SCRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // A dispatched request offers no bar action.
        QVERIFY(!detail->actionButton());
        head = qobject_cast<RepairReportHeadView*>(detail->contentView());
        QTRY_COMPARE(head->weiXiuTypeLabel()->text(), QString("水电维修"));
        QCOMPARE(head->weiXiuNameLabel()->text(), QString("钱师傅,孙师傅"));
        QCOMPARE(head->statusLabel()->text(), QString("指派中"));
        t.shot("service_dispatch_road_dispatched");
    }

    void officeChecksAPaidRepair()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000001", true));
        auto* centre = new WYServiceCenterViewController;
        t.push(centre);
        // Tab 5 carries status 6, the paid requests.
        RepairReportList2ViewController* list = openList(t, centre, 5);
        QVERIFY(list);
        const QString paid = QStringLiteral("阳台洗衣机角阀滴水，需要更换。");
        const int row = rowOf(list, paid);
        QVERIFY(row >= 0);
        OfficeStage::tapRow(list->tableView(), row);
        auto* detail = qobject_cast<SCRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->actionButton()->text(), QString("评价"));
        QTest::mouseClick(detail->actionButton(), Qt::LeftButton);
        // Choosing the timely answer sends the check and pops back to the list.
        QVERIFY(t.pressAlertButton("及时"));
        QTRY_COMPARE(t.nav()->topViewController(), list);
        // Still shown until the tab is asked again; then it is closed.
        QVERIFY(rowOf(list, paid) >= 0);
        // Asking tab 5 again reloads it, and the checked row drops out.
        QTest::mouseClick(list->typeItemView()->tabAt(5), Qt::LeftButton);
        QTRY_COMPARE(rowOf(list, paid), -1);
        // Tab 6 carries status 7, the closed requests, where the row must now appear.
        QTest::mouseClick(list->typeItemView()->tabAt(6), Qt::LeftButton);
        QTRY_VERIFY(rowOf(list, paid) >= 0);
    }
};

QTEST_MAIN(TestDispatchRoad)
#include "tst_dispatchroad.moc"
