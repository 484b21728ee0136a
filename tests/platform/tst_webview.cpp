/*
 * Exercises the web view the web module creates: the first view loads the module, pages draw in
 * the app's font family, and pages call the app through a named bridge object whose handler
 * answers synchronously and learns the calling page's origin. Each test gets its view from
 * makeView, which parents it in a fresh host widget and installs a handler that records every call
 * in m_calls; cleanup destroys the host and the view with it. The later tests check what the
 * bridge must refuse: a replaced object or prompt, foreign and sandboxed frames, pages with no
 * origin, and local files.
 */
#include "platform/WebModule.h"
#include "platform/WebView.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/WebTest.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWidget>
#include <QtTest>

#include <memory>

// The web module behind the WebView interface: lazy loading, the synchronous bridge and what it tells the
// app about the caller, and the frames' reach.
class TestWebView : public QObject
{
    Q_OBJECT

    struct Call
    {
        QString function;
        QJsonArray arguments;
        // The page origin the view reports, compared by scheme, host and port.
        QUrl origin;
    };

    // Replacing it in makeView or resetting it in cleanup destroys the earlier host and its view.
    std::unique_ptr<QWidget> m_host;
    QList<Call> m_calls;

    // Null when the module cannot create a view, so each caller checks it.
    WebView* makeView()
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(320, 480);
        m_host->show();
        WebView* view = WebModule::createWebView(m_host.get());
        if (!view)
            return nullptr;
        view->widget()->setGeometry(m_host->rect());
        view->widget()->show();
        // Only this view's calls are recorded.
        m_calls.clear();
        // The page sees an object WebApp with the three names; the handler turns nothing into
        // undefined, empty into '' and echo into "echo:" plus its first argument, so echo('你好', 2)
        // gives "echo:你好".
        view->setBridge(
            "WebApp", {"echo", "nothing", "empty"},
            [this](const QString& f, const QJsonArray& args, const QUrl& origin) -> std::optional<QString> {
                m_calls.append({f, args, origin});
                if (f == "nothing")
                    return std::nullopt;
                if (f == "empty")
                    return QString();
                return "echo:" + args.at(0).toString();
            });
        return view;
    }

