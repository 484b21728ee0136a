#include "Common/net/NetDataManager.h"
#include "platform/BuildSettings.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

// What the server client does with a server that misbehaves: redirects away from it, replies that never
// end, replies too large to hold, and what the log says of a reply.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
const QString kPath = QStringLiteral("services/GetUser.ashx");

struct Outcome
{
    int replies = 0;
    int noReplies = 0;
    QJsonObject reply;

    NetDataManager::CallbackBlock callback()
    {
        return [this](const QJsonObject& r) {
            ++replies;
            reply = r;
        };
    }
    void watch(CallbackRequest* request)
    {
        request->setNoReplyBlock([this] { ++noReplies; });
    }
};

// A server written at the socket level, for replies the fixture server cannot make: a body fed slowly, or
// more of it than anyone should take. It answers every request with `head` and then `bodySize` bytes of
// `fill`, one slice each time the previous one has left, with `pauseMs` between slices.
class RawServer : public QObject
{
public:
    QByteArray head;
    qint64 bodySize = 0;
    qint64 sliceSize = 64 * 1024;
    int pauseMs = 0;
    char fill = ' ';

    // Body bytes handed to the socket so far, and whether the client hung up before the end.
    qint64 written = 0;
    bool clientLeft = false;

    RawServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, &RawServer::onRequestBytes);
            connect(m_socket, &QTcpSocket::bytesWritten, this, &RawServer::onWritten);
            connect(m_socket, &QTcpSocket::disconnected, this, [this] {
                if (m_answering && written < bodySize)
                    clientLeft = true;
            });
        });
        m_pause.setSingleShot(true);
        connect(&m_pause, &QTimer::timeout, this, &RawServer::writeSlice);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

private:
    void onRequestBytes()
    {
        m_request += m_socket->readAll();
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (m_answering || end < 0)
            return;
        const QByteArray headers = m_request.left(end).toLower();
        const qsizetype at = headers.indexOf("content-length:");
        const qint64 length =
            at < 0 ? 0 : headers.mid(at + 15, headers.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (m_request.size() < end + 4 + length)
            return;
        m_answering = true;
        m_socket->write(head);
        writeSlice();
    }

    void onWritten()
    {
        if (!m_answering || m_socket->bytesToWrite() > 0 || written >= bodySize)
            return;
        if (pauseMs > 0)
            m_pause.start(pauseMs);
        else
            writeSlice();
    }

    void writeSlice()
    {
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || written >= bodySize)
            return;
        const qint64 n = std::min(sliceSize, bodySize - written);
        written += n;
        m_socket->write(QByteArray(n, fill));
        if (written >= bodySize)
            m_socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_request;
    bool m_answering = false;
    QTimer m_pause;
};

// Everything written to the log while it lives.
QStringList* g_log = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (g_log)
        g_log->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
}
} // namespace

class TestReplyHardening : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    NetDataManager* net() { return NetDataManager::sharedInstance(); }

    void useBase(const QString& base) { BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), base); }

