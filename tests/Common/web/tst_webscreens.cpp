#include "Common/session/ModelsManager.h"
#include "Common/web/JsClass.h"
#include "Common/web/MallViewController.h"
#include "Common/web/WebViewController.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/ShareKit.h"
#include "platform/WebView.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WebTest.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
const QString readOuts = "JSON.stringify([WebApp.getAccount(), WebApp.getUserId(), WebApp.getUserName(),"
                         " WebApp.getSession(), WebApp.getPassword()])";
const QString residentValues = R"(["u-17","u-17","张三","S-secret","pw-secret"])";
const QString noValues = R"(["","","","",""])";

// A frame that tries the bridge both ways and posts what it got to the page above it.
const QString frameProbe =
    "<script>var r = [];"
    "try { r.push(String(parent.WebApp.getSession())); } catch (e) { r.push('blocked'); }"
    "try { r.push(String(prompt('WebApp', '{\"f\":\"getSession\",\"a\":[]}'))); }"
    " catch (e) { r.push('error'); }"
    "parent.postMessage(r.join('|'), '*');</script>";
const QString frameHost = "<script>window.got = null;"
                          "addEventListener('message', function (e) { window.got = e.data; });</script>";

bool showsRedText(QWidget* view)
{
    const QImage image = view->grab().toImage();
    for (int y = 0; y < qMin(image.height(), 80); ++y)
        for (int x = 0; x < qMin(image.width(), 160); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 110 && c.blue() < 110)
                return true;
        }
    return false;
}

QPushButton* namedButton(Screen* screen, const QString& name)
{
    QWidget* left = screen->navigationItem()->leftBarButton();
    if (!left)
        return nullptr;
    if (left->objectName() == name)
        return qobject_cast<QPushButton*>(left);
    return left->findChild<QPushButton*>(name);
}
} // namespace

