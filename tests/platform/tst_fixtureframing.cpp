/*
 * Tests that the fixture server gets every request body whole, whatever its framing or however it
 * is split. Each test opens a raw QTcpSocket to the server's port and writes a hand-built HTTP
 * request. `chunked` builds the chunked framing and `writeInPieces` controls how the bytes leave
 * the socket. The test then checks the status the client reads and what the server recorded. Other
 * tests cover the "100 Continue" exchange and the limits that make the server drop a body that
 * stalls or trickles in without answering it.
 */
#include "tests/support/FixtureServer.h"
#include "tests/support/RawHttp.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// One limit is shared by every blocking wait and connect, so a test that goes wrong fails after
// this time instead of hanging.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Each chunk is its size in hex, CRLF, the bytes, CRLF. For example, 10 bytes with piece 7 give
// "7", 7 bytes, "3", 3 bytes, then the terminator. An empty body gives only the terminator.
// `piece` must be positive, or `at` never advances.
QByteArray chunked(const QByteArray& body, qsizetype piece)
{
    QByteArray framed;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        framed += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    // The last chunk has size zero and no trailers, then the blank line that ends the message.
    return framed + "0\r\n\r\n";
}

// Writes `bytes` in pieces of `piece` bytes, each out of the socket before the next.
bool writeInPieces(QTcpSocket& socket, const QByteArray& bytes, qsizetype piece)
{
    // Returns false as soon as one wait runs past kWaitMs, so the caller's QVERIFY fails rather
    // than blocking. With piece 1, every byte is flushed on its own before the next is written.
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        socket.write(bytes.mid(at, piece));
        // The loop repeats because one waitForBytesWritten can return after only part of the piece
        // has gone out.
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kWaitMs))
                return false;
        }
    }
    return true;
}
} // namespace

// The fixture server reads each request whole before a worker serves it: a body arrives intact however it is
// framed and split, and a body that stops coming, or comes too slowly, is dropped and never carried out.
class TestFixtureFraming : public QObject
{
    Q_OBJECT

private slots:
    void bodiesArriveWholeHoweverFramed_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("chunks");
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<int>("writeBytes");

        // The text is non-ASCII, so Content-Length is the UTF-8 byte count (QByteArray::size), not
        // the character count.
        const QByteArray json = R"({"Content":"漏水 & 修理","ServiceType":1})";
        // A write size of 4096 is larger than the whole request, so it goes out in a single write.
        QTest::newRow("a length, at once") << QByteArray("application/json") << json << false << 0 << 4096;
        QTest::newRow("a length, a byte at a time")
            << QByteArray("application/json") << json << false << 0 << 1;
        QTest::newRow("chunks of a byte, a byte at a time")
            << QByteArray("application/json") << json << true << 1 << 1;
        QTest::newRow("chunks of 7, at once") << QByteArray("application/json") << json << true << 7 << 4096;

