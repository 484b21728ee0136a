#include "tests/Common/web/WebScreenSites.h"

#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ShareKit.h"

#include <QJsonArray>
#include <QJsonDocument>

// The mall screens a page's bridge calls open, close and share from, against pages of real servers on
// 127.0.0.1 (WebScreenSites).
class TestMallScreens : public QObject
{
    Q_OBJECT
    using S = WebScreenSites;
    std::unique_ptr<WebScreenSites> m_sites;

private slots:
    void initTestCase() { m_sites = std::make_unique<WebScreenSites>(); }
    void cleanupTestCase() { m_sites.reset(); }
    void cleanup() { WebScreenSites::cleanup(); }

    void shareWithoutJsonOpensNoSheet()
    {
        ScreenTest t;
        MallViewController* screen = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/index.aspx")));
        QCOMPARE(S::eval(screen, "WebApp.share('not json')"), QString("1"));
        QCOMPARE(Alert::current(), nullptr);

        QCOMPARE(S::eval(screen, "WebApp.share(JSON.stringify({content: 'abc', weburl: 'x', imgurl: ''}))"),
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
        argument.replace("MALL/", m_sites->mallPage(""));
        ScreenTest t;
        MallViewController* first = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(first, m_sites->mallPage("mobile/index.aspx")));

        const QString call =
            "WebApp.openInNewWindow(" +
            QString::fromUtf8(QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1) +
            ")";
        QCOMPARE(S::eval(first, call), QString("1"));
        QCOMPARE(t.nav()->count(), 3);
        auto* opened = qobject_cast<MallViewController*>(t.nav()->topViewController());
        QVERIFY(opened && opened != first);
        QCOMPARE(opened->title(), title);
        QCOMPARE(t.window()->findChild<NavigationBar*>()->titleText(), title);
        if (loads) {
            QCOMPARE(opened->url(), m_sites->mallPage("mobile/b.html"));
            QVERIFY(S::loaded(opened, m_sites->mallPage("mobile/b.html")));
            // The new screen's pages get the object too.
            QCOMPARE(S::eval(opened, "typeof WebApp.backAction"), QString("function"));
        } else {
            QCOMPARE(opened->url(), QString());
            QVERIFY(S::hasView(opened));
            QVERIFY(opened->webView()->url().isEmpty() ||
                    opened->webView()->url().toString() == "about:blank");
        }
    }

    void backActionReloadsTheMallScreenBelow()
    {
        ScreenTest t;
        MallViewController* first = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(first, m_sites->mallPage("mobile/index.aspx")));
        S::eval(first, "window.mark = 'before'; 0");
        const int loadsBefore = m_sites->mall->requestCount("mall/mobile/index.aspx");

        MallViewController* second = S::openMall(t, m_sites->mallPage("mobile/b.html"), "详情");
        QVERIFY(S::loaded(second, m_sites->mallPage("mobile/b.html")));
        QPointer<MallViewController> closing = second;
        second->webView()->runJavaScript("WebApp.backAction('{\"reload\":true}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestWaits::kSlowLimitMs);
        QCOMPARE(t.nav()->topViewController(), first);
        QTRY_COMPARE_WITH_TIMEOUT(m_sites->mall->requestCount("mall/mobile/index.aspx"), loadsBefore + 1,
                                  TestWaits::kSlowLimitMs);
        QVERIFY(S::loaded(first, m_sites->mallPage("mobile/index.aspx")));
        QTRY_COMPARE_WITH_TIMEOUT(S::eval(first, "String(window.mark)"), QString("undefined"),
                                  TestWaits::kSlowLimitMs);

        // Without "reload" the screen below stays as it is.
        S::eval(first, "window.mark = 'kept'; 0");
        second = S::openMall(t, m_sites->mallPage("mobile/b.html"), "详情");
        QVERIFY(S::loaded(second, m_sites->mallPage("mobile/b.html")));
        closing = second;
        second->webView()->runJavaScript("WebApp.backAction('{\"reload\":false}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestWaits::kSlowLimitMs);
        QCOMPARE(S::eval(first, "String(window.mark)"), QString("kept"));
        QCOMPARE(m_sites->mall->requestCount("mall/mobile/index.aspx"), loadsBefore + 1);
    }

    void backActionWithoutAMallScreenBelow()
    {
        ScreenTest t;
        Screen* root = t.root();
        MallViewController* screen = S::openMall(t, m_sites->mallPage("mobile/index.aspx"));
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/index.aspx")));
        QPointer<MallViewController> closing = screen;
        screen->webView()->runJavaScript("WebApp.backAction('{\"reload\":1}')");
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestWaits::kSlowLimitMs);
        QCOMPARE(t.nav()->topViewController(), root);
        QCOMPARE(t.nav()->count(), 1);
    }

    void backActionWithReloadOnALoneScreenDoesNothing()
    {
        auto* screen = new MallViewController;
        screen->setUrl(m_sites->mallPage("mobile/index.aspx"));
        ScreenTest t(screen);
        QVERIFY(S::loaded(screen, m_sites->mallPage("mobile/index.aspx")));
        QCOMPARE(S::eval(screen, "WebApp.backAction('{\"reload\":true}')"), QString("1"));
        QCOMPARE(t.nav()->count(), 1);
        QCOMPARE(t.nav()->topViewController(), screen);
    }
};

QTEST_MAIN(TestMallScreens)
#include "tst_mallscreens.moc"