// The web screens against pages of real servers on 127.0.0.1: the property server, the mall (another
// port, so another origin) and a foreign one.
class TestWebScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    std::unique_ptr<FixtureServer> m_mall;
    std::unique_ptr<FixtureServer> m_other;

    QString mallPage(const QString& path) const { return m_mall->baseUrl() + "mall/" + path; }

    static MallViewController* openMall(ScreenTest& t, const QString& url, const QString& title = "商城")
    {
        auto* screen = new MallViewController;
        screen->setTitle(title);
        screen->setUrl(url);
        t.push(screen);
        return screen;
    }

    static QString eval(Screen* screen, const QString& script)
    {
        auto* mall = qobject_cast<MallViewController*>(screen);
        return WebTest::evaluate(mall ? mall->webView() : nullptr, script).toString();
    }

    static bool loaded(MallViewController* screen, const QString& url)
    {
        return screen && WebTest::waitForPage(screen->webView(), url);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<FixtureServer>();
        m_mall = std::make_unique<FixtureServer>();
        m_other = std::make_unique<FixtureServer>();
        const QByteArray html = "text/html; charset=utf-8";
        m_server->serveStatic("mobile/link.aspx", WebTest::html("<h3>物业服务</h3>"), html);
        m_server->serveStatic("frames-foreign.html",
                              WebTest::html(frameHost + "<iframe src='" +
                                            m_other->url("frame.html").toString() + "'></iframe>"),
                              html);
        m_server->serveStatic("frames-sandboxed.html",
                              WebTest::html(frameHost + "<iframe sandbox='allow-scripts' srcdoc=\"" +
                                            QString(frameProbe).replace('"', "&quot;") + "\"></iframe>"),
                              html);
        m_server->serveStatic("leave.html",
                              WebTest::html("<a id='leave' href='" + m_other->url("page.html").toString() +
                                            "' style='display:block;height:80px'>去别处</a>"),
                              html);
        m_mall->serveStatic(
            "mall/mobile/index.aspx",
            WebTest::html("<h2 style='color:#e4393c'>社区商城</h2><p>今日特价：大米 5kg ¥39.9</p>"
                          "<a id='next' href='b.html' style='display:block;height:80px;font-size:20px'>"
                          "查看详情</a>",
                          "<meta name='viewport' content='width=device-width'>"),
            html);
        m_mall->serveStatic("mall/mobile/b.html", WebTest::html("<h3>商品详情</h3>"), html);
        m_mall->serveStatic("other.html", WebTest::html("<p>商城别处</p>"), html);
        m_other->serveStatic("page.html", WebTest::html("<p>别人的页面</p>"), html);
        m_other->serveStatic("frame.html", WebTest::html(frameProbe), html);

        BuildSettings::setOverride("ServerBaseURL", m_server->baseUrl());
        BuildSettings::setOverride("MallBaseURL", m_mall->baseUrl() + "mall/");
        UserInfo& user = ModelsManager::sharedInstance()->userInfo();
        user.userId = "u-17";
        user.name = "张三";
        user.session = "S-secret";
        user.password = "pw-secret";
        ProgressHud::setMessageDuration(60000);
    }

    void cleanupTestCase()
    {
        BuildSettings::clearOverrides();
        ModelsManager::destroyInstance();
    }

    void cleanup()
    {
        while (Alert* a = Alert::current())
            delete a;
        ProgressHud::dismiss();
    }

    void readOutsOnlyForTheProgramsServers_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("server page") << "server"
                                     << "mobile/link.aspx"
                                     << "main" << true;
        QTest::newRow("mall page") << "mall"
                                   << "mall/mobile/index.aspx"
                                   << "main" << true;
        QTest::newRow("mall origin outside the mall path") << "mall"
                                                           << "other.html"
                                                           << "main" << false;
        QTest::newRow("other port") << "other"
                                    << "page.html"
                                    << "main" << false;
        QTest::newRow("look-alike host") << "localhost"
                                         << "mobile/link.aspx"
                                         << "main" << false;
        QTest::newRow("foreign iframe") << "server"
                                        << "frames-foreign.html"
                                        << "iframe" << false;
        QTest::newRow("sandboxed iframe") << "server"
                                          << "frames-sandboxed.html"
                                          << "iframe" << false;
        QTest::newRow("page navigated elsewhere") << "server"
                                                  << "leave.html"
                                                  << "navigate" << false;
    }

    void readOutsOnlyForTheProgramsServers()
    {
        QFETCH(QString, where);
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(bool, trusted);
        QString url;
        if (where == "server")
            url = m_server->url(path).toString();
        else if (where == "mall")
            url = m_mall->url(path).toString();
        else if (where == "other")
            url = m_other->url(path).toString();
        else
            url = QString("http://localhost:%1/%2").arg(m_server->port()).arg(path);

        ScreenTest t;
        MallViewController* screen = openMall(t, url);
        QVERIFY(loaded(screen, url));
        if (kind == "main") {
            QCOMPARE(eval(screen, readOuts), trusted ? residentValues : noValues);
        } else if (kind == "iframe") {
            // The page itself is trusted; the frame inside it gets nothing.
            QCOMPARE(eval(screen, readOuts), residentValues);
            QTRY_VERIFY_WITH_TIMEOUT(!eval(screen, "window.got === null ? '' : window.got").isEmpty(), 15000);
            QCOMPARE(eval(screen, "window.got"), QString("blocked|null"));
        } else {
            QCOMPARE(eval(screen, readOuts), residentValues);
            QVERIFY(WebTest::click(screen->webView(), "#leave"));
            QVERIFY(loaded(screen, m_other->url("page.html").toString()));
            QCOMPARE(eval(screen, readOuts), noValues);
        }
    }

    void shareWithoutJsonOpensNoSheet()
    {
        ScreenTest t;
        MallViewController* screen = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(screen, mallPage("mobile/index.aspx")));
        QCOMPARE(eval(screen, "WebApp.share('not json')"), QString("1"));
        QCOMPARE(Alert::current(), nullptr);

        QCOMPARE(eval(screen, "WebApp.share(JSON.stringify({content: 'abc', weburl: 'x', imgurl: ''}))"),
                 QString("1"));
        Alert* sheet = t.waitForAlert();
        QVERIFY(sheet);
        QCOMPARE(sheet->buttonTitles().first(), QString("QQ"));
        QCOMPARE(ShareKit::lastContent()->text, QString("abc"));
        QCOMPARE(ShareKit::lastContent()->url, QString("x"));
    }

    void openInNewWindowPushesAMallScreen_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("loads");
        QTest::newRow("title and page") << "{\"title\":\"详情\",\"weburl\":\"MALL/mobile/b.html\"}"
                                        << "详情" << true;
        QTest::newRow("no title") << "{\"weburl\":\"MALL/mobile/b.html\"}"
                                  << "商城" << true;
        QTest::newRow("title not text") << "{\"title\":7,\"weburl\":\"MALL/mobile/b.html\"}"
                                        << "商城" << true;
        QTest::newRow("not JSON") << "详情"
                                  << "商城" << false;
        QTest::newRow("local file") << "{\"weburl\":\"file:///etc/passwd\"}"
                                    << "商城" << false;
    }

    void openInNewWindowPushesAMallScreen()
    {
        QFETCH(QString, argument);
        QFETCH(QString, title);
        QFETCH(bool, loads);
        argument.replace("MALL/", mallPage(""));
        ScreenTest t;
        MallViewController* first = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(first, mallPage("mobile/index.aspx")));

        const QString call =
            "WebApp.openInNewWindow(" +
            QString::fromUtf8(QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1) +
            ")";
        QCOMPARE(eval(first, call), QString("1"));
        QCOMPARE(t.nav()->count(), 3);
        auto* opened = qobject_cast<MallViewController*>(t.nav()->topViewController());
        QVERIFY(opened && opened != first);
        QCOMPARE(opened->title(), title);
        QCOMPARE(t.window()->findChild<NavigationBar*>()->titleText(), title);
        if (loads) {
            QCOMPARE(opened->url(), mallPage("mobile/b.html"));
            QVERIFY(loaded(opened, mallPage("mobile/b.html")));
            // The new screen's pages get the object too.
            QCOMPARE(eval(opened, "typeof WebApp.backAction"), QString("function"));
        } else {
            QCOMPARE(opened->url(), QString());
            QVERIFY(opened->webView());
            QVERIFY(opened->webView()->url().isEmpty() ||
                    opened->webView()->url().toString() == "about:blank");
        }
    }

    void backActionReloadsTheMallScreenBelow()
    {
        ScreenTest t;
        MallViewController* first = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(first, mallPage("mobile/index.aspx")));
        eval(first, "window.mark = 'before'; 0");
        const int loadsBefore = m_mall->requestCount("mall/mobile/index.aspx");

        MallViewController* second = openMall(t, mallPage("mobile/b.html"), "详情");
        QVERIFY(loaded(second, mallPage("mobile/b.html")));
        QPointer<MallViewController> closing = second;
        second->webView()->runJavaScript("WebApp.backAction('{\"reload\":true}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 10000);
        QCOMPARE(t.nav()->topViewController(), first);
        QTRY_COMPARE_WITH_TIMEOUT(m_mall->requestCount("mall/mobile/index.aspx"), loadsBefore + 1, 10000);
        QVERIFY(loaded(first, mallPage("mobile/index.aspx")));
        QTRY_COMPARE_WITH_TIMEOUT(eval(first, "String(window.mark)"), QString("undefined"), 10000);

        // Without "reload" the screen below stays as it is.
        eval(first, "window.mark = 'kept'; 0");
        second = openMall(t, mallPage("mobile/b.html"), "详情");
        QVERIFY(loaded(second, mallPage("mobile/b.html")));
        closing = second;
        second->webView()->runJavaScript("WebApp.backAction('{\"reload\":false}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 10000);
        QCOMPARE(eval(first, "String(window.mark)"), QString("kept"));
        QCOMPARE(m_mall->requestCount("mall/mobile/index.aspx"), loadsBefore + 1);
    }

    void backActionWithoutAMallScreenBelow()
    {
        ScreenTest t;
        Screen* root = t.root();
        MallViewController* screen = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(screen, mallPage("mobile/index.aspx")));
        QPointer<MallViewController> closing = screen;
        screen->webView()->runJavaScript("WebApp.backAction('{\"reload\":1}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 10000);
        QCOMPARE(t.nav()->topViewController(), root);
        QCOMPARE(t.nav()->count(), 1);
    }

    void backActionWithReloadOnALoneScreenDoesNothing()
    {
        auto* screen = new MallViewController;
        screen->setUrl(mallPage("mobile/index.aspx"));
        ScreenTest t(screen);
        QVERIFY(loaded(screen, mallPage("mobile/index.aspx")));
        QCOMPARE(eval(screen, "WebApp.backAction('{\"reload\":true}')"), QString("1"));
        QCOMPARE(t.nav()->count(), 1);
        QCOMPARE(t.nav()->topViewController(), screen);
    }

    void theBarFollowsThePageHistory()
    {
        // Until the first page has loaded, the base screen's own back button stands.
        m_mall->setReply("mall/mobile/slow.html",
                         FixtureReply::bytes(WebTest::html("<a id='next' href='b.html' "
                                                           "style='display:block;height:80px'>下一页</a>"),
                                             "text/html; charset=utf-8")
                             .hanging());
        ScreenTest t;
        MallViewController* screen = openMall(t, mallPage("mobile/slow.html"));
        QVERIFY(m_mall->waitForRequestsTo("mall/mobile/slow.html"));
        QWidget* baseButton = screen->navigationItem()->leftBarButton();
        QVERIFY(baseButton);
        QVERIFY(!namedButton(screen, "back"));
        m_mall->releaseHung();
        QVERIFY(loaded(screen, mallPage("mobile/slow.html")));

        // First page: one back button (44 x 44) that leaves the screen.
        QTRY_VERIFY(namedButton(screen, "back"));
        QCOMPARE(namedButton(screen, "back")->size(), QSize(44, 44));
        QVERIFY(!namedButton(screen, "close"));

        // A followed link: back through the history, or close.
        QVERIFY(WebTest::click(screen->webView(), "#next"));
        QVERIFY(loaded(screen, mallPage("mobile/b.html")));
        QTRY_VERIFY(namedButton(screen, "close"));
        QPushButton* close = namedButton(screen, "close");
        QPushButton* goBack = namedButton(screen, "webGoBack");
        QVERIFY(goBack);
        QCOMPARE(close->text(), QString("关闭 "));
        QCOMPARE(close->size(), QSize(30, 44));
        QVERIFY(close->font().bold());
        QCOMPARE(close->font().pixelSize(), 15);
        QCOMPARE(goBack->size(), QSize(44, 44));
        QVERIFY(close->isVisible() && goBack->isVisible());
        t.shot("common_mall_history_bar");

        QTest::mouseClick(goBack, Qt::LeftButton);
        QVERIFY(loaded(screen, mallPage("mobile/slow.html")));
        QTRY_VERIFY(namedButton(screen, "back"));
        QCOMPARE(t.nav()->topViewController(), screen);

        // "关闭 " leaves the screen at once, whatever the history.
        QVERIFY(WebTest::click(screen->webView(), "#next"));
        QVERIFY(loaded(screen, mallPage("mobile/b.html")));
        QTRY_VERIFY(namedButton(screen, "close"));
        QPointer<MallViewController> closing = screen;
        QTest::mouseClick(namedButton(screen, "close"), Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(t.nav()->count(), 1);
        m_mall->removeReply("mall/mobile/slow.html");
    }

    void theBackButtonOfTheFirstPageLeaves()
    {
        ScreenTest t;
        MallViewController* screen = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(screen, mallPage("mobile/index.aspx")));
        QTRY_VERIFY(namedButton(screen, "back"));
        t.shot("common_mall_page");
        QPointer<MallViewController> closing = screen;
        QTest::mouseClick(namedButton(screen, "back"), Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
    }

    void plainWebScreenShowsThePageWithoutBridge()
    {
        ScreenTest t;
        auto* screen = new WebViewController;
        screen->setTitle("广告");
        screen->setUrl(mallPage("mobile/index.aspx"));
        t.push(screen);
        QVERIFY(screen->webView());
        QCOMPARE(screen->webView()->widget()->geometry(), screen->rect());
        QVERIFY(WebTest::waitForPage(screen->webView(), mallPage("mobile/index.aspx")));
        QCOMPARE(WebTest::evaluate(screen->webView(), "typeof WebApp").toString(), QString("undefined"));
        QCOMPARE(WebTest::evaluate(screen->webView(), "document.querySelector('h2').textContent").toString(),
                 QString("社区商城"));
        // The picture reaches the screen a moment after the load: wait for the red heading.
        QTRY_VERIFY_WITH_TIMEOUT(showsRedText(screen->webView()->widget()), 10000);
        t.shot("common_web_page");
    }
};

QTEST_MAIN(TestWebScreens)
#include "tst_webscreens.moc"
