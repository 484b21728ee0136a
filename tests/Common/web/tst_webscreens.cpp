#include "tests/Common/web/WebScreenSites.h"

#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/WebModule.h"

#include <QLabel>

// The web screens themselves against pages of real servers on 127.0.0.1 (WebScreenSites): their busy
// state, a page that cannot load, the plain screen without the bridge, and the bar that follows the page
// history.
class TestWebScreens : public QObject
{
    Q_OBJECT
    using S = WebScreenSites;
    std::unique_ptr<WebScreenSites> m_sites;

private slots:
    void initTestCase() { m_sites = std::make_unique<WebScreenSites>(); }
    void cleanupTestCase() { m_sites.reset(); }
    void cleanup() { WebScreenSites::cleanup(); }

    // Runs first: the web module is not loaded yet.
    void theFirstWebScreenShowsItsBusyStateAtOnce()
    {
        QVERIFY(!WebModule::isLoaded());
        m_sites->server->setReply(
            "mobile/first.html", FixtureReply::bytes(WebTest::html("<h2 style='color:#e4393c'>物业服务</h2>"),
                                                     "text/html; charset=utf-8")
                                     .hanging());
        ScreenTest t;
        auto* screen = new WebViewController;
        screen->setTitle("物业服务");
        screen->setUrl(m_sites->server->url("mobile/first.html").toString());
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

        QVERIFY(m_sites->server->waitForRequestsTo("mobile/first.html", 1, TestWaits::kSlowLimitMs));
        QVERIFY(WebModule::isLoaded());
        QVERIFY(screen->pageView()->isBusy());
        // The view is there, drawing under the busy cover until its page has loaded.
        QVERIFY(screen->webView() && screen->webView()->widget()->isVisible());
        QVERIFY(spinner->isVisible());
        QCOMPARE(screen->pageView()->childAt(160, 100), spinner->parentWidget());
        m_sites->server->releaseHung();
        QVERIFY(S::loaded(screen, m_sites->server->url("mobile/first.html").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->pageView()->isBusy(), TestWaits::kSlowLimitMs);
        QVERIFY(!spinner->isVisible());
        QVERIFY(!screen->pageView()->messageLabel()->isVisible());
        QVERIFY(screen->webView()->widget()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(S::showsRedText(screen->webView()->widget()), TestWaits::kSlowLimitMs);
        m_sites->server->removeReply("mobile/first.html");
    }

    void aPageThatCannotLoadShowsOurMessage()
    {
        QString unreachable;
        {
            FixtureServer gone;
            unreachable = gone.url("mobile/link.aspx").toString();
        }
        ScreenTest t;
        MallViewController* screen = S::openMall(t, unreachable, "物业服务");
        QVERIFY(S::hasView(screen));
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
        QTRY_VERIFY(S::namedButton(screen, "back"));
        t.shot("common_web_load_failed");
    }

    void plainWebScreenShowsThePageWithoutBridge()
    {
        ScreenTest t;
        auto* screen = new WebViewController;
        screen->setTitle("广告");
        screen->setUrl(m_sites->mallPage("mobile/index.aspx"));
        t.push(screen);
        QVERIFY(S::hasView(screen));
        QCOMPARE(screen->pageView()->geometry(), screen->rect());
        QCOMPARE(screen->webView()->widget()->geometry(), screen->rect());
        QVERIFY(WebTest::waitForPage(screen->webView(), m_sites->mallPage("mobile/index.aspx")));
        QCOMPARE(WebTest::evaluate(screen->webView(), "typeof WebApp").toString(), QString("undefined"));
        QCOMPARE(WebTest::evaluate(screen->webView(), "document.querySelector('h2').textContent").toString(),
                 QString("社区商城"));
        // The picture reaches the screen a moment after the load: wait for the red heading.
        QTRY_VERIFY_WITH_TIMEOUT(S::showsRedText(screen->webView()->widget()), TestWaits::kSlowLimitMs);
        t.shot("common_web_page");
    }

    void theBarFollowsThePageHistory()
    {
        // Until the first page has loaded, the base screen's own back button stands.
        m_sites->mall->setReply(
            "mall/mobile/slow.html",
            FixtureReply::bytes(WebTest::html("<a id='next' href='b.html' "
                                              "style='display:block;height:80px'>下一页</a>"),
                                "text/html; charset=utf-8")
                .hanging());
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->mallPage("mobile/slow.html"));
        QVERIFY(m_sites->mall->waitForRequestsTo("mall/mobile/slow.html"));
        QWidget* baseButton = screen->navigationItem()->leftBarButton();
        QVERIFY(baseButton);
        QVERIFY(!S::namedButton(screen, "back"));
        m_sites->mall->releaseHung();
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/slow.html")));

        // First page: one back button (44 x 44) that leaves the screen.
        QTRY_VERIFY(S::namedButton(screen, "back"));
        QCOMPARE(S::namedButton(screen, "back")->size(), QSize(44, 44));
        QVERIFY(!S::namedButton(screen, "close"));

        // A followed link: back through the history, or close.
        QVERIFY(WebTest::click(screen->webView(), "#next"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/b.html")));
        QTRY_VERIFY(S::namedButton(screen, "close"));
        QPushButton* close = S::namedButton(screen, "close");
        QPushButton* goBack = S::namedButton(screen, "webGoBack");
        QVERIFY(goBack);
        QCOMPARE(close->text(), QString("关闭 "));
        QCOMPARE(close->size(), QSize(30, 44));
        QVERIFY(close->font().bold());
        QCOMPARE(close->font().pixelSize(), 15);
        QCOMPARE(goBack->size(), QSize(44, 44));
        QVERIFY(close->isVisible() && goBack->isVisible());
        t.shot("common_mall_history_bar");

        QTest::mouseClick(goBack, Qt::LeftButton);
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/slow.html")));
        QTRY_VERIFY(S::namedButton(screen, "back"));
        QCOMPARE(t.nav()->topViewController(), screen);

        // "关闭 " leaves the screen at once, whatever the history.
        QVERIFY(WebTest::click(screen->webView(), "#next"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/b.html")));
        QTRY_VERIFY(S::namedButton(screen, "close"));
        QPointer<MallViewController> closing = screen;
        QTest::mouseClick(S::namedButton(screen, "close"), Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(t.nav()->count(), 1);
        m_sites->mall->removeReply("mall/mobile/slow.html");
    }

    void theBackButtonOfTheFirstPageLeaves()
    {
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/index.aspx")));
        QTRY_VERIFY(S::namedButton(screen, "back"));
        t.shot("common_mall_page");
        QPointer<MallViewController> closing = screen;
        QTest::mouseClick(S::namedButton(screen, "back"), Qt::LeftButton);
        QTRY_VERIFY(closing.isNull());
    }
};

QTEST_MAIN(TestWebScreens)
#include "tst_webscreens.moc"
