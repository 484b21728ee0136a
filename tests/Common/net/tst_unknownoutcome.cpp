#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/views/PagedList.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UITableViewCus.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/devices/DeviceListViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QtTest>

using namespace ServiceFixture;

// A change that ended without a reply after its body went out may have been carried out: the user is told
// the outcome is unknown, the lists on the stack (each screen that shows what changes make) are asked again,
// and nothing can be sent until they are in. A change that never went out, and a request that changes
// nothing, fail as before.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
constexpr int kFile = 63; // a resident's request, filed with its photos
const QString kListPath = QStringLiteral("services/GetSelfServiceList.ashx");

QString pathOf(int act)
{
    return NetActionTable::pathByAct(act);
}

// A bare screen around a paged list of the resident's requests.
class RequestsScreen : public SuperViewController
{
public:
    PagedList* list = nullptr;

protected:
    void viewDidLoad() override
    {
        SuperViewController::viewDidLoad();
        auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
        setTableView(table);
        list = new PagedList(
            this, table, QStringLiteral("暂无相关报修信息"),
            [](qint64, qint64, CallbackRequest::CallBackBlock back) {
                return NetDataManager::sharedInstance()->fetchServiceListWithServiceId(0, 0, 1,
                                                                                       std::move(back));
            },
            [](TableView* tableView, const PagedRow& row, int) {
                TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("request");
                if (!cell)
                    cell = new TableViewCell(TableViewCell::Style::Default, "request");
                cell->textLabel()->setText(row.data.value("ServiceContent").toString());
                return cell;
            });
        list->setPaged(false);
    }
};

// What became of one request: its callback, its no-reply block.
struct Outcome
{
    int replies = 0;
    int noReplies = 0;
    void watch(CallbackRequest* request)
    {
        request->setCallBackBlock([this](const QJsonObject&) { ++replies; });
        request->setNoReplyBlock([this] { ++noReplies; });
    }
};

// Counts the posts asking the lists again.
class RefreshPosts : public QObject
{
public:
    RefreshPosts()
    {
        NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                        [this](const Notification& note) {
                                                            ++count;
                                                            act = note.userInfo.value("act").toInt();
                                                        });
    }
    int count = 0;
    int act = -1;
};

// A list screen that shows what changes make, as the app opens it.
Screen* listScreen(const QString& kind)
{
    if (kind == "requests") {
        auto* list = new MyRepairReportViewController;
        list->setServiceType(1);
        return list;
    }
    if (kind == "request detail") {
        auto* detail = new SCRepairDetailViewController;
        detail->setReportInfo(requestRow(41, 1));
        detail->setStatus(1);
        return detail;
    }
    if (kind == "approvals")
        return new ApproveListViewController;
    if (kind == "approval detail") {
        auto* detail = new ApproveDetailViewController;
        detail->setApproveId(5);
        return detail;
    }
    if (kind == "devices")
        return new DeviceListViewController;
    if (kind == "co-owners")
        return new HouseOwnerListViewController;
    return new NoticesListViewController;
}

CallbackRequest* file(bool withPhoto)
{
    FormFields fields;
    fields.set(QStringLiteral("ServiceContent"), QStringLiteral("厨房水管漏水"));
    const QList<QByteArray> photos =
        withPhoto ? QList<QByteArray>{QByteArray(64 * 1024, 'j')} : QList<QByteArray>{};
    return NetDataManager::sharedInstance()->postFileData(fields, kFile, {}, photos, nullptr);
}
} // namespace

class TestUnknownOutcome : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    std::unique_ptr<ScreenTest> m_t;

    NetDataManager* net() { return NetDataManager::sharedInstance(); }

    RequestsScreen* openList()
    {
        m_server->setJsonReply(kListPath, ok());
        auto* screen = new RequestsScreen;
        m_t->push(screen);
        screen->list->reload();
        return QTest::qWaitFor([screen] { return screen->list->page() == 1 && !screen->list->isLoading(); },
                               kWaitMs)
                   ? screen
                   : nullptr;
    }