        // Past what the front keeps in memory: the rest goes through a file.
        QByteArray photo("\xFF\xD8\xFF\xE0", 4);
        // Adds one byte per step, so the photo ends at exactly 5 MiB. The file check later takes
        // exactly that many bytes from the first FF D8 in the body, and the multipart headers
        // before it are ASCII.
        for (int i = 0; photo.size() < 5 * 1024 * 1024; ++i)
            photo += char(i * 7 + i / 251);
        const QByteArray multipart =
            "--b\r\nContent-Disposition: form-data; name=\"Session\"\r\n\r\ns-1\r\n"
            "--b\r\nContent-Disposition: form-data; name=\"img0\"; filename=\"a.jpg\"\r\n"
            "Content-Type: image/jpeg\r\n\r\n" +
            photo + "\r\n--b--\r\n";
        QTest::newRow("5 MiB with a length")
            << QByteArray("multipart/form-data; boundary=b") << multipart << false << 0 << 64 * 1024;
        // 100 KiB chunks are sent in 64 KiB writes, so chunk boundaries and write boundaries never
        // line up.
        QTest::newRow("5 MiB in chunks of 100 KiB")
            << QByteArray("multipart/form-data; boundary=b") << multipart << true << 100 * 1024 << 64 * 1024;
    }
    void bodiesArriveWholeHoweverFramed()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, chunks);
        QFETCH(int, chunkBytes);
        QFETCH(int, writeBytes);
        FixtureServer server;
        server.setJsonReply("services/Take.ashx", {{"isSuccess", 1}});
        QByteArray request =
            "POST /services/Take.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType + "\r\n";
        // Exactly one framing header is sent: Transfer-Encoding for the chunked rows,
        // Content-Length otherwise.
        if (chunks)
            request += "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, chunkBytes);
        else
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(kWaitMs));
        QVERIFY(writeInPieces(socket, request, writeBytes));
        QCOMPARE(RawHttp::readUntilClosed(socket, kWaitMs).status, 200);

        // A count of one shows that the many small writes were recorded as a single request.
        QCOMPARE(server.requestCount(), 1);
        const FixtureRequest r = server.lastRequestTo("services/Take.ashx");
        // Only the multipart rows carry the photo. The JSON rows compare the raw body byte for
        // byte, which proves that chunk framing was stripped.
        if (r.isMultipart()) {
            QCOMPARE(r.field("Session"), QStringLiteral("s-1"));
            QVERIFY(r.file("img0"));
            QVERIFY(r.file("img0")->data == body.mid(body.indexOf("\xFF\xD8"), 5 * 1024 * 1024));
        } else {
            QCOMPARE(r.body, body);
            QCOMPARE(r.json.value("Content").toString(), QStringLiteral("漏水 & 修理"));
        }
    }

    // A client that waits for "100 Continue" before its body gets it from the front, once, then the answer.
    void aClientWaitingToSendItsBodyIsAskedForIt()
    {
        FixtureServer server;
        server.setJsonReply("services/Take.ashx", {{"isSuccess", 1}});
        const QByteArray body = R"({"a":1})";
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(kWaitMs));
        socket.write("POST /services/Take.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                     "Content-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n");
        // Reads until the blank line that ends the interim response. The exact comparison then
        // shows that no final answer came with it, and a count of zero shows that nothing was
        // recorded before the body was sent.
        QByteArray raw;
        while (!raw.contains("\r\n\r\n") && socket.waitForReadyRead(kWaitMs))
            raw += socket.readAll();
        QCOMPARE(raw, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        QCOMPARE(server.requestCount(), 0);
        socket.write(body);
        const RawHttp::Answer answer = RawHttp::readUntilClosed(socket, kWaitMs);
        QCOMPARE(answer.status, 200);
        QCOMPARE(server.lastRequestTo("services/Take.ashx").json.value("a").toInt(), 1);
    }

    // A body must keep coming: one that pauses past the idle time-out, or that comes a byte at a time (within
    // the idle time-out) at less than 1 KiB a second past the header time-out, is dropped unanswered.
    void aBodyThatStopsComingIsDropped_data()
    {
        QTest::addColumn<int>("headerTimeoutMs");
        QTest::addColumn<int>("idleTimeoutMs");
        QTest::addColumn<int>("trickleMs");
        // In "paused", the 60 s header limit cannot fire, so only the 300 ms idle limit can end
        // the connection after the opening bytes.
        QTest::newRow("paused") << 60000 << 300 << 0;
        // One byte every 50 ms is 20 bytes a second, far under 1 KiB a second. The 60 s idle limit
        // never fires, so the 1000 ms header limit is the one that applies.
        QTest::newRow("a byte every 50 ms") << 1000 << 60000 << 50;
    }
    void aBodyThatStopsComingIsDropped()
    {
        QFETCH(int, headerTimeoutMs);
        QFETCH(int, idleTimeoutMs);
        QFETCH(int, trickleMs);
        FixtureServer::Limits limits;
        limits.headerTimeoutMs = headerTimeoutMs;
        limits.bodyIdleTimeoutMs = idleTimeoutMs;
        FixtureServer server(QStringLiteral("127.0.0.1"), 0, limits);
        QVERIFY(server.isListening());
        QTcpSocket socket;
        QByteArray raw;
        // The test waits with QTRY instead of blocking reads, so anything the server sends is
        // collected here, and it must stay empty.
        connect(&socket, &QTcpSocket::readyRead, this, [&] { raw += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(kWaitMs));
        // The request declares 100000 bytes but sends only a few, so the body can never be
        // complete.
        socket.write(
            "POST /services/Take.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Content-Length: 100000\r\n\r\n{\"a\":\"");
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&socket] { socket.write("x"); });
        if (trickleMs > 0)
            trickle.start(trickleMs);
        // QTRY runs the event loop, which lets the trickle timer fire and readyRead deliver while
        // the test waits for the server to disconnect.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(raw, QByteArray());
        QCOMPARE(server.requestCount(), 0);
    }
};

QTEST_MAIN(TestFixtureFraming)
#include "tst_fixtureframing.moc"
