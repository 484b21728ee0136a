/*
 * Tests the office's repair-request detail screen against a FixtureServer with canned replies.
 * init signs in staff and creates a fresh server and ScreenTest. It then pushes a plain
 * SuperViewController so that a pop from the detail has a screen to return to. open() sets the
 * replies for the detail and its reply thread, gives the screen a list row and the status of the
 * tab it came from, and pushes it. awaitLoad() waits for the detail request and for every running
 * request to finish. The tests cover the bar button per tab, the dispatch form, the timeliness
 * check and its failures, page-key scrolling and focus, and the header growing.
 */
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableViewCell.h"
#include "service/office/GetOrderViewController.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/shared/RepairReportHeadView.h"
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
// Each path serves both to set the canned reply and to count or inspect the requests sent to it.
const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
const QString replysPath = QStringLiteral("services/GetServiceReply.ashx");
const QString checkPath = QStringLiteral("services/CheckRepairService.ashx");
} // namespace

// The office's request detail: the bar button chosen by the list tab it came from, the dispatch form it
// opens, and the timeliness check.
class TestOfficeDetail : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Reset in cleanup before the server is deleted, so the screens go first.
    std::unique_ptr<ScreenTest> m_t;
    // A QPointer, so it reads null rather than dangling if the navigation deletes the screen.
    QPointer<SuperViewController> m_list;

    // The replies are set before the push so the screen's first requests find them. status is the
    // tab's state and is kept apart from the row's own state.
    SCRepairDetailViewController* open(quint64 status, const QJsonObject& row, const QJsonObject& detail)
    {
        m_server->setJsonReply(replysPath, ok(QJsonArray{reply("已安排师傅")}));
        m_server->setJsonReply(detailPath, ok(QJsonArray{detail}));
        auto* screen = new SCRepairDetailViewController;
        screen->setReportInfo(row);
        screen->setStatus(status);
        m_t->push(screen);
        return screen;
    }

    void awaitLoad()
    {
        // Waits first for the detail request to reach the server, then for the reply to be
        // handled.
        QVERIFY(m_server->waitForRequestsTo(detailPath));
        QTRY_COMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        signInStaff();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        // The list the detail was opened from.
        m_list = new SuperViewController;
        m_t->push(m_list);
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void barButtonByTheRowsTab_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("button");
        // Only status 1 offers "接单" and only status 6 offers "评价"; every other tab shows no bar
        // button.
        QTest::newRow("待处理") << 1 << "接单";
        QTest::newRow("指派中") << 2 << "";
        QTest::newRow("已指派") << 3 << "";
        QTest::newRow("维修中") << 4 << "";
        QTest::newRow("已维修") << 5 << "";
        QTest::newRow("已付款") << 6 << "评价";
        QTest::newRow("已完结") << 7 << "";
    }

    void barButtonByTheRowsTab()
    {
        QFETCH(int, status);
        QFETCH(QString, button);
        // The detail says the request moved on since; the tab it was opened from still decides.
        SCRepairDetailViewController* screen =
            open(status, requestRow(31, status), requestRow(31, 7 - status % 7));
        awaitLoad();
        QCOMPARE(screen->title(), QString("报修单详情"));
        QVERIFY(qobject_cast<RepairReportHeadView*>(screen->contentView()));
        // The detail is asked as user type "2" for request 31, both sent as text.
        QCOMPARE(m_server->lastRequestTo(detailPath).json.value("UserType").toString(), QString("2"));
        QCOMPARE(m_server->lastRequestTo(detailPath).json.value("ServiceID").toString(), QString("31"));
        // A missing button counts as the empty text, matching the rows that expect none.
        QCOMPARE(screen->actionButton() ? screen->actionButton()->text() : QString(), button);
        // The right bar button must be the action button itself, and both are null when there is
        // none.
        QCOMPARE(screen->navigationItem()->rightBarButton(), static_cast<QWidget*>(screen->actionButton()));
        // Screenshots are taken only for the two tabs that have an action.
        if (!button.isEmpty())
            m_t->shot(QStringLiteral("service_office_detail_%1").arg(status == 1 ? "dispatch" : "check"));
    }

    void dispatchOpensTheFormWithTheDetail()
    {
        QJsonObject detail = requestRow(31, 1);
        // Only the detail reply carries this field, so the comparison shows the form received the
        // detail and not the list row.
        detail["UserName"] = "王建国";
        SCRepairDetailViewController* screen = open(1, requestRow(31, 1), detail);
        awaitLoad();
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        auto* form = qobject_cast<GetOrderViewController*>(m_t->nav()->topViewController());
        QVERIFY(form);
        QCOMPARE(form->orderInfo(), detail);
        // Back from the form: the detail as it was, not asked again.
        m_t->nav()->pop(false);
        QTRY_COMPARE(m_t->nav()->topViewController(), screen);
        QCOMPARE(m_server->requestCount(detailPath), 1);
        QCOMPARE(m_server->requestCount(replysPath), 1);
    }

    void timeliness_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("isTimely");
        QTest::newRow("及时") << "及时"
                              << "1";
        QTest::newRow("不及时") << "不及时"
                                << "0";
        // An empty IsTimely marks cancelling, where no request may be sent.
        QTest::newRow("取消") << "取消"
                              << "";
    }

    void timeliness()
    {
        QFETCH(QString, choice);
        QFETCH(QString, isTimely);
        // A success reply with a message that the overlay must show afterwards.
        m_server->setJsonReply(checkPath, ok(QJsonArray(), "评价成功"));
        SCRepairDetailViewController* screen = open(6, requestRow(31, 6), requestRow(31, 6));
        awaitLoad();
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        Alert* sheet = m_t->waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QString("该维修是否及时?"));
        QCOMPARE(sheet->buttonTitles(), QStringList({"及时", "不及时", "取消"}));
        QVERIFY(m_t->pressAlertButton(choice));
        if (isTimely.isEmpty()) {
            // One pass of the event loop gives any stray request a chance to be sent before the
            // count is checked.
            QCoreApplication::processEvents();
            QCOMPARE(m_server->requestCount(checkPath), 0);
            QCOMPARE(m_t->nav()->topViewController(), screen);
            return;
        }
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, checkPath);
        // IsTimely is sent as text, "1" for timely and "0" for not timely; UserID is the signed-in
        // staff account.
        QCOMPARE(sent.json.value("IsTimely").toString(), isTimely);
        QCOMPARE(sent.json.value("ServiceID").toString(), QString("31"));
        QCOMPARE(sent.json.value("UserID").toString(), QString("13900000001"));
        // A successful check pops the detail back to the list screen.
        QTRY_COMPARE(m_t->nav()->topViewController(), m_list.data());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("评价成功"));
    }

    void checkRepliesOfEveryShape_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("refused") << refused("评价失败") << false << "评价失败";
        // Shapes with no overlay are expected to be taken as success and leave the screen; the
        // others must keep the detail open under their overlay.
        for (const OfficeStage::BadShape& shape : OfficeStage::badShapes())
            QTest::newRow(shape.tag) << shape.reply << shape.overlay.isEmpty() << shape.overlay;
    }

    void checkRepliesOfEveryShape()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, left);
        QFETCH(QString, overlay);
        m_server->setJsonReply(checkPath, reply);
        SCRepairDetailViewController* screen = open(6, requestRow(31, 6), requestRow(31, 6));
        awaitLoad();
        QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
        QVERIFY(m_t->pressAlertButton("不及时"));
        QVERIFY(m_server->waitForRequestsTo(checkPath));
        // Waits until the blocking progress state ends, whichever way the reply went.
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
        if (left) {
            QTRY_COMPARE(m_t->nav()->topViewController(), m_list.data());
        } else {
            // On failure the overlay shows the message and the screen stays, so the button must
            // still send a second check.
            QCOMPARE(OfficeStage::overlay(), overlay);
            QCOMPARE(m_t->nav()->topViewController(), screen);
            // The check can be repeated.
            QTest::mouseClick(screen->actionButton(), Qt::LeftButton);
            QVERIFY(m_t->pressAlertButton("及时"));
            QVERIFY(m_server->waitForRequestsTo(checkPath, 2));
        }
    }

    // Page Down and Page Up scroll the thread of replies and leave the focus where it is: Page Down shows
    // the last reply below the fold, Page Up goes back to the top.
    void pageKeysScrollTheThread()
    {
        QJsonArray replies;
        // Thirty replies, more than one screen holds, so paging has somewhere to go.
        for (int i = 1; i <= 30; ++i)
            replies << reply(QStringLiteral("第%1条留言").arg(i));
        m_server->setJsonReply(replysPath, ok(replies));
        m_server->setJsonReply(detailPath, ok(QJsonArray{requestRow(31, 1)}));
        auto* screen = new SCRepairDetailViewController;
        screen->setReportInfo(requestRow(31, 1));
        screen->setStatus(1);
        m_t->push(screen);
        awaitLoad();
        TableView* table = screen->tableView();
        QTRY_COMPARE(table->numberOfRowsInSection(0), int(replies.size()));
        // The window must be active for the synthetic keys to reach it.
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
        QWindow* window = m_t->window()->windowHandle();
        // One Tab puts the focus somewhere; the paging must leave it on that same widget.
        WindowKeys::click(window, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        const int top = table->contentOffsetY();
        const IndexPath last{0, int(replies.size()) - 1};
        // Pages down until the table has a cell for the last reply, at most 40 times. Each page
        // must raise the offset, so a page that does not scroll fails at once instead of spinning
        // through the loop.
        for (int page = 0; page < 40 && !table->cellForRowAtIndexPath(last); ++page) {
            const int before = table->contentOffsetY();
            WindowKeys::click(window, Qt::Key_PageDown);
            table->layoutIfNeeded();
            QVERIFY2(table->contentOffsetY() > before, qPrintable(QStringLiteral("page %1").arg(page + 1)));
            QCOMPARE(QApplication::focusWidget(), focus);
        }
        TableViewCell* cell = table->cellForRowAtIndexPath(last);
        QVERIFY(cell && cell->isVisible());
        // The last reply's cell must actually lie inside the visible viewport, not merely exist.
        QVERIFY(table->viewport()->rect().intersects(cell->geometry()));
        // Pages back up until the original offset is reached, and the compare after it requires an
        // exact return.
        for (int page = 0; page < 40 && table->contentOffsetY() > top; ++page)
            WindowKeys::click(window, Qt::Key_PageUp);
        QCOMPARE(table->contentOffsetY(), top);
        QCOMPARE(QApplication::focusWidget(), focus);
    }

    // With the focus on a reply, Page Down and Page Up keep it in sight, with its ring whole: a page that
    // takes the focused reply out of view, or under the 留言 header the list keeps at its top, moves the
    // focus to a reply in view; Up and Down bring a reply out from under the header.
    void pageKeysKeepTheFocusedReplyInSight()
    {
        QJsonArray replies;
        for (int i = 1; i <= 10; ++i)
            replies << reply(QStringLiteral("第%1条留言").arg(i));
        m_server->setJsonReply(replysPath, ok(replies));
        m_server->setJsonReply(detailPath, ok(QJsonArray{requestRow(31, 1)}));
        auto* screen = new SCRepairDetailViewController;
        screen->setReportInfo(requestRow(31, 1));
        screen->setStatus(1);
        m_t->push(screen);
        awaitLoad();
        TableView* table = screen->tableView();
        QTRY_COMPARE(table->numberOfRowsInSection(0), int(replies.size()));
        m_t->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_t->window()));
        QWindow* window = m_t->window()->windowHandle();
        // Tabs until the table itself holds the focus, at most 30 times.
        for (int i = 0; i < 30 && !table->hasFocus(); ++i)
            WindowKeys::click(window, Qt::Key_Tab);
        QVERIFY(table->hasFocus());
        // Yields an empty string when the focus ring is whole; otherwise the fault is prefixed
        // with the key step, so a failed compare names the key that broke it.
        const auto ringWhole = [&](const QString& after) {
            const QString fault = TabWalk::ringFault(m_t->window(), TabWalk::markedBy(table));
            return fault.isEmpty() ? QString() : after + QStringLiteral(": ") + fault;
        };
        QCOMPARE(ringWhole(QStringLiteral("Tab")), QString());
        const int top = table->contentOffsetY();
        // Records the focused row after each page, so the test can check that the focus moved down
        // along with the view.
        QList<int> rows{table->focusedRow().row};
        // Stops once the focus is on the last reply or a page no longer scrolls, which happens at
        // the end of the thread.
        for (int page = 1; page < 10 && table->focusedRow().row < int(replies.size()) - 1; ++page) {
            const int before = table->contentOffsetY();
            WindowKeys::click(window, Qt::Key_PageDown);
            table->layoutIfNeeded();
            if (table->contentOffsetY() == before)
                break;
            QCOMPARE(ringWhole(QStringLiteral("Page Down %1").arg(page)), QString());
            rows << table->focusedRow().row;
        }
        // The pages went down the thread, and the focus with them.
        QVERIFY2(table->contentOffsetY() > top && rows.last() > rows.first(),
                 qPrintable(QStringLiteral("focused rows %1 to %2").arg(rows.first()).arg(rows.last())));
        // Up walks back under the header: the list scrolls the reply out from under it.
        for (int i = 0; i < 3 && table->focusedRow().row > 0; ++i) {
            WindowKeys::click(window, Qt::Key_Up);
            table->layoutIfNeeded();
            QCOMPARE(ringWhole(QStringLiteral("Up %1").arg(i + 1)), QString());
        }
        for (int page = 1; page < 10 && table->contentOffsetY() > top; ++page) {
            WindowKeys::click(window, Qt::Key_PageUp);
            table->layoutIfNeeded();
            QCOMPARE(ringWhole(QStringLiteral("Page Up %1").arg(page)), QString());
        }
        QCOMPARE(table->contentOffsetY(), top);
        // After paging back up, the table still holds the focus.
        QCOMPARE(QApplication::focusWidget(), table);
    }

    void headerGrowsWithTheDetail()
    {
        QJsonObject detail = requestRow(31, 1);
        // Long text and five '#'-separated picture paths make the loaded header taller than the
        // one built from the list row.
        detail["ServiceContent"] = QString("厨房水管漏水，").repeated(12);
        detail["ServicePic"] =
            "upload/s/p0.jpg#upload/s/p1.jpg#upload/s/p2.jpg#upload/s/p3.jpg#upload/s/p4.jpg";
        auto* screen = new SCRepairDetailViewController;
        screen->setReportInfo(requestRow(31, 1));
        screen->setStatus(1);
        m_server->setJsonReply(replysPath, ok(QJsonArray()));
        // The detail reply is held back, so the header can be measured before the detail arrives.
        m_server->setReply(detailPath, FixtureReply::json(ok(QJsonArray{detail})).hanging());
        m_t->push(screen);
        QVERIFY(m_server->waitForRequestsTo(detailPath));
        const int before = screen->tableView()->tableHeaderView()->height();
        // The table header is kept 15 taller than the content view.
        QCOMPARE(before, screen->contentView()->height() + 15);
        m_server->releaseHung();
        // Five images parsed from the picture paths show that the detail has been applied.
        QTRY_COMPARE(screen->contentView()->imageArray().size(), 5);
        QVERIFY(screen->tableView()->tableHeaderView()->height() > before);
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), screen->contentView()->height() + 15);
    }
};

QTEST_MAIN(TestOfficeDetail)
#include "tst_officedetail.moc"
