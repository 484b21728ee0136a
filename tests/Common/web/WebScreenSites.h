#pragma once

// What the web screens' test programs share: the three sites their pages come from, and the steps they take
// on a web screen. Each program starts the browser engine once and drives one family of the screens'
// behaviour (the screens and their bar, the mall screens the bridge opens, the bridge's trust, the pages'
// dialogs, the frames' dialogs).

#include "Common/session/ModelsManager.h"
#include "Common/web/MallViewController.h"
#include "Common/web/WebPageView.h"
#include "Common/web/WebViewController.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/NavigationBar.h"
#include "platform/ProgressHud.h"
#include "platform/WebView.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WebTest.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Real servers on 127.0.0.1: the property server, the mall (another port, so another origin) and a foreign
// one, with the pages the tests open, and a resident signed in. The app's addresses point at the first two
// while it lives.
class WebScreenSites
{
public:
    const QString readOuts = "JSON.stringify([WebApp.getAccount(), WebApp.getUserId(), WebApp.getUserName(),"
                             " WebApp.getSession(), WebApp.getPassword()])";
    const QString residentValues = R"(["u-17","u-17","张三","S-secret","pw-secret"])";
    const QString noValues = R"(["","","","",""])";

    std::unique_ptr<FixtureServer> server = std::make_unique<FixtureServer>();
    std::unique_ptr<FixtureServer> mall = std::make_unique<FixtureServer>();
    std::unique_ptr<FixtureServer> other = std::make_unique<FixtureServer>();

    WebScreenSites()
    {
        // A frame that tries the bridge both ways and posts what it got to the page above it.
        const QString frameProbe =
            "<script>var r = [];"
            "try { r.push(String(parent.WebApp.getSession())); } catch (e) { r.push('blocked'); }"
            "try { r.push(String(prompt('WebApp', '{\"f\":\"getSession\",\"a\":[]}'))); }"
            " catch (e) { r.push('error'); }"
            "parent.postMessage(r.join('|'), '*');</script>";
        const QByteArray html = "text/html; charset=utf-8";
        server->serveStatic("mobile/link.aspx", WebTest::html("<h3>物业服务</h3>"), html);
        server->serveStatic(
            "frames-foreign.html",
            WebTest::html(frameHost + "<iframe src='" + other->url("frame.html").toString() + "'></iframe>"),
            html);
        server->serveStatic("frames-sandboxed.html",
                            WebTest::html(frameHost + "<iframe sandbox='allow-scripts' srcdoc=\"" +
                                          QString(frameProbe).replace('"', "&quot;") + "\"></iframe>"),
                            html);
        server->serveStatic("leave.html",
                            WebTest::html("<a id='leave' href='" + other->url("page.html").toString() +
                                          "' style='display:block;height:80px'>去别处</a>"),
                            html);
        mall->serveStatic(
            "mall/mobile/index.aspx",
            WebTest::html("<h2 style='color:#e4393c'>社区商城</h2><p>今日特价：大米 5kg ¥39.9</p>"
                          "<a id='next' href='b.html' style='display:block;height:80px;font-size:20px'>"
                          "查看详情</a>",
                          "<meta name='viewport' content='width=device-width'>"),
            html);
        mall->serveStatic("mall/mobile/b.html", WebTest::html("<h3>商品详情</h3>"), html);
        mall->serveStatic("other.html", WebTest::html("<p>商城别处</p>"), html);
        other->serveStatic("page.html", WebTest::html("<p>别人的页面</p>"), html);
        server->setReply(
            "go-away.html",
            FixtureReply::bytes("", html, 302).withHeader("Location", other->url("page.html").toEncoded()));
        other->serveStatic("frame.html", WebTest::html(frameProbe), html);
        // A prompt for a password, from a frame (it tells the page above what it got) or from a whole page.
        const QByteArray promptFrame = WebTest::html(
            frameHost + "<script>var r = prompt('请输入登录密码', '');"
                        "(parent !== window ? parent : window).postMessage(String(r), '*');</script>");
        for (FixtureServer* site : {server.get(), mall.get(), other.get()})
            site->serveStatic("prompt-frame.html", promptFrame, html);
        server->serveStatic("dialog-own.html",
                            WebTest::html(frameHost + "<iframe src='" +
                                          server->url("prompt-frame.html").toString() + "'></iframe>"),
                            html);
        server->serveStatic("dialog-foreign.html",
                            WebTest::html(frameHost + "<iframe src='http://localhost:" +
                                          QString::number(other->port()) + "/prompt-frame.html'></iframe>"),
                            html);
        server->serveStatic("dialog-mall.html",
                            WebTest::html(frameHost + "<iframe src='" +
                                          mall->url("prompt-frame.html").toString() + "'></iframe>"),
                            html);
        server->serveStatic("dialog-sandboxed.html",
                            WebTest::html(frameHost +
                                          "<iframe sandbox='allow-scripts allow-modals' srcdoc=\"" +
                                          QString("<script>var r = prompt('请输入登录密码', '');"
                                                  "parent.postMessage(String(r), '*');</script>")
                                              .replace('"', "&quot;") +
                                          "\"></iframe>"),
                            html);

        BuildSettings::setOverride("ServerBaseURL", server->baseUrl());
        BuildSettings::setOverride("MallBaseURL", mall->baseUrl() + "mall/");
        UserInfo& user = ModelsManager::sharedInstance()->userInfo();
        user.userId = "u-17";
        user.name = "张三";
        user.session = "S-secret";
        user.password = "pw-secret";
        ProgressHud::setMessageDuration(60000);
    }

    ~WebScreenSites()
    {
        BuildSettings::clearOverrides();
        ModelsManager::destroyInstance();
    }

    WebScreenSites(const WebScreenSites&) = delete;
    WebScreenSites& operator=(const WebScreenSites&) = delete;

    QString mallPage(const QString& path) const { return mall->baseUrl() + "mall/" + path; }

    // What every test function leaves behind: no dialog, no overlay, the real clock.
    static void cleanup()
    {
        while (Alert* a = Alert::current())
            delete a;
        ProgressHud::dismiss();
        WebPageView::setClock({});
    }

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

    // Whether the top left of the view shows the red heading of the pages above.
    static bool showsRedText(QWidget* view)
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

    // The button of the screen's bar named `name` ("back", "close", "webGoBack"), if it has one.
    static QPushButton* namedButton(Screen* screen, const QString& name)
    {
        QWidget* left = screen->navigationItem()->leftBarButton();
        if (!left)
            return nullptr;
        if (left->objectName() == name)
            return qobject_cast<QPushButton*>(left);
        return left->findChild<QPushButton*>(name);
    }

private:
    const QString frameHost = "<script>window.got = null;"
                              "addEventListener('message', function (e) { window.got = e.data; });</script>";
};