private slots:
    void init()
    {
        ProgressHud::setMessageDuration(60000);
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        useBase(m_server->baseUrl());
        ProgressHud::dismiss();
    }

    void cleanup()
    {
        NetDataManager::destroyInstance();
        m_server.reset();
        BuildSettings::clearOverrides();
        QLoggingCategory::setFilterRules(QString());
    }

    void limitsComeFromTheBuildSettings()
    {
        QCOMPARE(net()->wholeRequestLimitMs(), 120 * 1000);
        QCOMPARE(net()->maxReplyBytes(), qint64(32) * 1024 * 1024);
    }

    // The sign-in body carries the password: a redirect may not take it, or the request, anywhere but the
    // server, and an answer from elsewhere is not the server's.
    void redirectsStayOnTheServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target"); // "other": another server; "localhost": this one by another name
        QTest::addColumn<bool>("followed");
        QTest::newRow("307 to another host") << 307 << "other" << false;
        QTest::newRow("302 to another host") << 302 << "other" << false;
        QTest::newRow("307 to this port by another name") << 307 << "localhost" << false;
        QTest::newRow("302 to https on this host") << 302 << "https" << false;
        QTest::newRow("307 on this server") << 307 << "same" << true;
        QTest::newRow("302 on this server, relative") << 302 << "relative" << true;
    }
    void redirectsStayOnTheServer()
    {
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(bool, followed);
        FixtureServer other;
        const QString moved = QStringLiteral("services/Moved.ashx");
        const QJsonObject answer{{"isSuccess", 1}, {"Result", "moved here"}};
        other.setJsonReply(moved, answer);
        m_server->setJsonReply(moved, answer);

        QByteArray location;
        if (target == "other")
            location = other.url(moved).toEncoded();
        else if (target == "localhost")
            location = QStringLiteral("http://localhost:%1/%2").arg(m_server->port()).arg(moved).toUtf8();
        else if (target == "https")
            location = QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server->port()).arg(moved).toUtf8();
        else if (target == "same")
            location = m_server->url(moved).toEncoded();
        else
            location = "/" + moved.toUtf8();
        m_server->setReply(kPath, FixtureReply::text("moved", status).withHeader("Location", location));

        ProgressHud::showBlocking(QStringLiteral("登录中,请稍候..."));
        Outcome outcome;
        const QJsonObject body{{"UserName", "13800000001"}, {"UserPwd", "PASSWORD-123"}};
        outcome.watch(
            net()->postData(NetDataManager::getJsonStrFromData(body).toUtf8(), 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies + outcome.noReplies, 1, kWaitMs);
        QCOMPARE(m_server->requestCount(kPath), 1);
        QCOMPARE(other.requestCount(), 0);
        if (followed) {
            QCOMPARE(outcome.replies, 1);
            QCOMPARE(outcome.reply, answer);
            QCOMPARE(m_server->requestCount(moved), 1);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking); // the screen's to end
        } else {
            QCOMPARE(outcome.noReplies, 1);
            QCOMPARE(m_server->requestCount(moved), 0);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        }
    }

    // A server feeding its reply a byte at a time never trips the time-out without progress; the whole
    // request's limit ends it, and the blocking overlay with it.
    void tricklingReplyEndsAtTheWholeRequestLimit()
    {
        RawServer trickler;
        trickler.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n";
        trickler.bodySize = 100000;
        trickler.sliceSize = 1;
        trickler.pauseMs = 5;
        useBase(trickler.baseUrl());
        net()->setTimeOutMs(10000);
        net()->setWholeRequestLimitMs(300);

        ProgressHud::showBlocking(QStringLiteral("请稍候..."));
        Outcome outcome;
        outcome.watch(net()->postData("{}", 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(outcome.replies, 0);
        QVERIFY(trickler.written > 1);                 // it was still feeding the reply...
        QVERIFY(trickler.written < trickler.bodySize); // ...and was cut off
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        QCOMPARE(net()->runningCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(trickler.clientLeft, kWaitMs);
    }

    // A reply over the size limit is given up while it downloads: with or without a declared length, the
    // client stops taking bytes long before the server could send them all. One at the limit still reads.
    void replyOverTheSizeLimitEndsEarly_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        constexpr qint64 kLimit = 256 * 1024;
        QTest::newRow("declared, 256 MiB") << true << qint64(256) * 1024 * 1024 << false;
        QTest::newRow("undeclared, 256 MiB") << false << qint64(256) * 1024 * 1024 << false;
        QTest::newRow("declared, one byte over") << true << kLimit + 1 << false;
        QTest::newRow("undeclared, at the limit") << false << kLimit << true;
    }
    void replyOverTheSizeLimitEndsEarly()
    {
        QFETCH(bool, declared);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        constexpr qint64 kLimit = 256 * 1024;
        net()->setMaxReplyBytes(kLimit);

        // A JSON object padded with blanks up to its size.
        const QByteArray envelope = R"({"isSuccess":1,"Result":"ok"})";
        RawServer huge;
        huge.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (declared)
            huge.head += "Content-Length: " + QByteArray::number(size) + "\r\n";
        huge.head += "Connection: close\r\n\r\n" + envelope;
        huge.bodySize = size - envelope.size();
        useBase(huge.baseUrl());

        Outcome outcome;
        outcome.watch(net()->postData("{}", 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies + outcome.noReplies, 1, kWaitMs * 2);
        if (accepted) {
            QCOMPARE(outcome.replies, 1);
            QCOMPARE(outcome.reply.value("Result").toString(), QStringLiteral("ok"));
            return;
        }
        QCOMPARE(outcome.noReplies, 1);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        // Socket buffers hold a few MiB at most: the rest was never sent.
        QTRY_VERIFY_WITH_TIMEOUT(huge.clientLeft || huge.written == huge.bodySize, kWaitMs);
        if (size > 64 * 1024 * 1024) {
            QVERIFY2(huge.written < 32 * 1024 * 1024, qPrintable(QString::number(huge.written)));
            QVERIFY(huge.clientLeft);
        }
    }

    // At the default level the log names each request, its status and sizes; bodies appear only with the
    // debug output on, and then without secrets.
    void defaultLogCarriesNoReplyBody()
    {
        const QJsonObject answer{{"isSuccess", 1},
                                 {"Result", "REPLY-BODY-TEXT"},
                                 {"Data", QJsonObject{{"Session", "SESSION-SECRET"}}}};
        const QByteArray answerBytes = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        m_server->setJsonReply(kPath, answer);
        const QByteArray sent = R"({"UserName":"REQUEST-BODY-TEXT"})";

        QStringList log;
        g_log = &log;
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        const auto roundTrip = [&] {
            Outcome outcome;
            net()->postData(sent, 1, {}, outcome.callback());
            return QTest::qWaitFor([&] { return outcome.replies == 1; }, kWaitMs);
        };
        const bool plain = roundTrip();
        const QString plainLog = log.join('\n');
        log.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kestrune.net.debug=true"));
        const bool debug = roundTrip();
        const QString debugLog = log.join('\n');
        qInstallMessageHandler(previous);
        g_log = nullptr;
        QVERIFY(plain);
        QVERIFY(debug);

        const QString line = QStringLiteral("request did success: POST act 1 /%1 status 200 sent %2 bytes, "
                                            "received %3 bytes")
                                 .arg(kPath)
                                 .arg(sent.size())
                                 .arg(answerBytes.size());
        QVERIFY2(plainLog.contains(line), qPrintable(plainLog));
        QVERIFY(!plainLog.contains(QStringLiteral("REPLY-BODY-TEXT")));
        QVERIFY(!plainLog.contains(QStringLiteral("REQUEST-BODY-TEXT")));

        QVERIFY(debugLog.contains(line));
        QVERIFY2(debugLog.contains(QStringLiteral("REPLY-BODY-TEXT")), qPrintable(debugLog));
        QVERIFY(!debugLog.contains(QStringLiteral("SESSION-SECRET")));
        QVERIFY(!debugLog.contains(QStringLiteral("REQUEST-BODY-TEXT")));
    }
};

QTEST_MAIN(TestReplyHardening)
#include "tst_replyhardening.moc"
