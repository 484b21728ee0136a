/*
 * Tests the network module's HTTP channel against a local fixture server. Each test builds an
 * HttpRequest, sends it through the channel from NetModule::createChannel, waits for the reply's
 * finished signal, then checks both the reply and what the server recorded. init gives every test
 * a fresh server and channel, and cleanup drops the channel before the server. Watch owns each
 * reply, counts its finished signals and keeps its last progress, so tests can check that finished
 * comes exactly once, never inside send, and never again after a reply has ended.
 */
#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/NetModule.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ProcessMemory.h"

#include <QFile>
#include <QPointer>
#include <QtTest>

#include <memory>

// The HTTP channel of the network module over real HTTP: requests as the server receives them, responses of
// any status, transport failures, abort and time-out, redirects, and who owns a reply.
namespace {
// Every wait on a reply is bounded by this, so a reply that never finishes fails the test instead
// of hanging it.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Counts one reply's signals.
struct Watch
{
    // The reply itself is the context of both connections, so they go away when the reply is
    // deleted.
    explicit Watch(HttpReply* r) : reply(r)
    {
        QObject::connect(r, &HttpReply::finished, r, [this] { ++finished; });
        // Only the latest (received, total) pair is kept; tests read it once finished has come.
        QObject::connect(r, &HttpReply::downloadProgress, r, [this](qint64 received, qint64 total) {
            progress = {received, total};
        });
    }
    // Owning the reply here makes the test the caller that deletes its replies: destroying the
    // Watch destroys the reply.
    std::unique_ptr<HttpReply> reply;
    int finished = 0;
    // -2 marks that no progress signal has arrived yet.
    std::pair<qint64, qint64> progress{-2, -2};
};

} // namespace

// Every slot runs against a server and channel that init recreates, so state set on the server by
// one test never reaches the next.
class TestHttpChannel : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so a test can reset it to close the port and get a refused connection.
    std::unique_ptr<FixtureServer> m_server;
    // Held by pointer so repliesGoWithTheirChannel can destroy it while a reply is still running.
    std::unique_ptr<HttpChannel> m_channel;

    // Wraps the returned reply at once, before control goes back to the event loop; since finished
    // is never emitted inside send, no signal is missed.
    std::unique_ptr<Watch> send(const HttpRequest& request)
    {
        return std::make_unique<Watch>(m_channel->send(request));
    }

