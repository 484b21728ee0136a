/*
 * Runs one end-to-end finance scenario against a server stage that is started once for the whole
 * test case and stopped at its end. Each test begins from a fresh sign-in state in init and must
 * pass the finish check in cleanup. The scenario goes in a fixed order: sign in through the login
 * screen, open the repair-charge tile, page through the first tab, settle its first row with a
 * picked month, then find that row on the second tab and check its stored settlement fields. idsOf
 * turns list rows into service IDs, which the test uses to check paging, uniqueness and membership
 * across tabs.
 */
#include "Common/views/PagedList.h"
#include "Common/views/TypeItemView.h"
#include "app/home/AdminMainViewController.h"
#include "app/home/HomeButton.h"
#include "platform/DatePanel.h"
#include "service/finance/FinanceRepairDetailViewController.h"
#include "service/finance/FinanceRepairHeadView.h"
#include "service/finance/FinanceRepairListViewController.h"
#include "service/office/FuWuCell.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/service/ServiceRoadStage.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>

namespace {
QList<qint64> idsOf(const QJsonArray& rows)
{
    QList<qint64> ids;
    for (const QJsonValue& row : rows)
        ids << qint64(row.toObject().value("ServiceID").toDouble());
    return ids;
}
} // namespace

// Finance's road against the sample server process: the office manager opens "报修收费" from the staff home,
// pages through the repairs waiting for settlement, settles one with a collection month, and finds it under
// "已审批", read-only.
class TestFinanceDemo : public QObject
{
    Q_OBJECT

    ServiceRoadStage m_road;

private slots:
    void initTestCase()
    {
        // A failed start aborts the test case and reports the stage's error text, since the test
        // cannot run without the server.
        QVERIFY2(m_road.start(QStringLiteral("Kestrune-test-financedemo")), qPrintable(m_road.errorString()));
    }
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    void cleanupTestCase() { m_road.stop(); }

    void financePagesSettlesAndFindsItSettled()
    {
        ScreenTest t;
        QVERIFY(SignIn::throughLoginScreen(t, "13900000003", true));
        // Checks that the login stored the expected court before any list is loaded.
        QCOMPARE(ModelsManager::sharedInstance()->workerInfo().courtId, qint64(7));
        auto* home = new AdminMainViewController;
        t.push(home);
        HomeButton* tile = nullptr;
        // The assignment sits inside QTRY_VERIFY so it is retried until the home has a button with
        // tag 10.
        QTRY_VERIFY((tile = home->homeButtonWithTag(10)));
        QCOMPARE(tile->title(), QString("报修收费"));
        QTest::mouseClick(tile, Qt::LeftButton);
        auto* list = qobject_cast<FinanceRepairListViewController*>(t.nav()->topViewController());
        QVERIFY(list);

        // More than a page of completed repairs of 翠湖花园 waits for settlement.
        QTRY_COMPARE(list->dataArray().size(), 20);
        // A full first page of 20 must offer the more button, or the paging step below cannot run.
        QVERIFY(list->pagedList()->moreButton());
        QTest::mouseClick(list->pagedList()->moreButton(), Qt::LeftButton);
        // Waits until the second page has been merged before the rows are read.
        QTRY_VERIFY(list->pagedList()->page() == 2);
        const QList<qint64> waiting = idsOf(list->dataArray());
        QVERIFY(waiting.size() > 20);
        // Builds a set from the IDs and compares sizes, so any row repeated across the two pages
        // fails the test.
        QCOMPARE(QSet<qint64>(waiting.cbegin(), waiting.cend()).size(), waiting.size());
        // Once the last page is in, the more button must be gone.
        QVERIFY(!list->pagedList()->moreButton());

        list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<FinanceRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        const qint64 id = waiting.first();
        // The detail fetch has been applied once the cost list key shows up in reportInfo.
        QTRY_VERIFY(detail->reportInfo().contains("list_UserServiceRepairCost"));
        QVERIFY(!detail->financeHead()->yeZhuNameLabel()->text().isEmpty());
        // The sign button shows only for a repair with a completion time.
        QVERIFY(detail->financeHead()->comPleteSignBtn()->isVisibleTo(detail->financeHead()));
        QTest::mouseClick(detail->checkButton(), Qt::LeftButton);
        // Sets the picker directly instead of scrolling it. The month of this date is checked
        // later as GatherTime.
        detail->datePickerContentView()->picker()->setDate(QDate(2015, 3, 9));
        t.shot("service_finance_demo_month_panel");
        QTest::mouseClick(detail->datePickerContentView()->okButton(), Qt::LeftButton);
        // A successful settlement pops back to the list, which then reloads its tab.
        QTRY_COMPARE(t.nav()->topViewController(), list);
        QCOMPARE(ProgressHud::text(), QString("结单成功"));
        // The tab comes back from the server without it.
        QTRY_VERIFY(!idsOf(list->dataArray()).contains(id));
        // After the reload the first page is full again, because more than a page was waiting
        // before the settlement.
        QCOMPARE(list->dataArray().size(), 20);

        // A zero animation duration makes the tab switch take effect at once.
        list->typeItemView()->setAnimationDuration(0);
        QTest::mouseClick(list->typeItemView()->tabAt(1), Qt::LeftButton);
        QTRY_VERIFY(idsOf(list->dataArray()).contains(id));
        const int row = int(idsOf(list->dataArray()).indexOf(id));
        // Scrolls to the row and lays out so a cell exists for it before it is read.
        list->tableView()->scrollToRowAtIndexPath({0, row});
        list->tableView()->layoutIfNeeded();
        auto* cell = qobject_cast<FuWuCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
        QVERIFY(cell);
        QCOMPARE(cell->statusLabel()->text(), QString("报修单号：%1").arg(id));
        t.shot("service_finance_demo_settled_tab");
        list->tableView()->selectRowAtIndexPath({0, row});
        detail = qobject_cast<FinanceRepairDetailViewController*>(t.nav()->topViewController());
        QVERIFY(detail);
        // A detail opened from the settled tab offers no settlement button.
        QVERIFY(!detail->checkButton());
        // The server keeps only the year and month of the picked date. The collector is the
        // signed-in account, and the state is 6, as rows of the settled tab carry.
        QTRY_COMPARE(detail->reportInfo().value("GatherTime").toString(), QString("2015-03"));
        QCOMPARE(detail->reportInfo().value("GatherUserID").toString(), QString("13900000003"));
        QCOMPARE(detail->reportInfo().value("ServiceState").toInt(), 6);
    }
};

QTEST_MAIN(TestFinanceDemo)
#include "tst_financedemo.moc"
