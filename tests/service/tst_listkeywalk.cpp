#include "Common/views/BannerView.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/TypeItemView.h"
#include "Common/views/UITableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "service/office/FuWuCell.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/resident/MyRepaiReportCell.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

namespace {
const QString residentListPath = QStringLiteral("services/GetSelfServiceList.ashx");
const QString submitPath = QStringLiteral("services/AddUserService.ashx");
const QString officeListPath = QStringLiteral("services/GetUserServiceList.ashx");
const QString officeCountPath = QStringLiteral("services/GetUserServiceListCount.ashx");

QJsonArray rows(int count, qint64 firstId = 100)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list << requestRow(firstId + i, 1, QStringLiteral("第%1条报修").arg(i + 1));
    return list;
}

// Where a widget is drawn in the window.
QRect drawnRect(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Walks the rows with the Down key from the first one to the last, as a keyboard user does.
void walkDownToTheLastRow(TableView* table)
{
    table->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(table->focusedRow(), IndexPath({0, 0}));
    const int last = table->numberOfRowsInSection(0) - 1;
    for (int row = 1; row <= last; ++row) {
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->focusedRow(), IndexPath({0, row}));
    }
}

// The first row shown starts at or below the top of the list, so nothing of it lies under the bar or the tab
// strip above the list, and its title is drawn whole.
void checkFirstRowWhole(TableView* table, QLabel* title)
{
    table->layoutIfNeeded();
    TableViewCell* first = table->cellForRowAtIndexPath({0, 0});
    QVERIFY(first && first->isVisible());
    QVERIFY2(drawnRect(first).top() >= drawnRect(table->viewport()).top(),
             qPrintable(QStringLiteral("first row drawn at %1, list starts at %2")
                            .arg(drawnRect(first).top())
                            .arg(drawnRect(table->viewport()).top())));
    QCOMPARE(title->visibleRegion(), QRegion(title->rect()));
}

// The focused row is drawn whole inside the list and above anything laid over the list's bottom.
void checkFocusedRowSeen(TableView* table, const QWidget* over)
{
    table->layoutIfNeeded();
    TableViewCell* cell = table->cellForRowAtIndexPath(table->focusedRow());
    QVERIFY(cell);
    const QRect drawn = drawnRect(cell);
    QVERIFY(drawnRect(table->viewport()).contains(drawn));
    if (over)
        QVERIFY2(drawn.bottom() < drawnRect(over).top(),
                 qPrintable(QStringLiteral("focused row ends at %1, the view over the list starts at %2")
                                .arg(drawn.bottom())
                                .arg(drawnRect(over).top())));
}
} // namespace

// Walking a list's rows with the keys moves it only as far as the focused row needs to be seen: rows that
// fit above what covers the list move nothing, so the first row stays whole under the bar or the tab strip.
class TestListKeyWalk : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<ScreenTest> m_t;

    void startStage()
    {
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
    }

    MyRepairReportViewController* openResidentList()
    {
        auto* list = new MyRepairReportViewController;
        list->setServiceType(1);
        list->setTitle("我的报修");
        m_t->push(list);
        return list;
    }

private slots:
    void initTestCase()
    {
        setUpProgram();
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    void cleanup()
    {
        ModelsManager::sharedInstance()->setAdArray({});
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
        m_server = nullptr;
    }

    // Six requests fit the list; the one filed makes seven, and the last row then reaches into the room the
    // list keeps below its rows for the banner, which is not shown.
    void residentListAfterARequestWasFiled()
    {
        signInResident();
        startStage();
        m_server->setJsonReply(residentListPath, ok(rows(6)));
        MyRepairReportViewController* list = openResidentList();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 6);

        QTest::mouseClick(list->addButton(), Qt::LeftButton);
        auto* form = qobject_cast<RepairReportViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        form->textView()->setPlainText("卫生间灯不亮");
        m_server->setJsonReply(submitPath, ok(QJsonArray(), "提交成功"));
        QJsonArray filed = rows(6);
        filed << requestRow(41, 1, "卫生间灯不亮");
        m_server->setJsonReply(residentListPath, ok(filed));
        form->submitButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->submitButton(), Qt::Key_Space);
        QTRY_COMPARE(m_t->nav()->topViewController(), list);
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 7);
        QVERIFY(!list->bannerView());

        walkDownToTheLastRow(list->tableView());
        auto* first = qobject_cast<MyRepaiReportCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        QVERIFY(first);
        checkFirstRowWhole(list->tableView(), first->titleLabel());
        checkFocusedRowSeen(list->tableView(), nullptr);
        m_t->shot("service_list_walk_resident");
    }

    void staffPendingList()
    {
        signInStaff();
        startStage();
        m_server->setJsonReply(officeCountPath, ok(QJsonObject{{"Count1", 7}}));
        m_server->setJsonReply(officeListPath, ok(rows(7)));
        auto* list = new RepairReportList2ViewController;
        list->setServiceType(1);
        list->setTitle("报修单管理");
        m_t->push(list);
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 7);
        QCOMPARE(list->typeItemView()->selectedIndex(), 0);

        walkDownToTheLastRow(list->tableView());
        auto* first = qobject_cast<FuWuCell*>(list->tableView()->cellForRowAtIndexPath({0, 0}));
        QVERIFY(first);
        checkFirstRowWhole(list->tableView(), first->titleLabel());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(drawnRect(list->typeItemView()).bottom() < drawnRect(first).top());
        checkFocusedRowSeen(list->tableView(), nullptr);
        m_t->shot("service_list_walk_staff");
    }

    // Where the banner does lie over the list, the row walked to under it still comes up above it.
    void rowUnderTheBannerComesAboveIt()
    {
        signInResident();
        ModelsManager::sharedInstance()->setAdArray(
            QJsonArray{QJsonObject{{"ADType", 2}, {"ADImg", "upload/ad/1.png"}, {"ADLink", ""}}});
        startStage();
        m_server->setJsonReply(residentListPath, ok(rows(8)));
        MyRepairReportViewController* list = openResidentList();
        QTRY_COMPARE(list->tableView()->numberOfRowsInSection(0), 8);
        QVERIFY(list->bannerView() && list->bannerView()->isVisible());
        walkDownToTheLastRow(list->tableView());
        checkFocusedRowSeen(list->tableView(), list->bannerView());
    }
};

QTEST_MAIN(TestListKeyWalk)
#include "tst_listkeywalk.moc"
