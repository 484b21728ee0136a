#include "Common/web/MallViewController.h"
#include "Common/web/WebPageView.h"
#include "Common/web/WebViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/home/HomeButton.h"
#include "app/home/HomeScreens.h"
#include "app/home/MainViewController.h"
#include "app/start/ViewController.h"
#include "platform/BuildSettings.h"
#include "platform/TableView.h"
#include "platform/WebView.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/WebTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
constexpr int kWaitMs = TestWaits::kSlowLimitMs;
constexpr int kPageWaitMs = TestWaits::kSlowLimitMs;
} // namespace

// Every web tile of the resident home against the sample server as `./run demo` runs it: each opens its
// sample page in the right screen, the bridge's pages greet the signed-in resident by name (the server's
// pages are trusted), and the plain page gets no bridge.
class TestDemoWebTiles : public QObject
{
    Q_OBJECT

    SampleServerProcess m_server;

private slots:
    void initTestCase()
    {
        HomeScreens::registerAppHomes();
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        BuildSettings::setOverride(QStringLiteral("MallBaseURL"), m_server.baseUrl() + "mall/");
    }

    void init() { QVERIFY(freshStart()); }
    void cleanup() { QVERIFY(finish()); }

    void cleanupTestCase()
    {
        m_server.stop();
        BuildSettings::clearOverrides();
    }

    void everyWebTileOpensItsSamplePage_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QList<int>>("tags");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<bool>("bridge");
        QTest::newRow("one house: the pages with the bridge")
            << "13800000001" << QList<int>{8, 7, 5, 13, 14, 12}
            << QStringList{"要什么", "周边店铺", "医院挂号", "智慧中医", "来去出行", "社区商城"} << "王建国"
            << true;
        // This resident has answered the health questionnaire: its tile opens the plain page.
        QTest::newRow("three houses: the plain page")
            << "13800000003" << QList<int>{6} << QStringList{"智慧医疗"} << "" << false;
    }

    void everyWebTileOpensItsSamplePage()
    {
        QFETCH(QString, phone);
        QFETCH(QList<int>, tags);
        QFETCH(QStringList, headings);
        QFETCH(QString, greeting);
        QFETCH(bool, bridge);

        ScreenTest t(new ViewController);
        auto* login = qobject_cast<LoginViewController*>(t.nav()->topViewController());
        QVERIFY(login);
        login->phoneField()->setText(phone);
        login->passField()->setText("123456");
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainViewController*>(t.nav()->topViewController()) ||
                                     qobject_cast<HousesListViewController*>(t.nav()->topViewController()),
                                 kWaitMs);
        if (auto* houses = qobject_cast<HousesListViewController*>(t.nav()->topViewController())) {
            QTRY_VERIFY(houses->housesTable()->numberOfRowsInSection(0) > 0);
            houses->housesTable()->selectRowAtIndexPath({0, 0});
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainViewController*>(t.nav()->topViewController()),
                                     kWaitMs);
        }
        auto* home = qobject_cast<MainViewController*>(t.nav()->topViewController());

        for (int i = 0; i < tags.size(); ++i) {
            HomeButton* tile = home->homeButtonWithTag(tags[i]);
            QVERIFY(tile);
            QTest::mouseClick(tile, Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<WebViewController*>(t.nav()->topViewController()));
            auto* screen = qobject_cast<WebViewController*>(t.nav()->topViewController());
            QCOMPARE(qobject_cast<MallViewController*>(screen) != nullptr, bridge);
            QCOMPARE(screen->title(), tile->title());
            QTRY_VERIFY_WITH_TIMEOUT(screen->webView(), kPageWaitMs);
            WebView* view = screen->webView();
            const QString expected = headings[i] + " " + (greeting.isEmpty() ? "" : greeting);
            QTRY_VERIFY_WITH_TIMEOUT(
                WebTest::evaluate(view, "document.readyState === 'complete' ? document.querySelector('h1')"
                                        ".textContent + ' ' + document.body.innerText : ''")
                    .toString()
                    .startsWith(headings[i] + " "),
                kPageWaitMs);
            const QString text = WebTest::evaluate(view, "document.body.innerText").toString();
            QVERIFY2(greeting.isEmpty() || text.contains(greeting), qPrintable(expected + " | " + text));
            QVERIFY(!text.contains("not found"));
            QTRY_VERIFY(!screen->pageView()->isBusy());
            QVERIFY(!screen->pageView()->messageLabel()->isVisible());
            QCOMPARE(WebTest::evaluate(view, "typeof WebApp").toString(),
                     bridge ? QString("object") : QString("undefined"));
            t.shot(QString("app_home_web_tile_%1").arg(tags[i]));

            QPointer<WebViewController> closing = screen;
            t.nav()->pop(false);
            QTRY_VERIFY(closing.isNull());
            QCOMPARE(t.nav()->topViewController(), home);
        }
    }
};

QTEST_MAIN(TestDemoWebTiles)
#include "tst_demowebtiles.moc"
