/*
 * Tests FixtureServer's public behaviour, mostly through a shared QNetworkAccessManager and in
 * places with raw sockets. The tests cover port assignment and URLs, and how JSON, multipart and
 * URL-encoded requests are recorded. They also cover standing, queued, default and responder
 * replies; delayed, dropped and hanging replies; closing a path unanswered; and clearing what was
 * recorded. Each test owns its server and holds its replies in unique_ptr, so they are deleted
 * when the test returns. The test waits through QTRY macros or qWaitFor, which keep the event loop
 * running so network traffic can progress.
 */
#include "tests/support/FixtureServer.h"
#include "tests/support/RawHttp.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
} // namespace

class TestFixtureServer : public QObject
{
    Q_OBJECT

private:
    // One manager serves every test. Its transfer timeout is set once in initTestCase and applies
    // to every request made after that.
    QNetworkAccessManager m_manager;

    // The body is serialized compactly, and an empty object is sent as "{}".
    QNetworkReply* postJson(const QUrl& url, const QJsonObject& body)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        return m_manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    QNetworkReply* postForm(const QUrl& url, const QByteArray& body)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        return m_manager.post(request, body);
    }
    QNetworkReply* get(const QUrl& url) { return m_manager.get(QNetworkRequest(url)); }
    // Returns 0 when the reply has no HTTP status, because toInt on an invalid QVariant gives 0.
    static int statusOf(QNetworkReply* reply)
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private slots:
    // A stalled reply ends with an error after kWaitMs instead of keeping the test waiting.
    void initTestCase() { m_manager.setTransferTimeout(kWaitMs); }

    void listensOnLoopbackWithItsOwnPort()
    {
        FixtureServer a;
        FixtureServer b;
        QVERIFY(a.isListening());
        QVERIFY(b.isListening());
        // Two servers alive at the same time get different ports.
        QVERIFY(a.port() != b.port());
        QCOMPARE(a.baseUrl(), QStringLiteral("http://127.0.0.1:%1/").arg(a.port()));
        // url() accepts a leading slash and still joins the path onto baseUrl, which ends with a
        // slash, without doubling it.
        QCOMPARE(a.url("/services/GetUser.ashx"), QUrl(a.baseUrl() + "services/GetUser.ashx"));
    }

    void jsonPostIsRecordedWithItsContentType()
    {
        FixtureServer server;
        server.setJsonReply("services/GetUser.ashx", {{"isSuccess", 1}, {"Result", "好"}});
        QUrl url = server.url("services/GetUser.ashx");
        // The '+' in the raw query is expected back as a space and "%2B" as '+', giving "a b+c".
        url.setQuery("from=app&q=a+b%2Bc");
        std::unique_ptr<QNetworkReply> reply(
            postJson(url, {{"UserName", "张三"}, {"AsList", QJsonArray{1, 2}}}));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);

        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(statusOf(reply.get()), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QString("application/json"));
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(answer.value("Result").toString(), QString("好"));

        QCOMPARE(server.requestCount(), 1);
        // lastRequestTo accepts the leading slash too, while the recorded path has none.
        const FixtureRequest r = server.lastRequestTo("/services/GetUser.ashx");
        QCOMPARE(r.method, QString("POST"));
        QCOMPARE(r.path, QString("services/GetUser.ashx"));
        QCOMPARE(r.contentType, QByteArray("application/json"));
        // The header lookup is given in lower case and still finds the Content-Type the client
        // sent.
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QVERIFY(r.isJson);
        QCOMPARE(r.json.value("UserName").toString(), QString("张三"));
        QCOMPARE(r.json.value("AsList").toArray(), QJsonArray({1, 2}));
        QCOMPARE(r.queryValue("from"), QString("app"));
        QCOMPARE(r.queryValue("q"), QString("a b+c"));
        QVERIFY(r.formFields.isEmpty());
    }

    void multipartPartsArriveInOrderWithTheirFiles()
    {
        FixtureServer server;
        server.setJsonReply("services/AddRepair.ashx", {{"isSuccess", 1}});
        // The length constructor keeps the embedded zero byte, CR and LF, so the test shows binary
        // data passes through the part parser unchanged.
        const QByteArray photo1("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
        const QByteArray photo2(3000, '\xff');

        // The multipart object has no parent until after the post. setParent then ties its
        // lifetime to the reply, which the unique_ptr deletes.
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        const auto addField = [multi](const QByteArray& name, const QByteArray& value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
            part.setBody(value);
            multi->append(part);
        };
        const auto addFile = [multi](const QByteArray& name, const QByteArray& fileName,
                                     const QByteArray& type, const QByteArray& data) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           "form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"");
            part.setHeader(QNetworkRequest::ContentTypeHeader, type);
            part.setBody(data);
            multi->append(part);
        };
        // "Zeta" is sent first so that fieldNames can show it keeps arrival order rather than
        // sorting. File parts are left out of fieldNames.
        addField("Zeta", "last-named field first");
        addFile("img0", "a.png", "image/png", photo1);
        addField("Content", QString("漏水 & 修理").toUtf8());
        addFile("img1", "b.jpg", "image/jpeg", photo2);

        std::unique_ptr<QNetworkReply> reply(
            m_manager.post(QNetworkRequest(server.url("services/AddRepair.ashx")), multi));
        multi->setParent(reply.get());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QCOMPARE(reply->error(), QNetworkReply::NoError);

        const FixtureRequest r = server.lastRequestTo("services/AddRepair.ashx");
        QVERIFY(r.isMultipart());
        QVERIFY(!r.isJson);
        QCOMPARE(r.fieldNames(), QStringList({"Zeta", "Content"}));
        QCOMPARE(r.field("Content"), QString("漏水 & 修理"));
        QCOMPARE(r.files.size(), 2);
        QCOMPARE(r.files.at(0).name, QString("img0"));
        QCOMPARE(r.files.at(0).fileName, QString("a.png"));
        QCOMPARE(r.files.at(0).contentType, QString("image/png"));
        QCOMPARE(r.files.at(0).data, photo1);
        QVERIFY(r.file("img1"));
        QCOMPARE(r.file("img1")->fileName, QString("b.jpg"));
        QCOMPARE(r.file("img1")->contentType, QString("image/jpeg"));
        QCOMPARE(r.file("img1")->data, photo2);
        // Asking for a file name that was not sent gives a null pointer.
        QCOMPARE(r.file("missing"), nullptr);
    }

    void urlEncodedFormIsDecoded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        // The names are expected in the order they were sent, "b" before "a".
        QTest::newRow("plain") << QByteArray("b=2&a=1") << QStringList{"b", "a"} << QStringList{"2", "1"};
        QTest::newRow("plus is space, %2B is plus")
            << QByteArray("q=a+b%2Bc%25") << QStringList{"q"} << QStringList{"a b+c%"};
        // "empty=" and "bare", which has no '=', are both expected to give empty values.
        QTest::newRow("utf-8 and reserved")
            << QByteArray("%E5%90%8D=%E4%B8%AD%26%3D%23&empty=&bare") << QStringList{"名", "empty", "bare"}
            << QStringList{"中&=#", "", ""};
        // The server library refuses URL-encoded bodies over 8 KiB on its plain path; ours reads it whole.
        QTest::newRow("over 8 KiB") << QByteArray("big=" + QByteArray(20000, 'x')) << QStringList{"big"}
                                    << QStringList{QString(20000, 'x')};
    }

    void urlEncodedFormIsDecoded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        FixtureServer server;
        server.setJsonReply("services/Form.ashx", {{"isSuccess", 1}});
        std::unique_ptr<QNetworkReply> reply(postForm(server.url("services/Form.ashx"), body));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QCOMPARE(statusOf(reply.get()), 200);

        const FixtureRequest r = server.lastRequestTo("services/Form.ashx");
        QVERIFY(r.isUrlEncoded());
        QCOMPARE(r.body, body);
        QCOMPARE(r.fieldNames(), names);
        // Names and values are paired by index from the data row.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(r.field(names.at(i)), values.at(i));
        // A field that was never sent gives a null QString, and hasField reports it as absent.
        QVERIFY(r.field("absent").isNull());
        QVERIFY(!r.hasField("absent"));
    }

    void unscriptedPathsGetTheDefaultReply()
    {
        FixtureServer server;
        std::unique_ptr<QNetworkReply> first(postJson(server.url("services/Nothing.ashx"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), kWaitMs);
        // A path with no script is answered 404 until a default reply is set.
        QCOMPARE(statusOf(first.get()), 404);

        server.setDefaultReply(FixtureReply::json({{"isSuccess", 0}}, 500));
        std::unique_ptr<QNetworkReply> second(postJson(server.url("services/Nothing.ashx"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(second->isFinished(), kWaitMs);
        QCOMPARE(statusOf(second.get()), 500);
        // Error statuses still carry their body.
        QCOMPARE(QJsonDocument::fromJson(second->readAll()).object().value("isSuccess").toInt(), 0);
        // Both requests are recorded, even the one answered with the default 404.
        QCOMPARE(server.requestCount("services/Nothing.ashx"), 2);
    }

    void staticBytesAreServedToGetOnly()
    {
        FixtureServer server;
        const QByteArray png("\x89PNG fake image bytes\0\1", 23);
        server.serveStatic("static/ad.png", png, "image/png");

        std::unique_ptr<QNetworkReply> got(get(server.url("static/ad.png")));
        QTRY_VERIFY_WITH_TIMEOUT(got->isFinished(), kWaitMs);
        QCOMPARE(statusOf(got.get()), 200);
        QCOMPARE(got->header(QNetworkRequest::ContentTypeHeader).toString(), QString("image/png"));
        QCOMPARE(got->readAll(), png);

        std::unique_ptr<QNetworkReply> posted(postJson(server.url("static/ad.png"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(posted->isFinished(), kWaitMs);
        // A POST to a static path gets 404 but is still recorded, with its method.
        QCOMPARE(statusOf(posted.get()), 404);
        QCOMPARE(server.lastRequestTo("static/ad.png").method, QString("POST"));
    }

    void queuedRepliesComeOnceEachBeforeTheStandingOne()
    {
        FixtureServer server;
        server.setJsonReply("services/List.ashx", {{"page", 0}});
        server.enqueueReply("services/List.ashx", FixtureReply::json({{"page", 1}}));
        server.enqueueReply("services/List.ashx", FixtureReply::json({{"page", 2}}));
        QList<int> pages;
        for (int i = 0; i < 4; ++i) {
            std::unique_ptr<QNetworkReply> reply(postJson(server.url("services/List.ashx"), {}));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
            pages << QJsonDocument::fromJson(reply->readAll()).object().value("page").toInt();
        }
        // The two queued replies are each used once, in order; after that the standing reply
        // answers every request: 1, 2, 0, 0.
        QCOMPARE(pages, QList<int>({1, 2, 0, 0}));
    }

    void responderAnswersWhatIsNotScripted()
    {
        FixtureServer server;
        server.setJsonReply("scripted", {{"from", "script"}});
        // The responder returns nullopt for anything but "echo". The three asks show that it
        // answers "echo", that the scripted path still gets its script, and that "other" falls
        // through to 404.
        server.setResponder([](const FixtureRequest& r) -> std::optional<FixtureReply> {
            if (r.path == "echo")
                return FixtureReply::json({{"from", "responder"}, {"got", r.json.value("v")}});
            return std::nullopt;
        });
        // The lambda returns a marker object instead of using QVERIFY, which can only be used in a
        // function returning void. The status is merged into the body so that one comparison
        // checks both.
        const auto ask = [&](const QString& path) {
            std::unique_ptr<QNetworkReply> reply(postJson(server.url(path), {{"v", 7}}));
            if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kWaitMs))
                return QJsonObject{{"timeout", true}};
            QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
            o.insert("status", statusOf(reply.get()));
            return o;
        };
        QCOMPARE(ask("echo"), QJsonObject({{"from", "responder"}, {"got", 7}, {"status", 200}}));
        QCOMPARE(ask("scripted"), QJsonObject({{"from", "script"}, {"status", 200}}));
        QCOMPARE(ask("other").value("status").toInt(), 404);
    }

    void delayedReplyComesAfterTheRequestWasSeen()
    {
        FixtureServer server;
        server.setReply("slow", FixtureReply::json({{"ok", 1}}).withDelay(400));
        std::unique_ptr<QNetworkReply> reply(postJson(server.url("slow"), {}));
        // The request is recorded while the 400 ms delay is still running, so the reply cannot
        // have finished yet.
        QVERIFY(server.waitForRequests(1));
        QVERIFY(!reply->isFinished());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("ok").toInt(), 1);
    }

    void droppedReplyIsANetworkError()
    {
        FixtureServer server;
        server.setReply("services/GetUser.ashx", FixtureReply::dropped());
        std::unique_ptr<QNetworkReply> reply(postJson(server.url("services/GetUser.ashx"), {{"a", "1"}}));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // A dropped reply sends no status line, so the status attribute is invalid rather than an
        // error code.
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        QVERIFY(reply->readAll().isEmpty());
        // The request was still received and recorded.
        QCOMPARE(server.lastRequestTo("services/GetUser.ashx").json.value("a").toString(), QString("1"));
    }

    // A server that took the request and carried it out, then failed before a byte of its answer: the
    // responder runs once the whole body is in, and the client reads nothing before the connection closes.
    void unansweredRequestIsCarriedOutThenClosed()
    {
        FixtureServer server;
        std::atomic<int> carriedOut = 0;
        server.setResponder([&carriedOut](const FixtureRequest& r) -> std::optional<FixtureReply> {
            if (r.path != "file")
                return std::nullopt;
            ++carriedOut;
            return FixtureReply::json({{"isSuccess", 1}});
        });
        // The path is given here with a leading slash and later without one, and both name the
        // same path.
        server.closeUnanswered("/file");
        const QByteArray body = QByteArray(200 * 1024, 'b');
        const QByteArray request = "POST /file HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(kWaitMs));
        socket.write(request);
        QByteArray answer;
        // Reads until the server disconnects. The readAll after the loop picks up bytes that were
        // buffered when the last wait ended.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs))
            answer += socket.readAll();
        answer += socket.readAll();
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(answer, QByteArray());
        // The responder ran exactly once and the 200 KiB body was recorded whole, even though the
        // client got no answer at all.
        QCOMPARE(carriedOut.load(), 1);
        QCOMPARE(server.requestCount("file"), 1);
        QCOMPARE(server.lastRequestTo("file").body, body);

        // Other paths, and the path once it is answered again, get their answers.
        server.setJsonReply("other", {{"ok", 1}});
        // exchange uses a fresh connection, so the closed one plays no part.
        QCOMPARE(RawHttp::exchange(server.port(),
                                   "POST /other HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Content-Length: 0\r\n\r\n",
                                   kWaitMs)
                     .status,
                 200);
        // Passing false lifts the closing. The same request then gets 200, and the responder count
        // rises to 2.
        server.closeUnanswered("file", false);
        const RawHttp::Answer answered = RawHttp::exchange(server.port(), request, kWaitMs);
        QCOMPARE(answered.status, 200);
        QCOMPARE(carriedOut.load(), 2);
    }

    void hungReplyAnswersOnRelease()
    {
        FixtureServer server;
        server.setReply("wait", FixtureReply::json({{"ok", 2}}).hanging());
        std::unique_ptr<QNetworkReply> reply(postJson(server.url("wait"), {}));
        // The spy is attached before any event loop runs, so the signal for this request cannot be
        // missed. Its first argument is the path without a slash.
        QSignalSpy received(&server, &FixtureServer::requestReceived);
        QVERIFY(server.waitForRequests(1));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), QString("wait"));
        QTRY_COMPARE(server.hungCount(), 1);
        // A short wait shows that a hanging reply does not finish by itself.
        QTest::qWait(50);
        QVERIFY(!reply->isFinished());

        server.releaseHung();
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("ok").toInt(), 2);
        // Releasing answers every hung request and leaves none counted.
        QCOMPARE(server.hungCount(), 0);
    }

    void stoppingServerClosesHungConnections()
    {
        auto server = std::make_unique<FixtureServer>();
        // The default reply hangs, so both unscripted paths are held open.
        server->setDefaultReply(FixtureReply::json({}).hanging());
        std::unique_ptr<QNetworkReply> a(postJson(server->url("one"), {}));
        std::unique_ptr<QNetworkReply> b(postJson(server->url("two"), {}));
        QVERIFY(server->waitForRequests(2));
        QTRY_COMPARE(server->hungCount(), 2);
        // Destroying the server closes the hung connections, so both clients end with a network
        // error rather than a timeout in this test.
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(a->isFinished() && b->isFinished(), kWaitMs);
        QVERIFY(a->error() != QNetworkReply::NoError);
        QVERIFY(b->error() != QNetworkReply::NoError);
    }

    void clearForgetsRequestsAndWaitTimesOut()
    {
        FixtureServer server;
        std::unique_ptr<QNetworkReply> reply(get(server.url("a")));
        QVERIFY(server.waitForRequestsTo("a"));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QCOMPARE(server.requests().size(), 1);
        server.clear();
        QCOMPARE(server.requestCount(), 0);
        // After clear, lastRequestTo gives a default request whose method is null.
        QVERIFY(server.lastRequestTo("a").method.isNull());
        // The request cleared before does not count toward the wait, so it runs out after 30 ms
        // and returns false.
        QVERIFY(!server.waitForRequests(1, 30));
    }
};

QTEST_MAIN(TestFixtureServer)
#include "tst_fixtureserver.moc"