private slots:
    void cleanup() { m_host.reset(); }

    // Slots run in declaration order, so this runs before any makeView has loaded the module.
    void loadsTheModuleOnTheFirstView()
    {
        QVERIFY(!WebModule::isLoaded());
        QWidget host;
        WebView* view = WebModule::createWebView(&host);
        QVERIFY2(view, qPrintable(WebModule::errorString()));
        QVERIFY(WebModule::isLoaded());
        // The view's widget belongs to the host, so it goes with it.
        QCOMPARE(view->widget()->parent(), &host);
    }

    void pagesDrawInTheAppsFamily()
    {
        // The app's family, as the app sets it for every widget.
        const QFont appFont = QApplication::font();
        QFont font = appFont;
        font.setFamily("WenQuanYi Micro Hei");
        // Set before makeView and restored right after, so the view keeps the family it took at
        // creation.
        QApplication::setFont(font);
        FixtureServer server;
        server.serveStatic("page.html", WebTest::html("<p>页</p>"), "text/html");
        WebView* view = makeView();
        QApplication::setFont(appFont);
        QVERIFY(view);
        view->load(server.url("page.html"));
        QVERIFY(WebTest::waitForPage(view, server.url("page.html").toString()));
        // The width of Latin letters and digits in each generic family, against the app's family by name
        // and another family (so that the comparison can tell them apart).
        const QString widths = WebTest::evaluate(view, R"(
            (function () {
                function width(family) {
                    var s = document.createElement('span');
                    s.style.fontSize = '40px';
                    if (family)
                        s.style.fontFamily = family;
                    s.textContent = 'Wil1mx0 AQ';
                    document.body.appendChild(s);
                    var w = s.getBoundingClientRect().width;
                    s.remove();
                    return w;
                }
                return JSON.stringify([width(''), width('sans-serif'), width('monospace'),
                                       width("'WenQuanYi Micro Hei'"), width("'Noto Sans CJK SC'")]);
            })())")
                                   .toString();
        // Index 0 is the default family, 1 sans-serif, 2 monospace, 3 the app's family by name and
        // 4 another family.
        const QJsonArray w = QJsonDocument::fromJson(widths.toUtf8()).array();
        QCOMPARE(w.size(), 5);
        const double app = w[3].toDouble();
        // A zero width, or one equal to the other family's, would make the equalities below prove
        // nothing.
        QVERIFY2(app > 0 && app != w[4].toDouble(), qPrintable(widths));
        QCOMPARE(w[0].toDouble(), app); // standard
        QCOMPARE(w[1].toDouble(), app); // sans-serif
        QCOMPARE(w[2].toDouble(), app); // fixed
    }

    void answersBridgeCallsSynchronouslyWithTheCallersOrigin()
    {
        FixtureServer server;
        server.serveStatic("page.html", WebTest::html("<p>页</p>"), "text/html");
        WebView* view = makeView();
        QVERIFY(view);
        view->load(server.url("page.html"));
        QVERIFY(WebTest::waitForPage(view, server.url("page.html").toString()));

        // The handler's answer comes back as the call's value, with no callback.
        QCOMPARE(WebTest::evaluate(view, "WebApp.echo('你好', 2)").toString(), QString("echo:你好"));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].function, QString("echo"));
        QCOMPARE(m_calls[0].arguments, (QJsonArray{"你好", 2}));
        QCOMPARE(m_calls[0].origin.scheme(), QString("http"));
        QCOMPARE(m_calls[0].origin.host(), QString("127.0.0.1"));
        // The origin is the fixture server's own address and port.
        QCOMPARE(m_calls[0].origin.port(), int(server.port()));

        // No answer is undefined, the empty answer is the empty text.
        QCOMPARE(WebTest::evaluate(view, "typeof WebApp.nothing()").toString(), QString("undefined"));
        QCOMPARE(WebTest::evaluate(view, "WebApp.empty() === ''").toBool(), true);

        // A long argument arrives whole.
        const QString longText(50000, 'x');
        // 50000 characters in give "echo:" plus 50000 out, so a length of 50005 shows nothing was
        // cut.
        QCOMPARE(WebTest::evaluate(view, "WebApp.echo('" + longText + "').length").toInt(), 5 + 50000);
    }

    void offersOnlyTheGivenFunctionsOnAFrozenObjectOnEveryPage()
    {
        FixtureServer server;
        server.serveStatic("a.html", WebTest::html("<a id='next' href='b.html'>b</a>"), "text/html");
        server.serveStatic("b.html", WebTest::html("<p>b</p>"), "text/html");
        WebView* view = makeView();
        QVERIFY(view);
        view->load(server.url("a.html"));
        QVERIFY(WebTest::waitForPage(view, server.url("a.html").toString()));

        // Exactly the given names, in the order given.
        QCOMPARE(WebTest::evaluate(view, "Object.keys(WebApp).join(',')").toString(),
                 QString("echo,nothing,empty"));
        QCOMPARE(WebTest::evaluate(view, "Object.isFrozen(WebApp)").toBool(), true);
        // The assignment may throw or be ignored; the trailing 0 gives the script a plain value.
        WebTest::evaluate(view, "try { WebApp = {echo: function () { return 'fake'; }}; } catch (e) {} 0");
        // The call still reaches the handler, so WebApp was not replaced.
        QCOMPARE(WebTest::evaluate(view, "WebApp.echo('a')").toString(), QString("echo:a"));
        // A plain prompt gets no dialog, only null.
        m_calls.clear();
        QCOMPARE(WebTest::evaluate(view, "String(prompt('x', 'y'))").toString(), QString("null"));
        // A prompt of the page's own never reaches the handler.
        QVERIFY(m_calls.isEmpty());
        // Replacing prompt does not reroute the bridge.
        WebTest::evaluate(view, "window.prompt = function () { return '=forged'; }; 0");
        // The bridge keeps working after window.prompt is overwritten.
        QCOMPARE(WebTest::evaluate(view, "WebApp.echo('b')").toString(), QString("echo:b"));

        // A link followed inside the view gets the object too.
        QVERIFY(WebTest::click(view, "#next"));
        QVERIFY(WebTest::waitForPage(view, server.url("b.html").toString()));
        QVERIFY(view->canGoBack());
        // The page reached through the link has the object too.
        QCOMPARE(WebTest::evaluate(view, "WebApp.echo('c')").toString(), QString("echo:c"));
        view->goBack();
        QVERIFY(WebTest::waitForPage(view, server.url("a.html").toString()));
        // Going back lands on the first page with no history behind it.
        QVERIFY(!view->canGoBack());
    }

    void framesCannotReachTheBridge_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("foreign iframe") << "foreign";
        QTest::newRow("sandboxed iframe") << "sandboxed";
    }

    // A frame of another origin, or a sandboxed one, cannot use the main frame's object, and a prompt of its
    // own (it cannot know the marker) is refused.
    void framesCannotReachTheBridge()
    {
        QFETCH(QString, frame);
        FixtureServer server;
        FixtureServer foreign;
        // The frame tries the parent's object, then a prompt shaped like a bridge call, and posts
        // both outcomes joined by '|'.
        const QString probe =
            "<script>var r = [];"
            "try { r.push(String(parent.WebApp.echo('x'))); } catch (e) { r.push('blocked'); }"
            "try { r.push(String(prompt('kestrune-bridge:', '{\"f\":\"echo\",\"a\":[\"y\"]}'))); }"
            " catch (e) { r.push('error'); }"
            "parent.postMessage(r.join('|'), '*');</script>";
        foreign.serveStatic("frame.html", WebTest::html(probe), "text/html");
        // The foreign row loads the probe from the second server, whose different port makes
        // another origin; the sandboxed row inlines it, with double quotes escaped because the
        // attribute is double-quoted.
        const QString iframe = frame == "foreign"
                                   ? "<iframe src='" + foreign.url("frame.html").toString() + "'></iframe>"
                                   : "<iframe sandbox='allow-scripts' srcdoc=\"" +
                                         QString(probe).replace('"', "&quot;") + "\"></iframe>";
        server.serveStatic("page.html",
                           WebTest::html("<script>window.got = null;"
                                         "addEventListener('message', function (e) { window.got = e.data; });"
                                         "</script>" +
                                         iframe),
                           "text/html");
        WebView* view = makeView();
        QVERIFY(view);
        view->load(server.url("page.html"));
        QVERIFY(WebTest::waitForPage(view, server.url("page.html").toString()));
        // The frame's message is the only signal that both attempts are done.
        QTRY_VERIFY_WITH_TIMEOUT(!WebTest::evaluate(view, "window.got").isNull(), TestWaits::kSlowLimitMs);
        // The parent's object was out of reach and the prompt gave null.
        QCOMPARE(WebTest::evaluate(view, "window.got").toString(), QString("blocked|null"));
        // Neither attempt reached the handler.
        QVERIFY(m_calls.isEmpty());
    }

    // A data: page has no origin of its own: it either gets no bridge or calls with an empty origin.
    void aDataPageHasNoOrigin()
    {
        WebView* view = makeView();
        QVERIFY(view);
        view->load(QUrl("data:text/html,<p>data</p>"));
        // Readiness is polled from the document here, since the checks below need no loaded
        // address.
        QTRY_VERIFY_WITH_TIMEOUT(WebTest::evaluate(view, "document.readyState").toString() == "complete",
                                 TestWaits::kSlowLimitMs);
        // Either outcome may occur; the check is that no recorded call carries a host.
        WebTest::evaluate(view, "typeof WebApp === 'undefined' ? 'none' : String(WebApp.echo('d'))");
        for (const Call& call : std::as_const(m_calls))
            QVERIFY2(call.origin.host().isEmpty(), qPrintable(call.origin.toString()));
    }

    void refusesLocalFiles()
    {
        // Removed with the QTemporaryFile when the test ends.
        QTemporaryFile file(QDir::tempPath() + "/kestrune-web-XXXXXX.html");
        QVERIFY(file.open());
        file.write(WebTest::html("<p id='secret'>secret</p>"));
        file.close();
        FixtureServer server;
        server.serveStatic("page.html",
                           WebTest::html("<a id='local' href='" +
                                         QUrl::fromLocalFile(file.fileName()).toString() + "'>x</a>"),
                           "text/html");
        WebView* view = makeView();
        QVERIFY(view);
        int finished = 0;
        // A refused load still reports that it finished, which is what the first wait counts on.
        view->setLoadFinishedHandler([&](bool) { ++finished; });

        // Loaded directly: refused.
        view->load(QUrl::fromLocalFile(file.fileName()));
        QTRY_VERIFY_WITH_TIMEOUT(finished >= 1, TestWaits::kSlowLimitMs);
        QVERIFY(view->url().scheme() != "file");
        // Neither the address nor the content is the file's.
        QCOMPARE(WebTest::evaluate(view, "document.getElementById('secret') === null").toBool(), true);

        // Followed from a page: refused, the page stays.
        view->load(server.url("page.html"));
        QVERIFY(WebTest::waitForPage(view, server.url("page.html").toString()));
        WebTest::evaluate(view, "document.getElementById('local').click(); 0");
        // A refused navigation gives nothing to wait for, so a known address loaded after the
        // click marks the point at which the file must not be showing.
        view->load(server.url("page.html#after"));
        QVERIFY(WebTest::waitForPage(view, server.url("page.html#after").toString()));
        QCOMPARE(WebTest::evaluate(view, "document.getElementById('secret') === null").toBool(), true);
    }
};

QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
