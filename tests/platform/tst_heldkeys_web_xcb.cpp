#include "Common/web/WebViewController.h"
#include "platform/WebView.h"
#include "tests/platform/HeldKeysOnX.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/WebTest.h"

#include <QtTest>

using namespace HeldKeysOnX;

namespace {
// A web page screen, the page loaded from the fixture server and clicked, so the browser view has the
// keyboard.
Opened openAWebPage(ScreenTest& t, FixtureServer& server)
{
    server.serveStatic("held-keys.html", WebTest::html("<h3 id='h'>物业服务</h3><p>缴费说明</p>"),
                       "text/html; charset=utf-8");
    auto* screen = new WebViewController;
    screen->setTitle(QStringLiteral("物业服务"));
    screen->setUrl(server.url("held-keys.html").toString());
    t.push(screen);
    QPointer<WebViewController> alive = screen;
    if (!QTest::qWaitFor([&] { return alive && alive->webView(); }, TestWaits::kSlowLimitMs) ||
        !WebTest::waitForPage(screen->webView(), server.url("held-keys.html").toString()) ||
        !WebTest::click(screen->webView(), QStringLiteral("#h")))
        return {};
    return {screen, {}};
}
} // namespace

// Escape held on a web page, as tst_heldkeys_xcb holds it on the other screens: a program of its own, as the
// browser engine is run apart under the sanitizers. The page has the keyboard and keeps the key (a browser
// leaves Escape to the page); the repeats leave the screen in place.
class TestHeldKeysWebXcb : public QObject
{
    Q_OBJECT

    QList<int> m_cpus;
    std::unique_ptr<BusyLoad> m_busy;

private slots:
    void initTestCase()
    {
        QVERIFY(SignIn::setUpProgram());
        setUpTheServer(m_cpus);
    }
    void cleanupTestCase() { m_busy.reset(); }

    void escapeHeldOnAWebPageActsOnce()
    {
        holdEscape(QStringLiteral("web page"), openAWebPage, false, m_cpus, m_busy);
    }
};

QTEST_MAIN(TestHeldKeysWebXcb)
#include "tst_heldkeys_web_xcb.moc"
