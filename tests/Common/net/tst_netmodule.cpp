/*
 * Checks that the network module is loaded lazily by the first main-thread request, and that
 * without it requests end through the no-reply path. Each slot gets a fresh FixtureServer in init,
 * with ServerBaseURL pointed at it and the progress HUD dismissed. cleanup destroys the
 * NetDataManager singleton and the server, clears the setting overrides and unsets
 * KESTRUNE_NET_MODULE. The slots depend on QtTest running them in declaration order. The
 * missing-module and off-thread tests need the module unloaded, and the last test loads it.
 */
#include "Common/net/NetDataManager.h"
#include "platform/BuildSettings.h"
#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/NetModule.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/MappedLibraries.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The network module is loaded by the first request, not before; without it, requests end as transport
// failures (the no-reply path), neither crashing nor hanging.
//
// A module once loaded stays for the whole run, so the test without it comes first.
namespace {
// Bounds every QTRY wait and the thread join in this file.
constexpr int kWaitMs = TestWaits::kLimitMs;
const QString kPath = QStringLiteral("services/GetUser.ashx");

// An empty result means neither Qt Network nor the program's own network library is mapped into
// the process yet.
QStringList mappedNetwork()
{
    return mappedLibraries({QStringLiteral("libQt6Network"), QStringLiteral("kestrune_net")});
}

// One request's callbacks.
struct Outcome
{
    // Success callbacks seen; the tests expect exactly one of this and noReplies to reach 1.
    int replies = 0;
    int noReplies = 0;
    QJsonObject reply;
};

// The callbacks capture outcome by reference, so the caller's Outcome must outlive the request;
// callers drop the returned pointer.
CallbackRequest* post(Outcome& outcome)
{
    CallbackRequest* request =
        NetDataManager::sharedInstance()->postData(QByteArray("{}"), 1, {}, [&outcome](const QJsonObject& r) {
            ++outcome.replies;
            outcome.reply = r;
        });
    // Set only after postData has returned; the missing-module test waits for this count with
    // QTRY, so the failure has to be delivered after this line.
    request->setNoReplyBlock([&outcome] { ++outcome.noReplies; });
    return request;
}
} // namespace

class TestNetModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixtureServer> m_server;

