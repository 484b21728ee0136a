/*
 * Drives the grab list screen and the grab detail screen against an in-process fixture server,
 * checking offer paging, the expected-arrival panel, the remark and what each kind of grab reply
 * leads to. init() gives each test a fresh signed-in staff user, server and ScreenTest; cleanup()
 * drops the screens first, then checks finish() and deletes the server. offer() and offers() build
 * list rows, openDetail() pushes a detail screen whose completion block counts into m_blockCalls,
 * and pickNow() opens the date panel and confirms the time it shows. DatePanel reads a fixed
 * clock, so every confirmed time is known in advance.
 */
#include "Common/views/PagedList.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/UITableViewCus.h"
#include "app/accounts/LoginViewController.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"
#include "service/resident/MyRepaiReportCell.h"
#include "service/worker/QianDanDetailViewController.h"
#include "service/worker/QiangDanDetailView.h"
#include "service/worker/QiangDanViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ServiceFixture;

// Needed so FixtureReply can be a QTest data column in badShapedGrabReplies_data.
Q_DECLARE_METATYPE(FixtureReply)

namespace {
// Endpoint paths the fixture server matches requests and replies on: the offer list and the grab.
const QString listPath = QStringLiteral("services/GetRepairManAcceptList.ashx");
const QString grabPath = QStringLiteral("services/AcceptedServiceRepair.ashx");
// Fixed clock for DatePanel; the time carries 42 seconds so the tests can see that confirming
// drops them (08:07:42 becomes "08:07").
const QDateTime kNow(QDate(2026, 12, 3), QTime(8, 7, 42));

// One offer row built on requestRow with fixed contact and house fields; the title ends in the id,
// so offer(23) can be told from its neighbours. pics goes into ServicePic as given and defaults to
// an empty string.
QJsonObject offer(qint64 id, const QString& pics = QString())
{
    QJsonObject row = requestRow(id, 1, QStringLiteral("厨房水管漏水%1").arg(id));
    row["UserName"] = "孙丽";
    row["UserTel"] = "13800000009";
    row["HouseInfo"] = "翠湖花园5号楼1单元";
    row["ServicePic"] = pics;
    return row;
}

// Consecutive offers starting at id first: offers(21, 4) gives ids 21 to 24, and a count of 0
// gives an empty array.
QJsonArray offers(int first, int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows << offer(first + i);
    return rows;
}

// Lays the table out before asking for the cell, since cells may not exist until layout, and
// returns a marker text instead of dereferencing a missing cell.
QString rowText(TableView* table, int row)
{
    table->layoutIfNeeded();
    TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
    return cell ? cell->textLabel()->text() : QStringLiteral("<no cell>");
}
} // namespace

// The grab list and the grab detail: paging of the offers, the expected arrival time, the remark, the grab
// and what follows it.
class TestGrab : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    // Reset in cleanup() before the server is deleted, so the screens let go of the server first.
    std::unique_ptr<ScreenTest> m_t;
    // Counts calls of the detail's completion block; zeroed in init() so each test sees only its
    // own grabs.
    int m_blockCalls = 0;

    // Pushes a detail screen for row with a block that increments m_blockCalls, so tests can
    // assert how often a grab's outcome runs it.
    QianDanDetailViewController* openDetail(const QJsonObject& row)
    {
        auto* detail = new QianDanDetailViewController;
        detail->setReportInfo(row);
        detail->setBlock([this] { ++m_blockCalls; });
        m_t->push(detail);
        return detail;
    }

    // Opens the panel and takes the time shown with "确定".
    void pickNow(QianDanDetailViewController* detail)
    {
        // Row 0 is the arrival-time row, and selecting it opens the date panel. A failing QVERIFY
        // here returns only from this helper, not from the calling test.
        detail->tableView()->selectRowAtIndexPath({0, 0});
        QVERIFY(detail->datePickerContentView() && detail->datePickerContentView()->isShown());
        QTest::mouseClick(detail->datePickerContentView()->okButton(), Qt::LeftButton);
    }

