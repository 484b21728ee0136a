/*
 * Tests the resident's community service list against a FixtureServer: the request it sends, what
 * each kind of reply to a pull-to-refresh does to the rows, the overlay and the session, and
 * opening a row's page in a web view. Stage connects the server to a ScreenTest and pushes a plain
 * SuperViewController first, so the list that open() pushes sits above another screen. Each test
 * signs in through ResidentFixture before building its Stage, and init and cleanup give every test
 * a fresh start and check that it finished.
 */
#include "app/resident/ServiceViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"
#include "platform/WebView.h"
#include "tests/app/resident/ResidentFixture.h"
#include "tests/support/WebTest.h"

#include <QPointer>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

namespace {
// The endpoint the list requests, resolved once through NetActionTable.
const QString kPath = pathOf(57);

// One entry of the reply's Data list: STitle becomes the row text and SContent the page path
// opened for the row.
QJsonObject service(const QString& title, const QString& page)
{
    return QJsonObject{{"STitle", title}, {"SContent", page}};
}

const QJsonArray kServices{service("家政保洁", "mobile/service/clean.html"),
                           service("维修预约", "mobile/service/repair.html")};

QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        // A missing cell appears as "?", so the comparison reports it instead of dereferencing
        // null.
        texts << (cell ? cell->textLabel()->text() : QStringLiteral("?"));
    }
    return texts;
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        // A screen below the list, so the list is never the root of the stack.
        t.push(new SuperViewController);
    }
    void open()
    {
        list = new ServiceViewController;
        t.push(list);
    }
    FixtureServer server;
    ScreenTest t;
    // QPointer becomes null if the list is destroyed.
    QPointer<ServiceViewController> list;
};
} // namespace

// The resident's community services against a real server.
class TestCommunityServices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-services"), m_dir.filePath("settings")));
    }
    void init() { freshStart(m_dir); }
    void cleanup() { QVERIFY(finish()); }

    void asksForTheServicesOfTheCurrentEstate_data()
    {
        QTest::addColumn<qint64>("houseId");
        QTest::addColumn<qint64>("courtId");
        QTest::addColumn<QString>("sent");
        QTest::newRow("current house") << qint64(1200) << qint64(7) << "7";
        QTest::newRow("no current house") << qint64(0) << qint64(0) << "0";
    }
    void asksForTheServicesOfTheCurrentEstate()
    {
        QFETCH(qint64, houseId);
        QFETCH(qint64, courtId);
        QFETCH(QString, sent);
        signIn(houseId, courtId);
        Stage s;
        // hanging() holds the reply until releaseHung, so the overlay text and the request can be
        // checked while the load is still under way.
        s.server.setReply(kPath, FixtureReply::json(ok(kServices)).hanging());
        s.open();
        QCOMPARE(s.list->title(), QStringLiteral("社区服务"));
        QCOMPARE(s.list->tableView()->rowHeight(), 46.0);
        QCOMPARE(overlay(), QStringLiteral("请稍候..."));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kPath);
        // The estate id is sent as text; with no current house it is "0".
        QCOMPARE(r.json.value("VillageID").toString(), sent);
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13800000001"));
        s.server.releaseHung();
        QTRY_COMPARE(rowTexts(s.list->tableView()), (QStringList{"家政保洁", "维修预约"}));
        QVERIFY(!ProgressHud::isVisible());
        if (houseId)
            s.t.shot("app_community_services");
    }

    // A pull after a first list: what each reply does.
    void reply_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("toLogin");
        const QStringList before{"家政保洁", "维修预约"};
        QTest::newRow("unchanged") << ok(kServices) << before << "" << false;
        QTest::newRow("new list") << ok(QJsonArray{service("快递代收", "p")}) << QStringList{"快递代收"} << ""
                                  << false;
        QTest::newRow("empty") << ok(QJsonArray()) << QStringList() << "" << false;
        // Data that is not a list clears the rows just as an empty list does.
        QTest::newRow("Data not a list") << ok(QJsonObject{}) << QStringList() << "" << false;
        QTest::newRow("refused") << refused("暂无权限") << before << "暂无权限" << false;
        // A refusal without Result keeps the rows and shows the overlay with empty text.
        QTest::newRow("refused without text") << QJsonObject{{"isSuccess", 0}} << before << "" << false;
        QTest::newRow("expired") << expired() << before << "请先登录" << true;
    }
    void reply()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        QFETCH(bool, toLogin);
        signIn();
        Stage s;
        // The queued reply answers the first load with the two services; the reply set after it
        // answers the pull.
        s.server.enqueueReply(kPath, FixtureReply::json(ok(kServices)));
        s.server.setJsonReply(kPath, reply);
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        s.list->refreshControl()->beginRefreshing();
        // Emitting valueChanged stands for the user's pull, once beginRefreshing has put the
        // control into its refreshing state.
        emit s.list->refreshControl()->valueChanged();
        // Two requests: the first load and the pull.
        QVERIFY(s.server.waitForRequestsTo(kPath, 2));
        QTRY_VERIFY(!s.list->refreshControl()->isRefreshing());
        QTRY_COMPARE(onLogin(s.t), toLogin);
        QCOMPARE(rowTexts(s.list->tableView()), rows);
        // An empty list shows no tip.
        QVERIFY(!s.list->tipLabel() || !s.list->tipLabel()->isVisible());
        // The refusal without text is the one case with an empty message where the overlay is
        // still expected, showing empty text.
        if (message.isEmpty() && QByteArray(QTest::currentDataTag()) != "refused without text")
            QVERIFY(!ProgressHud::isVisible());
        else
            QCOMPARE(ProgressHud::text(), message);
    }

    void aRowOpensTheServicePage()
    {
        signIn();
        Stage s;
        s.server.serveStatic(
            "mobile/service/clean.html",
            WebTest::html("<h2>家政保洁</h2><p id='p'>每周二、周五上门服务。</p>", "<meta charset='utf-8'>"),
            "text/html; charset=utf-8");
        s.server.setJsonReply(kPath, ok(kServices));
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        // The page is read right after selecting, so the push must happen during the call.
        s.list->tableView()->selectRowAtIndexPath({0, 0});
        auto* page = qobject_cast<NoticeDetail2ViewController*>(s.t.nav()->topViewController());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("详情"));
        const QString address = s.server.baseUrl() + "mobile/service/clean.html";
        // The address joins the server's base URL with the row's SContent.
        QCOMPARE(page->fullUrl(), address);
        QVERIFY(page->webView());
        QVERIFY(WebTest::waitForPage(page->webView(), address));
        QCOMPARE(WebTest::evaluate(page->webView(), "document.getElementById('p').innerText").toString(),
                 QStringLiteral("每周二、周五上门服务。"));
        s.t.shot("app_community_service_page");
    }
};

QTEST_MAIN(TestCommunityServices)
#include "tst_communityservices.moc"