private slots:
    void init()
    {
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        // A success reply for the one path used here, so a loaded module can complete a request.
        m_server->setJsonReply(kPath, {{"isSuccess", 1}, {"Result", "ok"}});
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server->baseUrl());
        // Starts each slot from a hidden HUD, so the Error state checked later comes from this
        // slot's request.
        ProgressHud::dismiss();
    }

    void cleanup()
    {
        NetDataManager::destroyInstance();
        m_server.reset();
        BuildSettings::clearOverrides();
        // Otherwise theModuleLoadsWithTheFirstRequest would still look for the module in the
        // missing directory.
        qunsetenv("KESTRUNE_NET_MODULE");
    }

    void aMissingModuleEndsRequestsAsTransportFailures()
    {
        QVERIFY2(!NetModule::isLoaded(), "this test must run before any request of this program");
        // Keeps the real module file name and breaks only its directory, so the error string can
        // be matched against this exact path.
        const QString missing = QDir::temp().filePath("kestrune-no-such-dir/" + NetModule::fileName());
        qputenv("KESTRUNE_NET_MODULE", QFile::encodeName(missing));
        // QTest also fails the slot if this warning is never emitted, which proves the load was
        // attempted.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("network module not found: .*kestrune-no-such-dir"));

        Outcome outcome;
        post(outcome);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(outcome.replies, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        // Zero hits on the fixture server show that nothing left the process.
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(!NetModule::isLoaded());
        QVERIFY2(NetModule::errorString().contains(missing), qPrintable(NetModule::errorString()));
        QVERIFY2(mappedNetwork().isEmpty(), qPrintable(mappedNetwork().join(", ")));

        // A channel without the module: its replies end from the event loop, or inside abort().
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("network module not found"));
        // A channel is still returned without the module, and this attempt warns again; its sends
        // yield replies that fail without reaching the server.
        std::unique_ptr<HttpChannel> channel = NetModule::createChannel();
        std::unique_ptr<HttpReply> ended(channel->send(HttpRequest(m_server->url(kPath))));
        std::unique_ptr<HttpReply> aborted(channel->send(HttpRequest(m_server->url(kPath))));
        int endedCount = 0;
        int abortedCount = 0;
        connect(ended.get(), &HttpReply::finished, this, [&] { ++endedCount; });
        connect(aborted.get(), &HttpReply::finished, this, [&] { ++abortedCount; });
        // abort() emits finished before it returns, while the other reply finishes only once the
        // event loop runs, which QTRY drives.
        aborted->abort();
        QCOMPARE(abortedCount, 1);
        QCOMPARE(endedCount, 0);
        QTRY_COMPARE_WITH_TIMEOUT(endedCount, 1, kWaitMs);
        // The aborted reply must not report a second finish from the event loop.
        QCOMPARE(abortedCount, 1);
        QVERIFY(!ended->receivedResponse());
        QVERIFY(ended->hasError());
        QVERIFY2(ended->errorString().contains(missing), qPrintable(ended->errorString()));
        QVERIFY(!aborted->receivedResponse());
    }

    void aChannelOffTheMainThreadLeavesTheLoadToIt()
    {
        // The module's objects belong to the application: a channel made on another thread first does not
        // load it there, and its requests fail saying why.
        QVERIFY(!NetModule::isLoaded());
        bool finished = false;
        bool hasError = false;
        QString error;
        // The captured locals are written on the worker and read only after wait() returns, which
        // orders the accesses.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            std::unique_ptr<HttpChannel> channel = NetModule::createChannel();
            std::unique_ptr<HttpReply> reply(channel->send(HttpRequest(m_server->url(kPath))));
            QEventLoop loop;
            QObject::connect(reply.get(), &HttpReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            finished = reply->isFinished();
            hasError = reply->hasError();
            error = reply->errorString();
        }));
        thread->start();
        QVERIFY(thread->wait(kWaitMs));
        QVERIFY(finished);
        QVERIFY(hasError);
        // The main thread's own failed load above is the reason given, when there is one.
        const QString expected = NetModule::errorString().isEmpty() ? QStringLiteral("loads on the main thread")
                                                                    : NetModule::errorString();
        QVERIFY2(error.contains(expected), qPrintable(error));
        // The worker's attempt leaves the module unloaded, so the next slot still sees the first
        // load.
        QVERIFY(!NetModule::isLoaded());
        QVERIFY2(mappedNetwork().isEmpty(), qPrintable(mappedNetwork().join(", ")));
        QCOMPARE(m_server->requestCount(), 0);
    }

    void theModuleLoadsWithTheFirstRequest()
    {
        // Nothing of this program brought Qt Network in so far.
        QVERIFY(!NetModule::isLoaded());
        QVERIFY2(mappedNetwork().isEmpty(), qPrintable(mappedNetwork().join(", ")));

        Outcome outcome;
        post(outcome);
        // The load happens inside postData, before any reply arrives.
        QVERIFY2(NetModule::isLoaded(), qPrintable(NetModule::errorString()));
        QVERIFY(NetModule::errorString().isEmpty());
        const QString mapped = mappedNetwork().join(' ');
        QVERIFY2(mapped.contains("libQt6Network") && mapped.contains(NetModule::fileName()),
                 qPrintable(mapped));

        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);
        QCOMPARE(outcome.noReplies, 0);
        QCOMPARE(outcome.reply.value("Result").toString(), QStringLiteral("ok"));
        QCOMPARE(m_server->requestCount(kPath), 1);
        // A successful reply leaves the HUD hidden.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }
};

QTEST_MAIN(TestNetModule)
#include "tst_netmodule.moc"
