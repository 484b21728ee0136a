#include "Common/session/ModelsManager.h"
#include "Common/web/JsClass.h"
#include "Common/web/MallViewController.h"
#include "Common/web/WebPageView.h"
#include "Common/web/WebViewController.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/ShareKit.h"
#include "platform/WebModule.h"
#include "platform/WebView.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WebTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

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
        auto* web = qobject_cast<WebViewController*>(screen);
        return WebTest::evaluate(web ? web->webView() : nullptr, script).toString();
    }

    // The browser view comes a moment after the screen (the module loads off the main thread).
    static bool hasView(WebViewController* screen)
    {
        QPointer<WebViewController> alive = screen;
        return QTest::qWaitFor([&] { return alive && alive->webView(); }, TestWaits::kSlowLimitMs);
    }

    static bool loaded(WebViewController* screen, const QString& url)
    {
        return hasView(screen) && WebTest::waitForPage(screen->webView(), url);
    }

    // A page dialog holds the page, and with it this test's own wait, inside the engine's call until it is
    // answered: act on it from the event loop, as a user would.
    static void whenDialogShows(QObject* context, std::function<void(Alert*)> act)
    {
        auto* timer = new QTimer(context);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
            if (Alert* dialog = Alert::current()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
            }
        });
        timer->start();
    }

    // Runs a script that opens a page dialog without waiting for it (the page waits for the answer).
    static void startInPage(WebViewController* screen, const QString& script)
    {
        screen->webView()->runJavaScript("setTimeout(function () { " + script + " }, 0); 0");
    }

