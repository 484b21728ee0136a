/*
 * Tests the notices list and its two detail screens against a fixture server, using a real web
 * view for served pages in the web detail. The list is pushed through a Stage onto a
 * SuperViewController root. Which server path it asks, and which keys the request carries, depend
 * on how SignIn signed the user in. The tests cover the first load, pull-to-refresh replies, the
 * notices banner, opening rows and banner links, the page address length limit, Alt+Left
 * navigation out of a page, and the native detail's layout of a notice's own text.
 */
#include "Common/views/BannerView.h"
#include "Common/views/NoticesCell.h"
#include "Common/web/WebViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "office/notices/NoticeDetailViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/RefreshControl.h"
#include "platform/ScrollView.h"
#include "platform/WebView.h"
#include "tests/app/resident/ResidentFixture.h"
#include "tests/support/WebTest.h"
#include "tests/support/WindowKeys.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

using namespace SignIn;
using namespace Resident;

namespace {
// Residents' source; kStaffPath is the staff one. source() checks that a list only ever asks one
// of them.
const QString kResidentPath = pathOf(19);
const QString kStaffPath = pathOf(20);

// One notice row with a fixed author. Contents holds a page path relative to the server base,
// which the web detail opens.
QJsonObject notice(const QString& title, const QString& time, const QString& contents)
{
    return QJsonObject{
        {"Title", title}, {"CreateTime", time}, {"Contents", contents}, {"AuthorName", "物业办"}};
}

const QJsonArray kNotices{notice("停水通知", "2026-12-01 09:00", "mobile/notice/1.html"),
                          notice("电梯检修", "2026-12-02 10:30", "mobile/notice/2.html")};

// Reads each row as "title|time". A cell that is not a NoticesCell reads "?", so a wrong cell type
// fails the comparison instead of crashing.
QStringList rowTexts(TableView* table)
{
    QStringList texts;
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
        auto* cell = qobject_cast<NoticesCell*>(table->cellForRowAtIndexPath({0, row}));
        texts << (cell ? cell->titleLabel()->text() + "|" + cell->timeLabel()->text() : QStringLiteral("?"));
    }
    return texts;
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        t.push(new SuperViewController);
    }
    NoticesListViewController* open()
    {
        list = new NoticesListViewController;
        t.push(list);
        return list;
    }
    FixtureServer server;
    ScreenTest t;
    // A QPointer, so the list can be compared with the top controller after other screens have
    // been pushed over it.
    QPointer<NoticesListViewController> list;
};
} // namespace