private slots:
    // The clock makes DatePanel see kNow, and registering the login screen gives a session-expired
    // reply a screen to navigate to (the toLogin rows).
    void initTestCase()
    {
        setUpProgram();
        DatePanel::setClock([] { return kNow; });
        FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    }
    // An empty function puts DatePanel back on its default clock.
    void cleanupTestCase() { DatePanel::setClock({}); }
    void init()
    {
        signInStaff();
        m_server = new FixtureServer;
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
        m_blockCalls = 0;
    }
    void cleanup()
    {
        m_t.reset();
        QVERIFY(finish());
        delete m_server;
    }

    void listPagesAndOpensTheOffer()
    {
        // The first list reply hangs, so the busy HUD text can be checked while the request is
        // still pending.
        m_server->setReply(listPath, FixtureReply::json(ok(offers(1, 20))).hanging());
        auto* list = new QiangDanViewController;
        m_t->push(list);
        QCOMPARE(list->title(), QString("抢单"));
        QCOMPARE(ProgressHud::text(), QString("请稍候..."));
        // Paging parameters are sent as strings: page "1", size "20", and the signed-in user's id.
        FixtureRequest asked = ScreenTest::awaitRequest(*m_server, listPath);
        QCOMPARE(asked.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(asked.json.value("PageIndex").toString(), QString("1"));
        QCOMPARE(asked.json.value("PageSize").toString(), QString("20"));
        // A plain reply with the same page is set before the hung request is released, so later
        // list requests no longer hang.
        m_server->setJsonReply(listPath, ok(offers(1, 20)));
        m_server->releaseHung();
        QTRY_COMPARE(list->dataArray().size(), 20);
        QVERIFY(!ProgressHud::isVisible());

        TableView* table = list->tableView();
        QCOMPARE(table->rowHeight(), 60.0);
        QCOMPARE(table->contentInset().bottom(), 55);
        table->layoutIfNeeded();
        // Row 1 holds offer 2, hence the title ending in 2 and the number label "报修单号：2".
        auto* cell = qobject_cast<MyRepaiReportCell*>(table->cellForRowAtIndexPath({0, 1}));
        QVERIFY(cell);
        QCOMPARE(cell->titleLabel()->text(), QString("厨房水管漏水2"));
        QCOMPARE(cell->timeLabel()->text(), QString("2026-12-01 09:30"));
        QCOMPARE(cell->statusLabel()->text(), QString("报修单号：2"));
        QCOMPARE(cell->statusLabel()->geometry(), QRect(137, 36, 175, 21));
        QVERIFY(cell->noLabel()->isHidden());
        // A full page of 20 keeps the more button, since another page may follow.
        QVERIFY(list->pagedList()->moreButton());
        m_t->shot("service_grab_list");

        // A short second page of 4 ends the paging: 24 rows, PageIndex "2", and the more button
        // disappears.
        m_server->setJsonReply(listPath, ok(offers(21, 4)));
        QTest::mouseClick(list->pagedList()->moreButton(), Qt::LeftButton);
        QTRY_COMPARE(list->dataArray().size(), 24);
        QCOMPARE(m_server->lastRequestTo(listPath).json.value("PageIndex").toString(), QString("2"));
        QCOMPARE(list->page(), 2);
        QVERIFY(!list->pagedList()->moreButton());

        // A row opens its offer; coming back without a grab asks for nothing.
        table->selectRowAtIndexPath({0, 22});
        // Rows 0 to 19 hold ids 1 to 20 and rows 20 to 23 hold ids 21 to 24, so row 22 opens
        // offer(23).
        auto* detail = qobject_cast<QianDanDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->reportInfo(), offer(23));
        QVERIFY(detail->block());
        // Going back without a grab must not reload the list; processEvents lets any queued reload
        // go out before the count is compared again.
        const int requests = m_server->requestCount(listPath);
        m_t->nav()->pop(false);
        QCoreApplication::processEvents();
        QCOMPARE(m_server->requestCount(listPath), requests);
        QCOMPARE(list->dataArray().size(), 24);
    }

    // ServicePic is split on '#': an empty string gives no photos, a trailing '#' adds no empty
    // photo, and nine parts show that there is no cap.
    void headShowsTheOffer_data()
    {
        QTest::addColumn<QString>("pics");
        QTest::addColumn<int>("photos");
        QTest::newRow("no photos") << "" << 0;
        QTest::newRow("two, joined by #") << "upload/s/a.jpg#upload/s/b.jpg#" << 2;
        QTest::newRow("nine, no limit") << "1#2#3#4#5#6#7#8#9" << 9;
    }
    void headShowsTheOffer()
    {
        QFETCH(QString, pics);
        QFETCH(int, photos);
        auto* detail = openDetail(offer(42, pics));
        QCOMPARE(detail->title(), QString("报修单详情"));
        QiangDanDetailView* head = detail->headView();
        QCOMPARE(head->timeLabel()->text(), QString("2026-12-01 09:30"));
        QCOMPARE(head->nameLabel()->text(), QString("孙丽"));
        QCOMPARE(head->phoneLabel()->text(), QString("13800000009"));
        QCOMPARE(head->addressLabel()->text(), QString("翠湖花园5号楼1单元"));
        QCOMPARE(head->idLabel()->text(), QString("42"));
        QCOMPARE(head->contentLabel()->text(), QString("厨房水管漏水42"));
        QCOMPARE(head->imageArray().size(), photos);
        const QLabel* content = head->contentLabel();
        const int contentBottom = content->y() + content->height();
        // Without photos the head ends 10 below the content label; with photos the photo row
        // starts 5 higher than that, and the head ends 10 below the row.
        if (photos == 0) {
            QVERIFY(!head->photoRow());
            QCOMPARE(head->height(), contentBottom + 10);
        } else {
            QCOMPARE(head->photoRow()->y(), contentBottom + 10 - 5);
            QCOMPARE(head->height(), head->photoRow()->y() + head->photoRow()->height() + 10);
        }
        // The header sits in a container 15 taller.
        QCOMPARE(detail->tableView()->tableHeaderView()->height(), head->height() + 15);
        // Until a time is confirmed, the row shows the placeholder text.
        QCOMPARE(rowText(detail->tableView(), 0), QString("预计到达时间：点击选择"));
        if (photos == 2)
            m_t->shot("service_grab_detail");
    }

    void confirmAtOnceTakesNowToTheMinute()
    {
        auto* detail = openDetail(offer(42));
        detail->tableView()->selectRowAtIndexPath({0, 0});
        DatePanel* panel = detail->datePickerContentView();
        QVERIFY(panel && panel->isShown());
        QCOMPARE(panel->height(), 256);
        // Opening the panel alone sets no arrival time.
        QVERIFY(detail->arriveTime().isNull());
        m_t->shot("service_grab_time_panel");
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        QCOMPARE(detail->arriveTime(), QString("2026-12-03 08:07"));
        // The panel closes some time after the click, so the check polls.
        QTRY_VERIFY(!panel->isShown());
        QCOMPARE(rowText(detail->tableView(), 0), QString("预计到达时间：2026-12-03 08:07"));
        // Reopened, the panel keeps the last time.
        panel->picker()->setDateTime(QDateTime(QDate(2026, 11, 30), QTime(17, 45)));
        detail->tableView()->selectRowAtIndexPath({0, 0});
        QCOMPARE(detail->datePickerContentView(), panel);
        QCOMPARE(panel->dateTime(), QDateTime(QDate(2026, 11, 30), QTime(17, 45)));
    }

    void scrollClosesThePanelAndKeepsTheTime()
    {
        // A long description makes the offer taller than the screen.
        QJsonObject row = offer(42, "1#2#3#4#5#6#7#8#9#10#11#12");
        // 200 repetitions plus 12 photos make the header taller than the screen, so
        // setContentOffsetY really scrolls.
        row["ServiceContent"] = QString("漏水").repeated(200);
        auto* detail = openDetail(row);
        detail->tableView()->selectRowAtIndexPath({0, 0});
        DatePanel* panel = detail->datePickerContentView();
        // A time in the past can be chosen.
        panel->picker()->setDateTime(QDateTime(QDate(2026, 11, 2), QTime(6, 30)));
        // While the panel is shown, each picker change already updates arriveTime, without "确定".
        QCOMPARE(detail->arriveTime(), QString("2026-11-02 06:30"));
        QVERIFY(panel->isShown());
        panel->picker()->setDateTime(QDateTime(QDate(2026, 11, 2), QTime(7, 15)));
        QVERIFY(panel->isShown());
        // Scrolling closes the open panel and keeps the last time picked.
        detail->tableView()->setContentOffsetY(120);
        QTRY_VERIFY(!panel->isShown());
        QCOMPARE(detail->arriveTime(), QString("2026-11-02 07:15"));
        // Scrolling with the panel down does nothing.
        detail->tableView()->setContentOffsetY(0);
        QCOMPARE(detail->arriveTime(), QString("2026-11-02 07:15"));
        QVERIFY(!panel->isShown());
    }

    // Without a time, the grab shows an error, and even after events are processed no grab request
    // has gone out.
    void grabWithoutTimeSendsNothing()
    {
        auto* detail = openDetail(offer(42));
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("请选择预计到达时间"));
        QCoreApplication::processEvents();
        QCOMPARE(m_server->requestCount(grabPath), 0);
    }

    // Columns hold what is typed and the remark expected in the request; a trailing line break
    // must survive.
    void grabSendsAndReturnsToTheList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("remark");
        QTest::newRow("no remark") << ""
                                   << "";
        QTest::newRow("a remark") << "下午到"
                                  << "下午到";
        QTest::newRow("a remark ending in a line break") << "下午到\n"
                                                         << "下午到\n";
    }
    void grabSendsAndReturnsToTheList()
    {
        QFETCH(QString, typed);
        QFETCH(QString, remark);
        // Two pages, 40 rows, are loaded first, so the reload after the grab can be seen to
        // replace the rows rather than add to them.
        m_server->setJsonReply(listPath, ok(offers(1, 20)));
        auto* list = new QiangDanViewController;
        m_t->push(list);
        QTRY_COMPARE(list->dataArray().size(), 20);
        m_server->setJsonReply(listPath, ok(offers(21, 20)));
        QTest::mouseClick(list->pagedList()->moreButton(), Qt::LeftButton);
        QTRY_COMPARE(list->dataArray().size(), 40);

        // Row 4 holds offer 5, hence ServiceID "5" in the request.
        list->tableView()->selectRowAtIndexPath({0, 4});
        auto* detail = qobject_cast<QianDanDetailViewController*>(m_t->nav()->topViewController());
        QVERIFY(detail);
        pickNow(detail);
        PlaceholderTextView* text = detail->textView();
        QVERIFY(text);
        QCOMPARE(text->placeholder(), QString("点击输入备注"));
        text->setFocus();
        // Registers the text view as the keyboard's editing widget, so the effect of Return on the
        // keyboard can be checked.
        Keyboard::beginEditing(text);
        // A line break goes in as a Return key press, through the view's own key handling; every
        // other character is inserted directly.
        for (const QChar c : typed) {
            if (c == '\n')
                QTest::keyClick(text, Qt::Key_Return);
            else
                text->insertPlainText(QString(c));
        }
        QCOMPARE(text->toPlainText(), remark);
        // The return key closes the keyboard and leaves its line break in the remark.
        QCOMPARE(Keyboard::editingWidget() == nullptr, typed.endsWith('\n'));

        m_server->setJsonReply(grabPath, ok(QJsonArray(), "接单成功"));
        // The reload after the grab is answered with 3 offers.
        m_server->setJsonReply(listPath, ok(offers(2, 3)));
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        // The blocking busy HUD is up right after the click, before any reply.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        const FixtureRequest sent = ScreenTest::awaitRequest(*m_server, grabPath);
        QCOMPARE(sent.json.value("UserID").toString(), QString("13900000001"));
        QCOMPARE(sent.json.value("ServiceID").toString(), QString("5"));
        QCOMPARE(sent.json.value("ExpectReachTime").toString(), QString("2026-12-03 08:07"));
        // Remarks is sent even when the remark is empty.
        QVERIFY(sent.json.contains("Remarks"));
        QCOMPARE(sent.json.value("Remarks").toString(), remark);

        QTRY_COMPARE(m_t->nav()->topViewController(), list);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QString("接单成功"));
        // The list asks for page 1 again (the success message stays over it, no busy overlay) and shows only
        // that page.
        QVERIFY(m_server->waitForRequestsTo(listPath, 3));
        QCOMPARE(m_server->lastRequestTo(listPath).json.value("PageIndex").toString(), QString("1"));
        QTRY_COMPARE(list->dataArray().size(), 3);
    }

    void successCallsTheBlockOnceThenPops()
    {
        auto* below = new QiangDanViewController;
        // The list below gets an empty ok() reply; only the pop and the block matter here.
        m_server->setJsonReply(listPath, ok());
        m_t->push(below);
        auto* detail = openDetail(offer(42));
        pickNow(detail);
        m_server->setJsonReply(grabPath, ok(QJsonArray(), "接单成功"));
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QTRY_COMPARE(m_t->nav()->topViewController(), below);
        // The block runs exactly once for one successful grab.
        QCOMPARE(m_blockCalls, 1);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
    }

    void failureKeepsTheInput()
    {
        auto* detail = openDetail(offer(42));
        pickNow(detail);
        detail->textView()->setPlainText("明早到");
        // A refused reply shows its Result as the error text and leaves the screen, the time and
        // the remark unchanged.
        m_server->setJsonReply(grabPath, refused("该报修单已被其他师傅接单"));
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QString("该报修单已被其他师傅接单"));
        QCOMPARE(m_t->nav()->topViewController(), detail);
        QCOMPARE(m_blockCalls, 0);
        QCOMPARE(detail->arriveTime(), QString("2026-12-03 08:07"));
        QCOMPARE(detail->textView()->toPlainText(), QString("明早到"));

        // Without any reply the screen stays as well, ready for another try.
        m_server->setReply(grabPath, FixtureReply::dropped());
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
        QCOMPARE(m_t->nav()->topViewController(), detail);

        m_server->setJsonReply(grabPath, ok(QJsonArray(), "接单成功"));
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        // The detail was pushed straight onto the root, so success goes back there; the request
        // carries the kept time and remark, and the two failed tries never ran the block.
        QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
        const FixtureRequest last = m_server->lastRequestTo(grabPath);
        QCOMPARE(last.json.value("ExpectReachTime").toString(), QString("2026-12-03 08:07"));
        QCOMPARE(last.json.value("Remarks").toString(), QString("明早到"));
        QCOMPARE(m_blockCalls, 1);
    }

    void leavingBeforeTheReplyDropsIt()
    {
        auto* detail = openDetail(offer(42));
        pickNow(detail);
        m_server->setReply(grabPath, FixtureReply::json(ok()).hanging());
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(grabPath));
        m_t->nav()->pop(false);
        // Runs pending deferred deletions, so the popped screen is gone before the hung reply is
        // released and arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server->releaseHung();
        QVERIFY(finish());
        QCOMPARE(m_blockCalls, 0);
        QCOMPARE(m_t->nav()->topViewController(), m_t->root());
    }

    void badShapedGrabReplies_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<bool>("grabbed");
        QTest::addColumn<bool>("toLogin");
        // A text "1" for isSuccess still counts as success, and so does a Result that is not text.
        QTest::newRow("isSuccess as text")
            << FixtureReply::json({{"isSuccess", "1"}, {"Result", "好"}}) << true << false;
        QTest::newRow("Result not a text")
            << FixtureReply::json({{"isSuccess", 1}, {"Result", QJsonArray{1}}}) << true << false;
        // A missing or object isSuccess, a non-JSON body and a JSON array all count as failure and
        // keep the detail screen.
        QTest::newRow("isSuccess missing") << FixtureReply::json({{"Result", "?"}}) << false << false;
        QTest::newRow("isSuccess an object")
            << FixtureReply::json({{"isSuccess", QJsonObject{}}}) << false << false;
        QTest::newRow("not JSON") << FixtureReply::text("<html>502</html>") << false << false;
        QTest::newRow("a list") << FixtureReply::bytes("[1,2]", "application/json") << false << false;
        // isSuccess -2 sends the user to the login screen instead.
        QTest::newRow("session expired")
            << FixtureReply::json({{"isSuccess", -2}, {"Result", "请重新登录"}}) << false << true;
    }
    void badShapedGrabReplies()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(bool, grabbed);
        QFETCH(bool, toLogin);
        auto* detail = openDetail(offer(42));
        pickNow(detail);
        m_server->setReply(grabPath, reply);
        QTest::mouseClick(detail->grabButton(), Qt::LeftButton);
        QVERIFY(m_server->waitForRequestsTo(grabPath));
        // Waits until the HUD leaves the busy state before judging where the navigation ended.
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
        QVERIFY(finish());
        QCOMPARE(m_blockCalls, grabbed ? 1 : 0);
        if (toLogin)
            QTRY_VERIFY(qobject_cast<LoginViewController*>(m_t->nav()->topViewController()));
        else if (grabbed)
            QTRY_COMPARE(m_t->nav()->topViewController(), m_t->root());
        else
            QCOMPARE(m_t->nav()->topViewController(), detail);
    }
};

QTEST_MAIN(TestGrab)
#include "tst_grab.moc"