private slots:
    // Runs first: the web module is not loaded yet.
    void theFirstWebScreenShowsItsBusyStateAtOnce()
    {
        QVERIFY(!WebModule::isLoaded());
        m_server->setReply("mobile/first.html",
                           FixtureReply::bytes(WebTest::html("<h2 style='color:#e4393c'>物业服务</h2>"),
                                               "text/html; charset=utf-8")
                               .hanging());
        ScreenTest t;
        auto* screen = new WebViewController;
        screen->setTitle("物业服务");
        screen->setUrl(m_server->url("mobile/first.html").toString());
        t.push(screen);
        // The screen is up and says it is busy while the engine loads and the page is on its way.
        QVERIFY(screen->isVisible());
        QVERIFY(screen->pageView());
        QVERIFY(screen->pageView()->isVisible());
        QCOMPARE(screen->pageView()->geometry(), screen->rect());
        QVERIFY(screen->pageView()->isBusy());
        auto* spinner = screen->pageView()->findChild<QWidget*>("webBusy");
        QVERIFY(spinner && spinner->isVisible());
        t.shot("common_web_first_open_loading");

        QVERIFY(m_server->waitForRequestsTo("mobile/first.html", 1, TestWaits::kSlowLimitMs));
        QVERIFY(WebModule::isLoaded());
        QVERIFY(screen->pageView()->isBusy());
        // The view is there, drawing under the busy cover until its page has loaded.
        QVERIFY(screen->webView() && screen->webView()->widget()->isVisible());
        QVERIFY(spinner->isVisible());
        QCOMPARE(screen->pageView()->childAt(160, 100), spinner->parentWidget());
        m_server->releaseHung();
        QVERIFY(loaded(screen, m_server->url("mobile/first.html").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->pageView()->isBusy(), TestWaits::kSlowLimitMs);
        QVERIFY(!spinner->isVisible());
        QVERIFY(!screen->pageView()->messageLabel()->isVisible());
        QVERIFY(screen->webView()->widget()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(showsRedText(screen->webView()->widget()), TestWaits::kSlowLimitMs);
        m_server->removeReply("mobile/first.html");
    }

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
        m_server->setReply(
            "go-away.html",
            FixtureReply::bytes("", html, 302).withHeader("Location", m_other->url("page.html").toEncoded()));
        m_other->serveStatic("frame.html", WebTest::html(frameProbe), html);
        // A prompt for a password, from a frame (it tells the page above what it got) or from a whole page.
        const QByteArray promptFrame = WebTest::html(
            frameHost + "<script>var r = prompt('请输入登录密码', '');"
                        "(parent !== window ? parent : window).postMessage(String(r), '*');</script>");
        for (FixtureServer* server : {m_server.get(), m_mall.get(), m_other.get()})
            server->serveStatic("prompt-frame.html", promptFrame, html);
        m_server->serveStatic("dialog-own.html",
                              WebTest::html(frameHost + "<iframe src='" +
                                            m_server->url("prompt-frame.html").toString() + "'></iframe>"),
                              html);
        m_server->serveStatic(
            "dialog-foreign.html",
            WebTest::html(frameHost + "<iframe src='http://localhost:" + QString::number(m_other->port()) +
                          "/prompt-frame.html'></iframe>"),
            html);
        m_server->serveStatic("dialog-mall.html",
                              WebTest::html(frameHost + "<iframe src='" +
                                            m_mall->url("prompt-frame.html").toString() + "'></iframe>"),
                              html);
        m_server->serveStatic("dialog-sandboxed.html",
                              WebTest::html(frameHost +
                                            "<iframe sandbox='allow-scripts allow-modals' srcdoc=\"" +
                                            QString("<script>var r = prompt('请输入登录密码', '');"
                                                    "parent.postMessage(String(r), '*');</script>")
                                                .replace('"', "&quot;") +
                                            "\"></iframe>"),
                              html);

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
        WebPageView::setClock({});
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
        // Paths are no boundary within an origin.
        QTest::newRow("mall origin outside the mall path") << "mall"
                                                           << "other.html"
                                                           << "main" << true;
        QTest::newRow("pushState within the mall origin") << "mall"
                                                          << "other.html"
                                                          << "pushState" << true;
        QTest::newRow("pushState of a foreign page to a server address") << "other"
                                                                         << "page.html"
                                                                         << "pushState" << false;
        QTest::newRow("redirect from the server to a foreign page") << "server"
                                                                    << "go-away.html"
                                                                    << "redirect" << false;
        QTest::newRow("user info before the server") << "userinfo"
                                                     << "mobile/link.aspx"
                                                     << "address" << true;
        QTest::newRow("server as user info of another host") << "userinfo-host"
                                                             << "mobile/link.aspx"
                                                             << "address" << false;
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
        else if (where == "userinfo")
            url = QString("http://someone@127.0.0.1:%1/%2").arg(m_server->port()).arg(path);
        else if (where == "userinfo-host")
            url = QString("http://127.0.0.1:%1@localhost:%1/%2").arg(m_server->port()).arg(path);
        else
            url = QString("http://localhost:%1/%2").arg(m_server->port()).arg(path);

        ScreenTest t;
        MallViewController* screen = openMall(t, url);
        // The frame's own prompt is an ordinary page dialog (never a bridge call): cancel it.
        QString framePrompt;
        if (kind == "iframe") {
            whenDialogShows(screen, [&](Alert* dialog) {
                framePrompt = dialog->message();
                dialog->pressButton("取消");
            });
        }
        if (kind == "redirect") {
            // The server's address redirects; the page that loads is foreign.
            const QString landing = m_other->url("page.html").toString();
            QVERIFY(loaded(screen, landing));
            QCOMPARE(eval(screen, readOuts), trusted ? residentValues : noValues);
            return;
        }
        if (kind == "address") {
            // The address keeps or loses its user info in the view; wait for the page itself.
            QVERIFY(hasView(screen));
            QTRY_VERIFY_WITH_TIMEOUT(eval(screen, "location.pathname + ' ' + document.readyState") ==
                                         "/" + path + " complete",
                                     TestWaits::kSlowLimitMs);
            QCOMPARE(eval(screen, readOuts), trusted ? residentValues : noValues);
            return;
        }
        QVERIFY(loaded(screen, url));
        if (kind == "pushState") {
            // A page may rewrite its address within its own origin only; trust follows the origin.
            const QString target = trusted ? mallPage("mobile/index.aspx") : m_server->url(path).toString();
            eval(screen, "try { history.pushState({}, '', '" + target + "'); } catch (e) {} 0");
            QCOMPARE(eval(screen, "location.href") == target, trusted);
            QCOMPARE(eval(screen, readOuts), trusted ? residentValues : noValues);
        } else if (kind == "main") {
            QCOMPARE(eval(screen, readOuts), trusted ? residentValues : noValues);
        } else if (kind == "iframe") {
            // The page itself is trusted; the frame inside it gets nothing.
            QCOMPARE(eval(screen, readOuts), residentValues);
            QTRY_VERIFY_WITH_TIMEOUT(!eval(screen, "window.got === null ? '' : window.got").isEmpty(),
                                     TestWaits::kSlowLimitMs);
            QCOMPARE(eval(screen, "window.got"), QString("blocked|null"));
            // A sandboxed frame may not open dialogs at all.
            QCOMPARE(framePrompt, path.contains("foreign") ? QString("WebApp") : QString());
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
            QVERIFY(hasView(opened));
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
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestWaits::kSlowLimitMs);
        QCOMPARE(t.nav()->topViewController(), first);
        QTRY_COMPARE_WITH_TIMEOUT(m_mall->requestCount("mall/mobile/index.aspx"), loadsBefore + 1,
                                  TestWaits::kSlowLimitMs);
        QVERIFY(loaded(first, mallPage("mobile/index.aspx")));
        QTRY_COMPARE_WITH_TIMEOUT(eval(first, "String(window.mark)"), QString("undefined"),
                                  TestWaits::kSlowLimitMs);

        // Without "reload" the screen below stays as it is.
        eval(first, "window.mark = 'kept'; 0");
        second = openMall(t, mallPage("mobile/b.html"), "详情");
        QVERIFY(loaded(second, mallPage("mobile/b.html")));
        closing = second;
        second->webView()->runJavaScript("WebApp.backAction('{\"reload\":false}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestWaits::kSlowLimitMs);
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
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestWaits::kSlowLimitMs);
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
        QVERIFY(hasView(screen));
        QCOMPARE(screen->pageView()->geometry(), screen->rect());
        QCOMPARE(screen->webView()->widget()->geometry(), screen->rect());
        QVERIFY(WebTest::waitForPage(screen->webView(), mallPage("mobile/index.aspx")));
        QCOMPARE(WebTest::evaluate(screen->webView(), "typeof WebApp").toString(), QString("undefined"));
        QCOMPARE(WebTest::evaluate(screen->webView(), "document.querySelector('h2').textContent").toString(),
                 QString("社区商城"));
        // The picture reaches the screen a moment after the load: wait for the red heading.
        QTRY_VERIFY_WITH_TIMEOUT(showsRedText(screen->webView()->widget()), TestWaits::kSlowLimitMs);
        t.shot("common_web_page");
    }

    void aPageThatCannotLoadShowsOurMessage()
    {
        QString unreachable;
        {
            FixtureServer gone;
            unreachable = gone.url("mobile/link.aspx").toString();
        }
        ScreenTest t;
        MallViewController* screen = openMall(t, unreachable, "物业服务");
        QVERIFY(hasView(screen));
        QLabel* message = screen->pageView()->messageLabel();
        QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), TestWaits::kSlowLimitMs);
        QCOMPARE(message->text(), QString("网页加载失败，请稍后再试"));
        QVERIFY(!screen->pageView()->isBusy());
        // The message lies on a cover over the whole view: nothing of the engine's own shows.
        auto* cover = screen->pageView()->findChild<QWidget*>("webCover");
        QVERIFY(cover && cover->isVisible());
        QCOMPARE(cover->geometry(), screen->pageView()->rect());
        QCOMPARE(screen->pageView()->childAt(160, 100), cover);
        // The bar still lets the user leave.
        QTRY_VERIFY(namedButton(screen, "back"));
        t.shot("common_web_load_failed");
    }

    void pageDialogsUseTheAppsAlerts_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("alert") << "alert('订单已提交')" << QStringList{"确定"} << "确定"
                               << ""
                               << "undefined";
        QTest::newRow("confirm yes") << "confirm('订单已提交')" << QStringList{"取消", "确定"} << "确定"
                                     << ""
                                     << "true";
        QTest::newRow("confirm no") << "confirm('订单已提交')" << QStringList{"取消", "确定"} << "取消"
                                    << ""
                                    << "false";
        QTest::newRow("prompt typed") << "prompt('订单已提交', '1')" << QStringList{"取消", "确定"} << "确定"
                                      << "42"
                                      << "42";
        QTest::newRow("prompt cancelled")
            << "prompt('订单已提交', '1')" << QStringList{"取消", "确定"} << "取消"
            << "42"
            << "null";
        // Escape settles every kind: an alert is taken, a question refused.
        QTest::newRow("alert, Escape") << "alert('订单已提交')" << QStringList{"确定"} << "Escape"
                                       << ""
                                       << "undefined";
        QTest::newRow("confirm, Escape") << "confirm('订单已提交')" << QStringList{"取消", "确定"} << "Escape"
                                         << ""
                                         << "false";
        QTest::newRow("prompt, Escape")
            << "prompt('订单已提交', '1')" << QStringList{"取消", "确定"} << "Escape"
            << "42"
            << "null";
    }

    void pageDialogsUseTheAppsAlerts()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        ScreenTest t;
        MallViewController* screen = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(screen, mallPage("mobile/index.aspx")));

        struct Seen
        {
            QString title, message, fieldText;
            QStringList buttons;
            bool field = false, fieldFocused = false;
        };
        std::optional<Seen> seen;
        const bool shoot = QTest::currentDataTag() == QByteArray("prompt typed");
        whenDialogShows(screen, [&](Alert* dialog) {
            Seen s{dialog->title(),
                   dialog->message(),
                   {},
                   dialog->buttonTitles(),
                   dialog->textField() != nullptr};
            if (QLineEdit* field = dialog->textField()) {
                s.fieldText = field->text();
                s.fieldFocused = field->hasFocus();
                field->selectAll();
                QTest::keyClicks(field, typed);
            }
            if (shoot)
                t.shot("common_web_page_prompt");
            seen = s;
            if (press == "Escape")
                QTest::keyClick(t.window()->focusWidget(), Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->buttonAtIndex(int(buttons.indexOf(press))), Qt::LeftButton);
        });
        startInPage(screen, "window.r = String(" + call + ");");
        QTRY_COMPARE_WITH_TIMEOUT(eval(screen, "String(window.r)"), result, TestWaits::kSlowLimitMs);
        QVERIFY(seen);
        QCOMPARE(seen->title, QString("提示"));
        QCOMPARE(seen->message, QString("订单已提交"));
        QCOMPARE(seen->buttons, buttons);
        QCOMPARE(seen->field, call.startsWith("prompt"));
        if (seen->field) {
            QCOMPARE(seen->fieldText, QString("1"));
            QVERIFY(seen->fieldFocused);
        }
        QCOMPARE(Alert::current(), nullptr);
        // The bridge's own calls never show a dialog.
        QCOMPARE(eval(screen, "WebApp.returnString()"), QString("这是字符串abc"));
        QCOMPARE(Alert::current(), nullptr);
    }

    void aFrameIsNamedByItsOriginUnlessItIsThePagesOwn_data()
    {
        QTest::addColumn<QString>("page");  // on the server, or "foreign page" (a whole page on localhost)
        QTest::addColumn<QString>("title"); // of the dialog; empty: no dialog at all
        QTest::newRow("the page's own frame") << "dialog-own.html"
                                              << "提示";
        QTest::newRow("a frame of another site (localhost)") << "dialog-foreign.html"
                                                             << "http://localhost:OTHER 显示";
        // The mall is one of the app's sites, but not this page's own.
        QTest::newRow("a frame of the mall in a server page") << "dialog-mall.html"
                                                              << "http://127.0.0.1:MALL 显示";
        QTest::newRow("a page of another site") << "foreign page"
                                                << "http://localhost:OTHER 显示";
        QTest::newRow("a sandboxed frame, without an origin") << "dialog-sandboxed.html"
                                                              << "";
    }

    void aFrameIsNamedByItsOriginUnlessItIsThePagesOwn()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        title.replace("OTHER", QString::number(m_other->port()))
            .replace("MALL", QString::number(m_mall->port()));
        const QString url = page == "foreign page"
                                ? QString("http://localhost:%1/prompt-frame.html").arg(m_other->port())
                                : m_server->url(page).toString();
        ScreenTest t;
        std::optional<QString> shownTitle;
        QString message;
        whenDialogShows(t.nav(), [&](Alert* dialog) {
            shownTitle = dialog->title();
            message = dialog->message();
            if (QTest::currentDataTag() == QByteArray("a frame of another site (localhost)"))
                t.shot("common_web_foreign_frame_prompt");
            dialog->textField()->setText("typed");
            dialog->pressButton("确定");
        });
        MallViewController* screen = openMall(t, url);
        QVERIFY(loaded(screen, url));
        QTRY_VERIFY_WITH_TIMEOUT(!eval(screen, "window.got === null ? '' : window.got").isEmpty(),
                                 TestWaits::kSlowLimitMs);
        if (title.isEmpty()) {
            // Refused without a dialog: the frame's prompt gets nothing.
            QVERIFY(!shownTitle);
            QCOMPARE(eval(screen, "window.got"), QString("null"));
            return;
        }
        QVERIFY(shownTitle);
        QCOMPARE(*shownTitle, title);
        QCOMPARE(message, QString("请输入登录密码"));
        QCOMPARE(eval(screen, "window.got"), QString("typed"));
    }

    void aPageThatKeepsOpeningDialogsCanBeStopped_data()
    {
        QTest::addColumn<qint64>("spacingMs"); // between one dialog and the next
        QTest::addColumn<int>("offeredAt");    // the dialog that offers to stop them; 0: none does
        QTest::newRow("in a burst") << qint64(0) << 3;
        QTest::newRow("far apart") << qint64(11000) << 0;
    }

    void aPageThatKeepsOpeningDialogsCanBeStopped()
    {
        QFETCH(qint64, spacingMs);
        QFETCH(int, offeredAt);
        qint64 now = 0;
        WebPageView::setClock([&now] { return now; });
        ScreenTest t;
        MallViewController* screen = openMall(t, m_server->url("mobile/link.aspx").toString());
        QVERIFY(loaded(screen, m_server->url("mobile/link.aspx").toString()));

        const int loop = 6;
        QList<QStringList> buttons;
        std::function<void(Alert*)> answer = [&](Alert* dialog) {
            buttons << dialog->buttonTitles();
            now += spacingMs;
            if (buttons.size() == offeredAt) {
                t.shot("common_web_dialog_loop_stop");
                QVERIFY(dialog->pressButton("禁止此页再弹窗"));
                return;
            }
            dialog->pressButton("确定");
            if (buttons.size() < loop)
                whenDialogShows(screen, answer);
        };
        whenDialogShows(screen, answer);
        startInPage(screen, "for (var i = 0; i < " + QString::number(loop) +
                                "; i++) alert('第' + (i + 1) + '次'); window.done = i;");
        QTRY_COMPARE_WITH_TIMEOUT(eval(screen, "String(window.done)"), QString::number(loop),
                                  TestWaits::kSlowLimitMs);
        QCOMPARE(Alert::current(), nullptr);
        for (int i = 0; i < buttons.size(); ++i) {
            const bool offers = offeredAt > 0 && i + 1 >= offeredAt;
            QCOMPARE(buttons.at(i), offers ? (QStringList{"确定", "禁止此页再弹窗"}) : QStringList{"确定"});
        }
        QCOMPARE(int(buttons.size()), offeredAt > 0 ? offeredAt : loop);
        if (offeredAt == 0)
            return;
        // Stopped: the page's dialogs return at once, without showing.
        QCOMPARE(eval(screen, "String(confirm('还在吗？'))"), QString("false"));
        QCOMPARE(Alert::current(), nullptr);

        QPushButton* back = namedButton(screen, "back");
        QVERIFY(back);
        QPointer<MallViewController> closing = screen;
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
    }

    // The alert that offers to stop the page's dialogs has two buttons and no "取消": Escape closes it
    // without a choice, and the page goes on, its dialogs not stopped.
    void escapeSettlesAnAlertThatOffersToStop()
    {
        qint64 now = 0;
        WebPageView::setClock([&now] { return now; });
        ScreenTest t;
        MallViewController* screen = openMall(t, m_server->url("mobile/link.aspx").toString());
        QVERIFY(loaded(screen, m_server->url("mobile/link.aspx").toString()));
        QList<QStringList> buttons;
        std::function<void(Alert*)> answer = [&](Alert* dialog) {
            buttons << dialog->buttonTitles();
            if (buttons.size() < 3) {
                dialog->pressButton("确定");
                whenDialogShows(screen, answer);
                return;
            }
            QTest::keyClick(t.window()->focusWidget(), Qt::Key_Escape);
        };
        whenDialogShows(screen, answer);
        startInPage(screen, "for (var i = 0; i < 3; i++) alert('第' + (i + 1) + '次'); window.done = i;");
        QTRY_COMPARE_WITH_TIMEOUT(eval(screen, "String(window.done)"), QString("3"), TestWaits::kSlowLimitMs);
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons.last(), (QStringList{"确定", "禁止此页再弹窗"}));
        QCOMPARE(Alert::current(), nullptr);
        // Not stopped: the next dialog shows.
        whenDialogShows(screen, [](Alert* dialog) { dialog->pressButton("确定"); });
        startInPage(screen, "window.again = String(confirm('还在吗？'));");
        QTRY_COMPARE_WITH_TIMEOUT(eval(screen, "String(window.again)"), QString("true"),
                                  TestWaits::kSlowLimitMs);
        WebPageView::setClock({});
    }

    void theBackButtonLeavesWhileAPageDialogWaits()
    {
        ScreenTest t;
        MallViewController* screen = openMall(t, m_server->url("mobile/link.aspx").toString());
        QVERIFY(loaded(screen, m_server->url("mobile/link.aspx").toString()));
        QTRY_VERIFY(namedButton(screen, "back"));
        QPushButton* back = namedButton(screen, "back");
        // Clicked where the user would, through the window: the page's dialog covers the page, not the bar.
        const QPoint at = back->mapTo(t.window(), back->rect().center());
        QPointer<MallViewController> closing = screen;
        QPointer<QWidget> view = screen->webView()->widget();
        bool overThePage = false;
        bool clicked = false;
        whenDialogShows(screen, [&](Alert* dialog) {
            overThePage = dialog->parentWidget() == screen->pageView() && dialog->isVisible();
            t.shot("common_web_dialog_over_page");
            QTest::mouseClick(t.window()->windowHandle(), Qt::LeftButton, {}, at);
            clicked = true;
        });
        // A loop of dialogs that would keep the user there for good.
        startInPage(screen, "for (var i = 0; i < 100000; i++) alert('请先完成支付');");
        QTRY_VERIFY_WITH_TIMEOUT(clicked && closing.isNull() && view.isNull(), TestWaits::kSlowLimitMs);
        QVERIFY(overThePage);
        QCOMPARE(Alert::current(), nullptr);
        QCOMPARE(t.nav()->count(), 1);
    }

    void closingAScreenWithAnOpenDialog()
    {
        ScreenTest t;
        MallViewController* screen = openMall(t, mallPage("mobile/index.aspx"));
        QVERIFY(loaded(screen, mallPage("mobile/index.aspx")));
        QPointer<QWidget> view = screen->webView()->widget();
        QPointer<MallViewController> closing = screen;
        bool shown = false;
        // Something else closes the screen (a sign-in that expired, say) while the page waits.
        whenDialogShows(screen, [&](Alert*) {
            shown = true;
            t.nav()->pop(false);
        });
        startInPage(screen, "window.r = confirm('离开本页？');");
        QTRY_VERIFY_WITH_TIMEOUT(shown && closing.isNull() && view.isNull(), TestWaits::kSlowLimitMs);
        QCOMPARE(Alert::current(), nullptr);
        QCOMPARE(t.nav()->count(), 1);

        // The engine goes on: the next screen loads and answers.
        MallViewController* next = openMall(t, mallPage("mobile/b.html"));
        QVERIFY(loaded(next, mallPage("mobile/b.html")));
        QCOMPARE(eval(next, "document.querySelector('h3').textContent"), QString("商品详情"));
    }
};

QTEST_MAIN(TestWebScreens)
#include "tst_webscreens.moc"