// The notices list, its web detail and the native detail, against a real server.
class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(freshStart()); }
    void cleanup() { QVERIFY(finish()); }

    // Which source the list asks, and with what, by the signed-in user.
    void source_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("villageId"); // null: key left out
        QTest::newRow("resident with an estate") << "estate" << kResidentPath << "13800000001"
                                                 << "7";
        // An estate of 0 leaves VillageID out, the same as having no current house.
        QTest::newRow("resident, estate 0") << "estate0" << kResidentPath << "13800000001" << QString();
        QTest::newRow("resident without a current house")
            << "nohouse" << kResidentPath << "13800000001" << QString();
        // Staff requests carry their current estate in the common head.
        QTest::newRow("staff") << "staff" << kStaffPath << "13900000001"
                               << "7";
    }
    // Signs in according to the data row, then opens the list. The request is held for comparison
    // while the hud still shows "请稍候...".
    void source()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, userId);
        QFETCH(QString, villageId);
        if (who == "estate")
            signIn(1200, 7);
        else if (who == "estate0")
            signIn(1200, 0);
        else if (who == "nohouse")
            signIn(0);
        else
            signInStaff();
        Stage s;
        s.server.setJsonReply(path, ok(kNotices));
        s.open();
        QCOMPARE(s.list->title(), QStringLiteral("社区通知"));
        QCOMPARE(overlay(), QStringLiteral("请稍候..."));
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, path);
        // VillageID is compared only when the row expects it; otherwise the key must be absent.
        QCOMPARE(r.json.value("UserID").toString(), userId);
        QCOMPARE(r.json.contains("VillageID"), !villageId.isNull());
        if (!villageId.isNull())
            QCOMPARE(r.json.value("VillageID").toString(), villageId);
        // The path the user does not belong to gets no request.
        QCOMPARE(s.server.requestCount(path == kResidentPath ? kStaffPath : kResidentPath), 0);
        QTRY_COMPARE(rowTexts(s.list->tableView()),
                     (QStringList{"停水通知|2026-12-01 09:00", "电梯检修|2026-12-02 10:30"}));
        QVERIFY(!ProgressHud::isVisible());
        if (who == "estate")
            s.t.shot("office_notices_list");
    }

    // A pull after a first list: what each reply does to the rows, the tip and the overlay.
    void pullReply_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("tip");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("toLogin");
        const QStringList before{"停水通知|2026-12-01 09:00", "电梯检修|2026-12-02 10:30"};
        QTest::newRow("new list") << ok(QJsonArray{notice("新通知", "今天", "x")})
                                  << QStringList{"新通知|今天"} << false << "" << false;
        QTest::newRow("empty list") << ok(QJsonArray()) << QStringList() << true << "" << false;
        QTest::newRow("Data not a list") << ok("none") << QStringList() << true << "" << false;
        QTest::newRow("refused") << refused("查询失败") << before << false << "查询失败" << false;
        QTest::newRow("expired") << expired() << before << false << "请先登录" << true;
    }
    // The first reply is queued for the opening load. setJsonReply sets the reply every later
    // request gets, so the pull receives the data row's reply.
    void pullReply()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, rows);
        QFETCH(bool, tip);
        QFETCH(QString, message);
        QFETCH(bool, toLogin);
        signIn();
        Stage s;
        s.server.enqueueReply(kResidentPath, FixtureReply::json(ok(kNotices)));
        s.server.setJsonReply(kResidentPath, reply);
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        // beginRefreshing followed by valueChanged stands in for a user's pull. The wait for two
        // requests confirms the pull reached the server.
        s.list->refreshControl()->beginRefreshing();
        emit s.list->refreshControl()->valueChanged();
        QVERIFY(s.server.waitForRequestsTo(kResidentPath, 2));
        QTRY_VERIFY(!s.list->refreshControl()->isRefreshing());
        // Only the expired reply leads to the login screen. Like a refusal it keeps the earlier
        // rows, while an empty list or non-list Data clears them and shows the "暂无通知" tip.
        QTRY_COMPARE(onLogin(s.t), toLogin);
        QCOMPARE(rowTexts(s.list->tableView()), rows);
        QCOMPARE(tipShown(s.list, "暂无通知"), tip);
        QCOMPARE(overlay(), message);
        if (QByteArray(QTest::currentDataTag()) == "empty list")
            s.t.shot("office_notices_empty");
    }

    void aFailedTransferStopsThePullAndKeepsTheRows()
    {
        signIn();
        Stage s;
        s.server.enqueueReply(kResidentPath, FixtureReply::json(ok(kNotices)));
        // Every request after the first gets an empty body typed as JSON. The refresh must still
        // end, and the two rows already shown must stay.
        s.server.setReply(kResidentPath, FixtureReply::bytes("", "application/json"));
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        s.list->refreshControl()->beginRefreshing();
        emit s.list->refreshControl()->valueChanged();
        QTRY_VERIFY(!s.list->refreshControl()->isRefreshing());
        QCOMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
    }

    void bannerOnlyWithNoticeAdvertisements_data()
    {
        QTest::addColumn<QJsonArray>("ads");
        QTest::addColumn<bool>("banner");
        // ADType "1" is not a notices advertisement; only ADType "4" below brings the banner.
        const QJsonObject home{{"ADType", "1"}, {"ADImg", "images/a.png"}, {"ADLink", "http://x.example/"}};
        const QJsonObject notices{
            {"ADType", "4"}, {"ADImg", "images/b.png"}, {"ADLink", "http://x.example/"}};
        QTest::newRow("none") << QJsonArray() << false;
        QTest::newRow("other types only") << QJsonArray{home} << false;
        QTest::newRow("a notices advertisement") << QJsonArray{home, notices} << true;
    }
    void bannerOnlyWithNoticeAdvertisements()
    {
        QFETCH(QJsonArray, ads);
        QFETCH(bool, banner);
        signIn();
        ModelsManager::sharedInstance()->setAdArray(ads);
        Stage s;
        s.server.setJsonReply(kResidentPath, ok(kNotices));
        s.open();
        // The banner exists only when the ads include a notices one.
        QCOMPARE(s.list->bannerView() != nullptr, banner);
        // The last row ends 55 points above the bottom edge either way.
        QCOMPARE(s.list->tableView()->contentInset().bottom(), 55);
        if (banner) {
            const int w = s.list->width();
            // The banner spans the full width at the bottom, with a height of int(width * 0.16).
            // For a width of 375 that is int(60.0) = 60, so it starts at y = height - 60.
            QCOMPARE(s.list->bannerView()->geometry(),
                     QRect(0, s.list->height() - int(w * 0.16), w, int(w * 0.16)));
            QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
            s.t.shot("office_notices_banner");
        }
    }

    void aBannerOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        // Only http and https links push a web page. Empty, javascript: and file: links leave the
        // list on top.
        QTest::newRow("http") << "http://pm.example/ad.html" << true;
        QTest::newRow("https") << "https://pm.example/ad.html" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void aBannerOpensOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        signIn();
        Stage s;
        s.server.setJsonReply(kResidentPath, ok(kNotices));
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        s.list->bannerSelectBack(QJsonObject{{"ADType", "4"}, {"ADLink", link}});
        auto* page = qobject_cast<WebViewController*>(s.t.nav()->topViewController());
        QCOMPARE(page != nullptr, opens);
        if (page) {
            // The page gets the link unchanged and the title "详情".
            QCOMPARE(page->url(), link);
            QCOMPARE(page->title(), QStringLiteral("详情"));
        }
    }

    // A row opens its server page in the web detail, which shows the page.
    void aRowOpensTheNoticePage()
    {
        signIn();
        Stage s;
        s.server.serveStatic(
            "mobile/notice/1.html",
            WebTest::html("<h1>停水通知</h1><p id='body'>12月3日全天停水。</p>", "<meta charset='utf-8'>"),
            "text/html; charset=utf-8");
        s.server.setJsonReply(kResidentPath, ok(kNotices));
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        s.list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<NoticeDetail2ViewController*>(s.t.nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->title(), QStringLiteral("通知详情"));
        // The detail keeps the notice's Contents path as given. The web view loads it after the
        // server base.
        QCOMPARE(detail->url(), QStringLiteral("mobile/notice/1.html"));
        QTRY_VERIFY(detail->webView());
        const QString address = s.server.baseUrl() + "mobile/notice/1.html";
        QVERIFY(WebTest::waitForPage(detail->webView(), address));
        QCOMPARE(WebTest::evaluate(detail->webView(), "document.getElementById('body').innerText").toString(),
                 QStringLiteral("12月3日全天停水。"));
        // No bridge on this screen.
        QCOMPARE(WebTest::evaluate(detail->webView(), "typeof window.WebApp").toString(),
                 QStringLiteral("undefined"));
        s.t.shot("office_notice_detail_web");
    }

    // The longest page address the app opens opens its page, kept whole; one character more is refused
    // before it is parsed, and the screen says so instead of making a web view.
    void aPageAddressOpensUpToTheLongestAndIsRefusedBeyond_data()
    {
        QTest::addColumn<qsizetype>("over"); // characters beyond the longest address
        QTest::newRow("the longest") << qsizetype(0);
        QTest::newRow("one character more") << qsizetype(1);
    }
    void aPageAddressOpensUpToTheLongestAndIsRefusedBeyond()
    {
        QFETCH(qsizetype, over);
        signIn();
        Stage s;
        s.server.serveStatic("mobile/notice/1.html",
                             WebTest::html("<p id='body'>12月3日全天停水。</p>", "<meta charset='utf-8'>"),
                             "text/html; charset=utf-8");
        // The fragment stays with the engine: the server is asked for the page alone. The base counts, as the
        // address as a whole is what the engine gets.
        const QString page = QStringLiteral("mobile/notice/1.html#");
        // The padding makes base plus path exactly WebView::kMaxAddressLength characters, plus
        // over. With over 0 the address is at the limit; with over 1 it is one past it.
        const QString path =
            page + QString(WebView::kMaxAddressLength - s.server.baseUrl().size() - page.size() + over,
                           QLatin1Char('a'));
        s.server.setJsonReply(kResidentPath, ok(QJsonArray{notice("停水通知", "2026-12-01 09:00", path)}));
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 1);
        s.list->tableView()->selectRowAtIndexPath({0, 0});
        auto* detail = qobject_cast<NoticeDetail2ViewController*>(s.t.nav()->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->url(), path);
        // fullUrl is null only beyond the limit. The raw url() is still kept whole in both cases.
        QCOMPARE(detail->fullUrl().isNull(), over > 0);
        if (over > 0) {
            // Beyond the limit the detail shows a tip with addressTooLongText() and never creates
            // a web view.
            QVERIFY(detail->tipLabel());
            QVERIFY(detail->tipLabel()->isVisible());
            QCOMPARE(detail->tipLabel()->text(), NoticeDetail2ViewController::addressTooLongText());
            QVERIFY(!detail->webView());
            s.t.shot("office_notice_address_refused");
            return;
        }
        // At the limit no tip is visible, and the page loads with its whole address.
        QVERIFY(!detail->tipLabel() || !detail->tipLabel()->isVisible());
        QTRY_VERIFY(detail->webView());
        QVERIFY(WebTest::waitForPage(detail->webView(), s.server.baseUrl() + path));
        QCOMPARE(WebTest::evaluate(detail->webView(), "document.getElementById('body').innerText").toString(),
                 QStringLiteral("12月3日全天停水。"));
    }

    // Once the page has the keyboard (a field of it focused), Alt+Left, the browsers' back key, still goes
    // back one level: to the list.
    void altLeftLeavesAPageThatHasTheKeyboard()
    {
        signIn();
        Stage s;
        s.server.serveStatic("mobile/notice/1.html",
                             WebTest::html("<h1>停水通知</h1><input id='reply'>", "<meta charset='utf-8'>"),
                             "text/html; charset=utf-8");
        s.server.setJsonReply(kResidentPath, ok(kNotices));
        s.open();
        QTRY_COMPARE(s.list->tableView()->numberOfRowsInSection(0), 2);
        // The window must be active, or the key sent later would not reach the focused page.
        s.t.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.t.window()));
        s.list->tableView()->selectRowAtIndexPath({0, 0});
        QPointer<NoticeDetail2ViewController> detail =
            qobject_cast<NoticeDetail2ViewController*>(s.t.nav()->topViewController());
        QVERIFY(detail);
        QTRY_VERIFY(detail->webView());
        WebView* view = detail->webView();
        QVERIFY(WebTest::waitForPage(view, s.server.baseUrl() + "mobile/notice/1.html"));
        QVERIFY(WebTest::click(view, "#reply"));
        QTRY_COMPARE_WITH_TIMEOUT(WebTest::evaluate(view, "document.activeElement.id").toString(),
                                  QStringLiteral("reply"), TestWaits::kSlowLimitMs);
        QWidget* focus = QApplication::focusWidget();
        // Focus must sit in the web view's widget or one of its children, so the key goes to the
        // page.
        QVERIFY(focus && (focus == view->widget() || view->widget()->isAncestorOf(focus)));
        // The key is sent through the window handle, as the system would deliver it.
        WindowKeys::click(s.t.window()->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(s.t.nav()->topViewController(), s.list.data());
        // The detail is destroyed once popped, not just hidden.
        QTRY_VERIFY(detail.isNull());
    }

    void aPathLeavingTheServerLoadsNothing()
    {
        signIn();
        // Builds its own ScreenTest and server without a Stage; no list is involved, only the
        // detail.
        ScreenTest t;
        FixtureServer server;
        // A base without its final slash lets a path reach for another authority; the screen refuses it.
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"),
                                   QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        // The scope guard clears the override even when a QVERIFY returns early, so later tests
        // get the normal base.
        const auto restore =
            qScopeGuard([] { BuildSettings::clearOverride(QStringLiteral("ServerBaseURL")); });
        auto* detail = new NoticeDetail2ViewController;
        detail->setUrl(QStringLiteral("@evil.example/x.html"));
        t.push(detail);
        // fullUrl stays empty while the web view is still created, and that web view has no URL to
        // load.
        QVERIFY(detail->fullUrl().isEmpty());
        QVERIFY(detail->webView());
        QVERIFY(detail->webView()->url().isEmpty());
    }

    void theNativeDetailShowsTheNoticesOwnText()
    {
        ScreenTest t;
        auto* detail = new NoticeDetailViewController;
        // Repeating the sentence four times makes the text wrap over several lines, so the growth
        // of the label can be measured.
        const QString text =
            QStringLiteral("12月3日全天停水，请提前储水。给您带来不便，敬请谅解。").repeated(4);
        detail->setNoticeInfo(QJsonObject{{"Title", "停水通知"},
                                          {"AuthorName", "物业办"},
                                          {"CreateTime", "2026-12-01 09:00"},
                                          {"Contents", text}});
        t.push(detail);
        QCOMPARE(detail->title(), QStringLiteral("通知详情"));
        // Title, author and time are shown behind their own prefixes ("标题：", "发布人：", "时间："). The
        // contents are shown as given.
        QCOMPARE(detail->titleLabel()->text(), QStringLiteral("标题：停水通知"));
        QCOMPARE(detail->authorLabel()->text(), QStringLiteral("发布人：物业办"));
        QCOMPARE(detail->timeLabel()->text(), QStringLiteral("时间：2026-12-01 09:00"));
        QCOMPARE(detail->contentLabel()->text(), text);
        // The label grows to its text, the background with it, and the page scrolls to its end.
        QVERIFY(detail->contentLabel()->height() > 40);
        QCOMPARE(detail->contentBgView()->height(), detail->contentLabel()->height());
        // The scroll height ends exactly at the bottom of the content label.
        QCOMPARE(detail->scrollView()->contentSize().height(),
                 detail->contentLabel()->y() + detail->contentLabel()->height());
        t.shot("office_notice_detail_native");
    }
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
