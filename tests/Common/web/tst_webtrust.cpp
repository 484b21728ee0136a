/*
 * Opens a mall screen on an address built from each data row and checks what the bridge's
 * read-outs (`m_sites->readOuts`, evaluated in the page) return: `residentValues` where the row is
 * trusted and `noValues` where it is not. The data slot pairs a host form (`where`), a path and a
 * way of reaching the final page (`kind`) with the expected trust. The test slot builds the
 * address from `where`, then branches on `kind`: redirects and user-info addresses wait for the
 * landing page, `pushState` rewrites the address in place, iframes answer a frame prompt, and
 * `navigate` leaves by a link.
 */
#include "tests/Common/web/WebScreenSites.h"

// Which pages the bridge answers, against pages of real servers on 127.0.0.1 (WebScreenSites): the
// read-outs go to the program's own origins only, never to a foreign page or frame.
class TestWebTrust : public QObject
{
    Q_OBJECT
    using S = WebScreenSites;
    // Made once in `initTestCase` and dropped in `cleanupTestCase`, so the servers and their ports
    // stay the same for every row.
    std::unique_ptr<WebScreenSites> m_sites;

private slots:
    void initTestCase() { m_sites = std::make_unique<WebScreenSites>(); }
    void cleanupTestCase() { m_sites.reset(); }
    // Qt Test calls this after each data row, so whatever one row leaves behind is cleared before
    // the next.
    void cleanup() { WebScreenSites::cleanup(); }

    void readOutsOnlyForTheProgramsServers_data()
    {
        // `where` picks the host form, `path` the path on it, `kind` how the page reaches its last
        // address, and `trusted` whether the read-outs must equal `residentValues`.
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
        // The page is on the other server's port, so pushing a server address is a cross-origin
        // rewrite; the address stays foreign.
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
        // localhost reaches the same server but is an origin other than 127.0.0.1.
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
        // Any other `where` (only "localhost" in the data) takes the last branch.
        if (where == "server")
            url = m_sites->server->url(path).toString();
        else if (where == "mall")
            url = m_sites->mall->url(path).toString();
        else if (where == "other")
            url = m_sites->other->url(path).toString();
        else if (where == "userinfo")
            url = QString("http://someone@127.0.0.1:%1/%2").arg(m_sites->server->port()).arg(path);
        else if (where == "userinfo-host")
            url = QString("http://127.0.0.1:%1@localhost:%1/%2").arg(m_sites->server->port()).arg(path);
        else
            url = QString("http://localhost:%1/%2").arg(m_sites->server->port()).arg(path);

        ScreenTest t;
        MallViewController* screen = S::openMall(t, url);
        // The frame's own prompt is an ordinary page dialog (never a bridge call): cancel it.
        QString framePrompt;
        if (kind == "iframe") {
            // Installed before the page loads, so a prompt the frame opens while loading is
            // already caught.
            S::whenDialogShows(screen, [&](Alert* dialog) {
                framePrompt = dialog->message();
                dialog->pressButton("取消");
            });
        }
        if (kind == "redirect") {
            // The server's address redirects; the page that loads is foreign.
            const QString landing = m_sites->other->url("page.html").toString();
            QVERIFY(S::loaded(screen, landing));
            QCOMPARE(S::eval(screen, m_sites->readOuts),
                     trusted ? m_sites->residentValues : m_sites->noValues);
            return;
        }
        if (kind == "address") {
            // The address keeps or loses its user info in the view; wait for the page itself.
            QVERIFY(S::hasView(screen));
            // The check uses the path without user info, e.g. "/mobile/link.aspx complete", since
            // the view may drop the user info from the address.
            QTRY_VERIFY_WITH_TIMEOUT(S::eval(screen, "location.pathname + ' ' + document.readyState") ==
                                         "/" + path + " complete",
                                     TestWaits::kSlowLimitMs);
            QCOMPARE(S::eval(screen, m_sites->readOuts),
                     trusted ? m_sites->residentValues : m_sites->noValues);
            return;
        }
        // Every remaining `kind` starts on the address exactly as built.
        QVERIFY(S::loaded(screen, url));
        if (kind == "pushState") {
            // A page may rewrite its address within its own origin only; trust follows the origin.
            const QString target =
                trusted ? m_sites->mallPage("mobile/index.aspx") : m_sites->server->url(path).toString();
            // The try/catch swallows the error a cross-origin `pushState` throws, and the trailing
            // 0 gives the eval a plain value either way.
            S::eval(screen, "try { history.pushState({}, '', '" + target + "'); } catch (e) {} 0");
            // Trusted: the address becomes the mall page. Untrusted: the push was refused and the
            // address is unchanged.
            QCOMPARE(S::eval(screen, "location.href") == target, trusted);
            QCOMPARE(S::eval(screen, m_sites->readOuts),
                     trusted ? m_sites->residentValues : m_sites->noValues);
        } else if (kind == "main") {
            QCOMPARE(S::eval(screen, m_sites->readOuts),
                     trusted ? m_sites->residentValues : m_sites->noValues);
        } else if (kind == "iframe") {
            // The page itself is trusted; the frame inside it gets nothing.
            QCOMPARE(S::eval(screen, m_sites->readOuts), m_sites->residentValues);
            QTRY_VERIFY_WITH_TIMEOUT(!S::eval(screen, "window.got === null ? '' : window.got").isEmpty(),
                                     TestWaits::kSlowLimitMs);
            // The frame's page leaves its result in `window.got` of the main page; anything but
            // this exact string means the frame was answered.
            QCOMPARE(S::eval(screen, "window.got"), QString("blocked|null"));
            // A sandboxed frame may not open dialogs at all.
            QCOMPARE(framePrompt, path.contains("foreign") ? QString("WebApp") : QString());
        } else {
            // The read-outs are checked before and after leaving, so the same screen loses them
            // once its page is the foreign one.
            QCOMPARE(S::eval(screen, m_sites->readOuts), m_sites->residentValues);
            QVERIFY(WebTest::click(screen->webView(), "#leave"));
            QVERIFY(S::loaded(screen, m_sites->other->url("page.html").toString()));
            QCOMPARE(S::eval(screen, m_sites->readOuts), m_sites->noValues);
        }
    }
};

// Builds a main that creates the application and runs every private slot, with data rows, in
// order.
QTEST_MAIN(TestWebTrust)
#include "tst_webtrust.moc"