private slots:
    // isLoaded is checked after createChannel, and the module's own error text is printed if
    // loading failed.
    void init()
    {
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        m_channel = NetModule::createChannel();
        QVERIFY(m_channel);
        QVERIFY2(NetModule::isLoaded(), qPrintable(NetModule::errorString()));
    }

    // The channel goes first, so any reply it still holds is deleted with it while the server is
    // still up.
    void cleanup()
    {
        m_channel.reset();
        m_server.reset();
    }

    // The method is stored as an int and cast back in the test; "POST nothing" checks a declared
    // content type with an empty body.
    void requestArrivesAsBuilt_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET") << int(HttpRequest::Method::Get) << QByteArray() << QByteArray();
        QTest::newRow("POST JSON") << int(HttpRequest::Method::Post) << QByteArray("application/json")
                                   << QByteArray(R"({"Name" : "张三"})");
        QTest::newRow("POST form") << int(HttpRequest::Method::Post)
                                   << QByteArray("application/x-www-form-urlencoded; charset=utf-8")
                                   << QByteArray("a=1%2B1&b=%E6%B0%B4");
        QTest::newRow("POST nothing")
            << int(HttpRequest::Method::Post) << QByteArray("application/json") << QByteArray();
    }
    void requestArrivesAsBuilt()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        m_server->setReply("echo", FixtureReply::text("ok"));
        HttpRequest request(m_server->url("echo"), HttpRequest::Method(method));
        // Custom headers are appended as name/value pairs; the test checks both arrive at the
        // server.
        request.headers.append({QByteArray("Connection"), QByteArray("close")});
        request.headers.append({QByteArray("X-Sms-App-Key"), QByteArray("key-1")});
        request.contentType = contentType;
        request.body = body;
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);

        const FixtureRequest r = m_server->lastRequestTo("echo");
        QCOMPARE(r.method, method == int(HttpRequest::Method::Get) ? QString("GET") : QString("POST"));
        // Header lookup on the recorded request is by lower-case name, and the value is lowered
        // too before comparing.
        QCOMPARE(r.header("connection").toLower(), QByteArray("close"));
        QCOMPARE(r.header("x-sms-app-key"), QByteArray("key-1"));
        // Content type and body are checked only for POST; for GET both columns are empty.
        if (method == int(HttpRequest::Method::Post)) {
            QCOMPARE(r.contentType, contentType);
            QCOMPARE(r.body, body);
        }
        QVERIFY(watch->reply->receivedResponse());
        QCOMPARE(watch->reply->statusCode(), 200);
        QCOMPARE(watch->reply->body(), QByteArray("ok"));
        QVERIFY(!watch->reply->hasError());
        QVERIFY(watch->reply->errorString().isEmpty());
        // The body "ok" is 2 bytes, so the last progress has received and total both 2.
        QCOMPARE(watch->progress, std::make_pair(qint64(2), qint64(2)));
    }

    // declared is the Content-Type prefix expected on the wire: the boundary parameter comes after
    // any charset given, and plain multipart/form-data is used when none is given.
    void multipartPartsArriveInOrder_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("declared");
        QTest::newRow("with charset") << QByteArray("multipart/form-data; charset=utf-8")
                                      << QByteArray("multipart/form-data; charset=utf-8; boundary=");
        QTest::newRow("plain") << QByteArray() << QByteArray("multipart/form-data; boundary=");
    }
    void multipartPartsArriveInOrder()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, declared);
        m_server->setReply("upload", FixtureReply::text("ok"));
        HttpRequest request(m_server->url("upload"), HttpRequest::Method::Post);
        request.contentType = contentType;
        // Once fields or file parts are added, this body is not what the server gets; it records
        // only the parts.
        request.body = "ignored when there are parts";
        // The length is given explicitly so all 10 bytes are taken as written.
        const QByteArray photo("\xff\xd8\xff\xe0 photo", 10);
        request.addFormField("UserID", "u1");
        request.addFilePart("File1", "file", "application/octet-stream", photo);
        request.addFormField("ServiceContent", "水管 a+b&c");
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);

        const FixtureRequest r = m_server->lastRequestTo("upload");
        QVERIFY(r.isMultipart());
        QVERIFY2(r.contentType.startsWith(declared), r.contentType.constData());
        QVERIFY(r.contentType.size() > declared.size()); // a boundary follows
        // Form fields keep the order they were added in even with a file part between them; the
        // file is listed apart in files.
        QCOMPARE(r.fieldNames(), QStringList({"UserID", "ServiceContent"}));
        QCOMPARE(r.field("ServiceContent"), QStringLiteral("水管 a+b&c"));
        QCOMPARE(r.files.size(), 1);
        QCOMPARE(r.files.at(0).name, QStringLiteral("File1"));
        QCOMPARE(r.files.at(0).fileName, QStringLiteral("file"));
        QCOMPARE(r.files.at(0).contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(r.files.at(0).data, photo);
    }

    void responsesOfAnyStatusAreReadable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("200") << 200 << QByteArray(R"({"isSuccess":1})");
        QTest::newRow("404") << 404 << QByteArray(R"({"isSuccess":0,"Result":"没有"})");
        QTest::newRow("500 page") << 500 << QByteArray("<html>Server Error</html>");
        QTest::newRow("404 empty") << 404 << QByteArray();
    }
    // Any status counts as a received response with readable status and body; 400 and above also
    // set hasError with a non-empty message.
    void responsesOfAnyStatusAreReadable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply("any", FixtureReply::bytes(body, "text/html", status));
        auto watch = send(HttpRequest(m_server->url("any"), HttpRequest::Method::Post));
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        QVERIFY(watch->reply->isFinished());
        QVERIFY(watch->reply->receivedResponse());
        QCOMPARE(watch->reply->statusCode(), status);
        QCOMPARE(watch->reply->body(), body);
        QCOMPARE(watch->reply->hasError(), status >= 400);
        QCOMPARE(watch->reply->errorString().isEmpty(), status < 400);
    }

    void transportFailuresAreNotResponses_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("connection dropped") << "dropped";
        QTest::newRow("nobody listening") << "refused";
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("not http") << "scheme";
    }
    // Each case ends the transfer without an HTTP response: a dropped connection, a closed port, a
    // hung reply past the time-out, or a URL scheme that is not HTTP.
    void transportFailuresAreNotResponses()
    {
        QFETCH(QString, failure);
        HttpRequest request(m_server->url("fail"), HttpRequest::Method::Post);
        // 150 ms keeps the time-out case short; the other cases fail before it runs out.
        request.transferTimeoutMs = 150;
        if (failure == "dropped") {
            m_server->setReply("fail", FixtureReply::dropped());
        } else if (failure == "refused") {
            m_server.reset(); // the port is closed now
        } else if (failure == "timeout") {
            m_server->setReply("fail", FixtureReply::json({{"isSuccess", 1}}).hanging());
        } else {
            request.url = QUrl("nonsense://127.0.0.1/fail");
        }
        auto watch = send(request);
        // Never inside send(): whoever sends can still connect.
        QCOMPARE(watch->finished, 0);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        QVERIFY(!watch->reply->receivedResponse());
        QVERIFY(watch->reply->hasError());
        QVERIFY(!watch->reply->errorString().isEmpty());
        // Once only.
        QCoreApplication::processEvents();
        QCOMPARE(watch->finished, 1);
    }

    // The server takes the whole request, carries it out and closes the connection without a byte of reply.
    // Qt sends such a request again by itself; one that changes something on the server goes out once and
    // ends as a failure whose body went out, and one that changes nothing is still tried again.
    void closedBeforeAnyReply_data()
    {
        QTest::addColumn<bool>("once");
        QTest::addColumn<bool>("multipart");
        QTest::newRow("changing, JSON") << true << false;
        QTest::newRow("changing, multipart") << true << true;
        QTest::newRow("reading, JSON") << false << false;
    }
    void closedBeforeAnyReply()
    {
        QFETCH(bool, once);
        QFETCH(bool, multipart);
        m_server->setReply("file", FixtureReply::json({{"isSuccess", 1}}));
        // The server reads the whole request, acts on it and closes the connection without
        // answering.
        m_server->closeUnanswered("file");
        HttpRequest request(m_server->url("file"), HttpRequest::Method::Post);
        request.headers.append({QByteArray("Connection"), QByteArray("close")});
        request.sendOnce = once;
        request.contentType = multipart ? "multipart/form-data" : "application/json";
        request.body = R"({"ServiceContent":"水管漏水"})";
        if (multipart) {
            request.addFormField("ServiceContent", "水管漏水");
            // A 300 KiB file part makes the multipart body large.
            request.addFilePart("File1", "file", "application/octet-stream", QByteArray(300 * 1024, 'p'));
        }
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        // Counts the requests the server took in full; sendOnce must keep it at 1, otherwise the
        // retry makes it more than 1.
        const int received = m_server->requestCount("file");
        if (once)
            QCOMPARE(received, 1);
        else
            QVERIFY2(received > 1, qPrintable(QString::number(received)));
        QVERIFY(!watch->reply->receivedResponse());
        QVERIFY(watch->reply->hasError());
        // bodySent stays true even without a response, telling the caller the server may already
        // have acted.
        QVERIFY(watch->reply->bodySent());
        const FixtureRequest r = m_server->lastRequestTo("file");
        if (multipart) {
            QCOMPARE(r.field("ServiceContent"), QStringLiteral("水管漏水"));
            QCOMPARE(r.files.value(0).data, QByteArray(300 * 1024, 'p'));
        } else {
            QCOMPARE(r.json.value("ServiceContent").toString(), QStringLiteral("水管漏水"));
        }

        // Answered, the same request is an ordinary one.
        m_server->closeUnanswered("file", false);
        auto answered = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(answered->finished, 1, kWaitMs);
        QVERIFY(answered->reply->receivedResponse());
        QCOMPARE(answered->reply->statusCode(), 200);
        QVERIFY(answered->reply->bodySent());
        QCOMPARE(m_server->requestCount("file"), received + 1);
    }

    // A 307 is the server's answer that the request goes elsewhere: a changing request follows it, body and
    // all, as any other.
    void sentOnceFollowsATemporaryRedirect_data()
    {
        QTest::addColumn<bool>("multipart");
        QTest::newRow("JSON") << false;
        QTest::newRow("multipart") << true;
    }
    void sentOnceFollowsATemporaryRedirect()
    {
        QFETCH(bool, multipart);
        m_server->setReply("old", FixtureReply::text("moved", 307).withHeader("Location", "/new"));
        m_server->setReply("new", FixtureReply::text("filed"));
        HttpRequest request(m_server->url("old"), HttpRequest::Method::Post);
        request.sendOnce = true;
        // /new is on the same server, so SameOrigin lets the channel follow the 307.
        request.redirectPolicy = HttpRequest::RedirectPolicy::SameOrigin;
        request.contentType = multipart ? "multipart/form-data" : "application/json";
        request.body = R"({"ServiceID":7})";
        if (multipart) {
            request.addFormField("ServiceID", "7");
            request.addFilePart("File1", "file", "application/octet-stream", QByteArray(100 * 1024, 'p'));
        }
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        QVERIFY2(watch->reply->receivedResponse(), qPrintable(watch->reply->errorString()));
        QCOMPARE(watch->reply->body(), QByteArray("filed"));
        // Each path is hit once: sendOnce does not stop the redirect, and nothing was sent twice.
        QCOMPARE(m_server->requestCount("old"), 1);
        QCOMPARE(m_server->requestCount("new"), 1);
        const FixtureRequest moved = m_server->lastRequestTo("new");
        if (multipart) {
            QCOMPARE(moved.field("ServiceID"), QStringLiteral("7"));
            QCOMPARE(moved.files.value(0).data, QByteArray(100 * 1024, 'p'));
        } else {
            QCOMPARE(moved.body, request.body);
        }
    }

    // Nothing went out when nobody listens: an ordinary failure.
    void refusedConnectionSentNoBody()
    {
        HttpRequest request(m_server->url("file"), HttpRequest::Method::Post);
        request.sendOnce = true;
        request.body = "{}";
        // The server goes after the request is built but before send, so nobody is listening on
        // that port.
        m_server.reset();
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        QVERIFY(!watch->reply->receivedResponse());
        // With no connection made, bodySent is false, unlike closedBeforeAnyReply.
        QVERIFY(!watch->reply->bodySent());
    }

    void abortEndsTheReplyInsideTheCall()
    {
        m_server->setReply("slow", FixtureReply::json({{"isSuccess", 1}}).hanging());
        auto watch = send(HttpRequest(m_server->url("slow")));
        // Waits until the server is holding the request, so the abort hits a transfer in flight.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->hungCount(), 1, kWaitMs);
        QVERIFY(!watch->reply->isFinished());
        watch->reply->abort();
        // finished is emitted synchronously inside abort, so the count is already 1 right after
        // the call.
        QCOMPARE(watch->finished, 1);
        QVERIFY(watch->reply->isFinished());
        QVERIFY(!watch->reply->receivedResponse());
        QVERIFY(watch->reply->hasError());

        // A time-out reports the same error as an abort: only the caller knows that it cancelled.
        HttpRequest timed(m_server->url("slow"));
        timed.transferTimeoutMs = 150;
        auto timedOut = send(timed);
        QTRY_COMPARE_WITH_TIMEOUT(timedOut->finished, 1, kWaitMs);
        // The aborted reply's error text serves as the expected text for the time-out.
        QCOMPARE(timedOut->reply->errorString(), watch->reply->errorString());
        QCOMPARE(timedOut->reply->receivedResponse(), false);

        // Aborting an ended reply changes nothing.
        watch->reply->abort();
        timedOut->reply->abort();
        // Events are processed so any queued second finished would have arrived before the counts
        // are checked.
        QCoreApplication::processEvents();
        QCOMPARE(watch->finished, 1);
        QCOMPARE(timedOut->finished, 1);
    }

    void abortFromProgressEndsTheReplyAsAnAbort()
    {
        // As the store lookup does with a body larger than any answer it expects; the last progress may come
        // while Qt is already ending the transfer, and the reply still ends as aborted.
        m_server->setReply("big", FixtureReply::bytes(QByteArray(4 * 1024 * 1024, 'x'), "text/plain"));
        HttpRequest request(m_server->url("big"));
        request.maxReplyBytes = 0; // only the abort ends it
        auto watch = send(request);
        HttpReply* reply = watch->reply.get();
        int finishedAfterAbort = -1;
        connect(reply, &HttpReply::downloadProgress, reply, [&](qint64, qint64 total) {
            // The guard makes the abort happen once, on the first progress whose total is over 1
            // KiB.
            if (total > 1024 && finishedAfterAbort < 0) {
                reply->abort();
                // Records the count right after abort returns; 1 proves finished came inside abort
                // even when called from a progress handler.
                finishedAfterAbort = watch->finished;
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        QCOMPARE(finishedAfterAbort, 1);
        QVERIFY(!reply->receivedResponse());
        QVERIFY(reply->hasError());
        // The aborted reply carries the cancel message, not a completed 4 MiB body.
        QCOMPARE(reply->errorString(), QStringLiteral("Operation canceled"));
        QCoreApplication::processEvents();
        QCOMPARE(watch->finished, 1);
    }

    void largeRepliesAreAbandonedWithoutGrowing_data()
    {
        QTest::addColumn<bool>("closeDelimited");
        QTest::newRow("chunked") << false;
        QTest::newRow("close-delimited") << true;
    }
    void largeRepliesAreAbandonedWithoutGrowing()
    {
        // 100 MiB without a Content-Length against a limit of 8 MiB: the reply is given up once past the
        // limit, and what the process holds meanwhile stays near the limit, however fast the bytes come.
        QFETCH(bool, closeDelimited);
        constexpr qint64 kLimit = 8 * 1024 * 1024;
        constexpr qint64 kSent = 100 * 1024 * 1024;
        // 256 KiB of bytes are streamed repeatedly up to 100 MiB, chunked or ended by closing the
        // connection, so neither form carries a Content-Length.
        m_server->setReply("huge",
                           FixtureReply::bytes(QByteArray(256 * 1024, 'x'), "application/octet-stream")
                               .streamed(kSent, 0, closeDelimited));
        HttpRequest request(m_server->url("huge"));
        request.maxReplyBytes = kLimit;
        // Slow the main thread down as a busy screen would, so the bytes arrive faster than they are read.
        QTimer busy;
        busy.setInterval(0);
        connect(&busy, &QTimer::timeout, this, [] { QThread::msleep(2); });
        // resetPeak clears VmHWM so the peak measured later belongs to this transfer; VmRSS is the
        // starting point.
        QVERIFY(resetPeak());
        const qint64 before = statusBytes("VmRSS:");
        busy.start();
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, TestWaits::kLimitMs);
        busy.stop();
        // growth is the peak resident size during the transfer minus the size before it.
        const qint64 growth = statusBytes("VmHWM:") - before;
        QVERIFY(!watch->reply->receivedResponse());
        QVERIFY(watch->reply->hasError());
        // The error text names the limit in bytes, 8388608, and no body is kept.
        QVERIFY2(watch->reply->errorString().contains(QString::number(kLimit)),
                 qPrintable(watch->reply->errorString()));
        QVERIFY(watch->reply->body().isEmpty());
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed blocks in its quarantine, so the peak there says nothing of what the
        // reply held; the plain build checks it.
        Q_UNUSED(growth);
#else
        // The bound is 16 MiB, twice the limit.
        QVERIFY2(growth < 2 * kLimit, qPrintable(QStringLiteral("grew by %1 MiB").arg(growth >> 20)));
#endif
    }

    void redirectsFollowThePolicy_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("followed") << int(HttpRequest::RedirectPolicy::NoLessSafe) << 200
                                  << QByteArray("target");
        QTest::newRow("manual") << int(HttpRequest::RedirectPolicy::Manual) << 302 << QByteArray("moved");
    }
    // NoLessSafe follows the 302 to /new, ending with 200 "target"; Manual hands back the 302 and
    // its "moved" body, and /new is never requested.
    void redirectsFollowThePolicy()
    {
        QFETCH(int, policy);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->setReply("old", FixtureReply::text("moved", 302).withHeader("Location", "/new"));
        m_server->setReply("new", FixtureReply::text("target"));
        HttpRequest request(m_server->url("old"));
        request.redirectPolicy = HttpRequest::RedirectPolicy(policy);
        auto watch = send(request);
        QTRY_COMPARE_WITH_TIMEOUT(watch->finished, 1, kWaitMs);
        QVERIFY(watch->reply->receivedResponse());
        QCOMPARE(watch->reply->statusCode(), status);
        QCOMPARE(watch->reply->body(), body);
        QCOMPARE(m_server->requestCount("new"), status == 200 ? 1 : 0);
    }

    void repliesGoWithTheirChannel()
    {
        // The caller deletes its replies; those still there when the channel goes are deleted with it, their
        // transfers stopped, without finished().
        m_server->setReply("slow", FixtureReply::json({}).hanging());
        // A QPointer so the reply's deletion by the channel shows as null.
        QPointer<HttpReply> running = m_channel->send(HttpRequest(m_server->url("slow")));
        int finished = 0;
        connect(running, &HttpReply::finished, this, [&finished] { ++finished; });
        QTRY_COMPARE_WITH_TIMEOUT(m_server->hungCount(), 1, kWaitMs);
        // Resetting the channel deletes the running reply within this call, so the pointer is
        // already null on the next line.
        m_channel.reset();
        QVERIFY(running.isNull());
        QCoreApplication::processEvents();
        // Even after events are processed, the deleted reply never emitted finished.
        QCOMPARE(finished, 0);
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestHttpChannel)
#include "tst_httpchannel.moc"
