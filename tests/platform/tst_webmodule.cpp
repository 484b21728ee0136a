#include "platform/WebModule.h"
#include "platform/WebView.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/WebTest.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

#include <unistd.h>

// How the web module starts the engine: the sandbox decision by user id, and the background load that the
// screens wait for.
class TestWebModule : public QObject
{
    Q_OBJECT

    const char* sandboxVariable = "QTWEBENGINE_DISABLE_SANDBOX";
    const QString rootWarning = "running as root: the web engine starts without its sandbox";

private slots:
    void initTestCase()
    {
        // The decision alone must carry the engine, whatever the test runner set.
        qunsetenv(sandboxVariable);
    }

    void anOrdinaryUserKeepsTheSandbox()
    {
        QTest::failOnWarning(QRegularExpression("sandbox"));
        QVERIFY(!WebModule::prepareEngineStart(1000));
        QVERIFY(!qEnvironmentVariableIsSet(sandboxVariable));
    }

    void rootStartsTheEngineWithoutItsSandboxAndWarnsOnce()
    {
        QTest::ignoreMessage(QtWarningMsg, qPrintable(rootWarning));
        QVERIFY(WebModule::prepareEngineStart(0));
        QCOMPARE(qgetenv(sandboxVariable), QByteArray("1"));
        QTest::failOnWarning(QRegularExpression("sandbox"));
        QVERIFY(WebModule::prepareEngineStart(0));
        QCOMPARE(qgetenv(sandboxVariable), QByteArray("1"));
    }

    // The process as it runs (root on a fresh machine, too): the module loads in the background, the
    // engine starts and shows a page, and the process lives on.
    void theEngineStartsForThisProcessAndShowsAPage()
    {
        qunsetenv(sandboxVariable);
        QVERIFY(!WebModule::isLoaded());
        QWidget host;
        host.resize(320, 480);
        host.show();
        std::optional<bool> ready;
        WebModule::load(&host, [&](bool ok) { ready = ok; });
        // Never from inside the call.
        QVERIFY(!ready);
        QTRY_VERIFY_WITH_TIMEOUT(ready.has_value(), TestWaits::kSlowLimitMs);
        QVERIFY2(*ready, qPrintable(WebModule::errorString()));
        QVERIFY(WebModule::isLoaded());
        QCOMPARE(qEnvironmentVariableIsSet(sandboxVariable), ::geteuid() == 0);

        FixtureServer server;
        server.serveStatic("page.html", WebTest::html("<p id='p'>页面</p>"), "text/html; charset=utf-8");
        WebView* view = WebModule::createWebView(&host);
        QVERIFY(view);
        view->widget()->setGeometry(host.rect());
        view->widget()->show();
        view->load(server.url("page.html"));
        QVERIFY(WebTest::waitForPage(view, server.url("page.html").toString(), TestWaits::kSlowLimitMs));
        QCOMPARE(WebTest::evaluate(view, "document.getElementById('p').textContent").toString(),
                 QString("页面"));

        // A later wait is answered at once from the event loop, the module being there.
        std::optional<bool> again;
        WebModule::load(&host, [&](bool ok) { again = ok; });
        QVERIFY(!again);
        QTRY_VERIFY(again.has_value() && *again);
        view->dispose();
    }

    void aWaiterThatIsGoneIsNotCalled()
    {
        bool called = false;
        {
            QObject context;
            WebModule::load(&context, [&](bool) { called = true; });
        }
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_MAIN(TestWebModule)
#include "tst_webmodule.moc"