private slots:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        signInResident();
        m_server = std::make_unique<FixtureServer>();
        m_t = std::make_unique<ScreenTest>();
        m_t->useServer(*m_server);
    }
    void cleanup()
    {
        m_server->releaseHung();
        m_t.reset();
        QVERIFY(finish());
        NetDataManager::destroyInstance();
        m_server.reset();
    }

    void bodyWentOutWithoutReply_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("withPhoto");
        QTest::newRow("closed unanswered") << "closed" << false;
        QTest::newRow("closed unanswered, with a photo") << "closed" << true;
        QTest::newRow("time-out after the upload") << "timeout" << false;
    }
    void bodyWentOutWithoutReply()
    {
        QFETCH(QString, ending);
        QFETCH(bool, withPhoto);
        RequestsScreen* screen = openList();
        QVERIFY(screen);
        QCOMPARE(screen->list->count(), 0);
        const QString filePath = pathOf(kFile);
        if (ending == "closed") {
            m_server->setJsonReply(filePath, ok(QJsonArray(), "提交成功"));
            m_server->closeUnanswered(filePath);
        } else {
            net()->setWholeRequestLimitMs(200);
            m_server->setReply(filePath, FixtureReply::json(ok()).hanging());
        }
        // The list as it is once the request was filed; held back until the test lets it go.
        m_server->setReply(kListPath,
                           FixtureReply::json(ok(QJsonArray{requestRow(41, 1, "厨房水管漏水")})).hanging());
        RefreshPosts posts;
        Outcome outcome;
        outcome.watch(file(withPhoto));

        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(outcome.replies, 0);
        QCOMPARE(ProgressHud::text(), UnknownOutcome::kMessage);
        // The list is asked again, and until it is in nothing can be sent.
        QVERIFY(m_server->waitForRequestsTo(kListPath, 2, kWaitMs));
        QCOMPARE(posts.count, 1);
        QCOMPARE(posts.act, kFile);
        QVERIFY(ProgressHud::isInputHeld());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        m_server->releaseHung();
        QTRY_COMPARE_WITH_TIMEOUT(screen->list->count(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isInputHeld(), kWaitMs);
        QCOMPARE(ProgressHud::text(), UnknownOutcome::kMessage);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        // Filed once: the network did not send it again.
        QCOMPARE(m_server->requestCount(filePath), 1);
        QCOMPARE(m_server->lastRequestTo(filePath).field("ServiceContent"), QStringLiteral("厨房水管漏水"));
        QCOMPARE(m_server->lastRequestTo(filePath).files.size(), withPhoto ? 1 : 0);
    }

    void everyListAsksAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QList<int>>("lists"); // the actions that ask for what the screen shows
        QTest::newRow("resident's requests") << "requests" << false << QList<int>{65};
        QTest::newRow("a request's thread and detail") << "request detail" << true << QList<int>{78, 73};
        QTest::newRow("approvals") << "approvals" << true << QList<int>{42};
        QTest::newRow("an approval's steps and thread") << "approval detail" << true << QList<int>{47, 49};
        QTest::newRow("devices") << "devices" << true << QList<int>{32};
        QTest::newRow("co-owners") << "co-owners" << false << QList<int>{59};
        QTest::newRow("notices") << "notices" << false << QList<int>{19};
    }
    // Each screen that shows what a change makes asks for it again once, and only then is input free.
    void everyListAsksAgain()
    {
        QFETCH(QString, kind);
        QFETCH(bool, staff);
        QFETCH(QList<int>, lists);
        if (staff)
            signInStaff();
        m_server->setDefaultReply(FixtureReply::json(ok()));
        m_t->push(listScreen(kind));
        QVERIFY(QTest::qWaitFor([this] { return net()->runningCount() == 0 && net()->waitingCount() == 0; },
                                kWaitMs));
        QList<int> before;
        for (int act : lists)
            before << m_server->requestCount(pathOf(act));
        const int decide = 43;
        m_server->closeUnanswered(pathOf(decide));
        net()->postData("{}", decide, {});
        QVERIFY(QTest::qWaitFor(
            [this] {
                return ProgressHud::text() == UnknownOutcome::kMessage && !ProgressHud::isInputHeld() &&
                       net()->runningCount() == 0;
            },
            kWaitMs));
        for (int i = 0; i < lists.size(); ++i)
            QCOMPARE(m_server->requestCount(pathOf(lists.at(i))), before.at(i) + 1);
        QCOMPARE(m_server->requestCount(pathOf(decide)), 1);
    }

    // With no list on the stack, input is free again at once.
    void nothingToAskAgain()
    {
        m_server->setJsonReply(pathOf(43), ok());
        m_server->closeUnanswered(pathOf(43));
        RefreshPosts posts;
        Outcome outcome;
        outcome.watch(net()->postData("{}", 43, {}));
        QTRY_COMPARE_WITH_TIMEOUT(posts.count, 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressHud::isInputHeld(), kWaitMs);
        QCOMPARE(outcome.noReplies, 1);
        QCOMPARE(ProgressHud::text(), UnknownOutcome::kMessage);
        QCOMPARE(m_server->requestCount(pathOf(43)), 1);
    }

    // Nothing of it reached a server: an ordinary failure, and no list is asked again.
    void changeThatNeverWentOut()
    {
        RequestsScreen* screen = openList();
        QVERIFY(screen);
        {
            FixtureServer closed; // its port is free again once it goes
            BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), closed.baseUrl());
        }
        RefreshPosts posts;
        Outcome outcome;
        outcome.watch(file(true));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        QVERIFY(!ProgressHud::isInputHeld());
        QCoreApplication::processEvents();
        QCOMPARE(posts.count, 0);
    }

    // A request that changes nothing is still sent again by the network, as before, and fails as before.
    void readingRequestIsTriedAgain()
    {
        RequestsScreen* screen = openList();
        QVERIFY(screen);
        m_server->closeUnanswered(kListPath);
        RefreshPosts posts;
        screen->list->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->list->isLoading(), kWaitMs);
        QVERIFY2(m_server->requestCount(kListPath) > 2,
                 qPrintable(QString::number(m_server->requestCount(kListPath))));
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        QCoreApplication::processEvents();
        QCOMPARE(posts.count, 0);
    }
};

QTEST_MAIN(TestUnknownOutcome)
#include "tst_unknownoutcome.moc"
