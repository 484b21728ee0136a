/*
 * Runs the sample server as a child process and checks its request limits over raw TCP. A body
 * announced as too large is answered with 413 before it is sent, and a chunked body is cut off
 * near the limit. Clients that trickle their headers are dropped while a normal request still gets
 * 200, and an uploaded photo comes back byte for byte. Each test starts its own server with the
 * command-line limits it needs, and cleanup destroys it after every test. Memory is judged by the
 * peak resident size read from /proc.
 */
#include "tests/support/RawHttp.h"
#include "tests/support/SampleServerProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Time limit in milliseconds for each connect, write and read wait in these tests.
constexpr int kWaitMs = 5000;

using RawHttp::Answer;

// The peak of the process's resident memory, in KiB.
qint64 peakMemoryKiB(qint64 pid)
{
    // Reads the kernel's per-process status file; if it cannot be opened the result is -1, which
    // fails the first test's check that the peak is positive.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line looks like "VmHWM:    12345 kB": dropping the six-character tag, trimming and
        // taking the first space-separated word leaves 12345; a value that does not parse gives 0
        // from toLongLong.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    // A status file without a VmHWM line also gives -1.
    return -1;
}

// Builds a multipart/form-data body with one part per plain field in the order given, then one
// file part, then the closing boundary that ends with two dashes.
QByteArray multipart(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& fields,
                     const QByteArray& fileField, const QByteArray& file)
{
    QByteArray body;
    for (const auto& [name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                value + "\r\n";
    // The file part always names its file "file" and its type image/jpeg, whatever bytes it holds.
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField +
            "\"; filename=\"file\"\r\nContent-Type: image/jpeg\r\n\r\n" + file + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}
} // namespace

// The sample server as a process, with the limits that keep one client from holding it: a body over the
// limit is refused without being taken into memory, a client that sends its headers slowly is dropped so
// that it cannot hold the workers, and what is uploaded within the limits is kept and served back.
class TestSampleLimits : public QObject
{
    Q_OBJECT

    std::unique_ptr<SampleServerProcess> m_server;
    // Port of the running server; set by start and used by exchange.
    quint16 m_port = 0;

    // Replaces any earlier server with a fresh process given these command-line limits. On failure
    // it prints the server's error and returns false, so the QVERIFY around the call stops the
    // test.
    bool start(const QStringList& limits)
    {
        m_server = std::make_unique<SampleServerProcess>();
        if (!m_server->start(limits)) {
            qWarning("%s", qPrintable(m_server->errorString()));
            return false;
        }
        m_port = m_server->port();
        return true;
    }

    // Sends one whole request to the current port and returns the parsed answer.
    Answer exchange(const QByteArray& request) { return RawHttp::exchange(m_port, request, kWaitMs); }

    // Posts body as compact JSON to /services/<action>.ashx and parses the answer body. An answer
    // that is not a JSON object gives an empty object, so value lookups on it then read as 0.
    QJsonObject post(const QByteArray& action, const QJsonObject& body)
    {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return QJsonDocument::fromJson(exchange("POST /services/" + action +
                                                ".ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                                "Content-Type: application/json\r\nContent-Length: " +
                                                QByteArray::number(json.size()) + "\r\n\r\n" + json)
                                           .body)
            .object();
    }

private slots:
    // Runs after each test slot, so every test gets its own process, and one that fails midway
    // still has its server stopped.
    void cleanup() { m_server.reset(); }

    void anAnnouncedLargeUploadIsRefusedUnread()
    {
        QVERIFY(start({}));
        // The peak is taken after start, so only growth caused by the request below counts.
        const qint64 before = peakMemoryKiB(m_server->process().processId());
        QVERIFY(before > 0);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(kWaitMs));
        // 200 MB announced; the answer comes before a byte of the body is sent.
        socket.write("POST /services/AddApproval.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 209715200\r\n\r\n");
        // Only headers were sent, so an answer arriving here shows the server replied without
        // waiting for the 209715200 announced body bytes.
        const Answer answer = RawHttp::readUntilClosed(socket, kWaitMs);
        QCOMPARE(answer.status, 413);
        const QJsonObject envelope = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(envelope.value("isSuccess").toInt(), 0);
        QCOMPARE(envelope.value("Result").toString(), QStringLiteral("上传的文件太大"));
        // Growth in peak resident memory below 8 MiB, far under the 200 MB announced, shows the
        // body was never buffered.
        QVERIFY(peakMemoryKiB(m_server->process().processId()) - before < 8 * 1024);
    }

    void aStreamedLargeUploadStopsAtTheLimit()
    {
        // 1 MiB, passed to the server as --max-upload-bytes.
        const qint64 limit = 1024 * 1024;
        QVERIFY(start({"--max-upload-bytes", QString::number(limit)}));
        const qint64 before = peakMemoryKiB(m_server->process().processId());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket.waitForConnected(kWaitMs));
        // Chunked encoding gives no length up front, so the server can only apply the limit while
        // it reads.
        socket.write("POST /services/AddApproval.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     "Content-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Up to 200 MB without a length: the server stops reading once the limit is passed.
        const QByteArray chunk =
            QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, 'x') + "\r\n";
        // Counts payload bytes written, not the chunk-size lines around them.
        qint64 sent = 0;
        // The loop ends after 200 MB, when the server closes the connection, as soon as any answer
        // bytes arrive, or when a write does not finish within the wait.
        while (sent < 200LL * 1024 * 1024 && socket.state() == QAbstractSocket::ConnectedState &&
               socket.bytesAvailable() == 0) {
            socket.write(chunk);
            if (!socket.waitForBytesWritten(kWaitMs))
                break;
            sent += 64 * 1024;
        }
        // Stopping before 64 MiB, that is within 1024 chunks of 64 KiB, shows the server cut the
        // stream off instead of reading all of it.
        QVERIFY(sent < 64LL * 1024 * 1024);
        // Peak growth under 16 MiB while up to 64 MiB may have been sent.
        QVERIFY(peakMemoryKiB(m_server->process().processId()) - before < 16 * 1024);
        // And it goes on serving.
        QCOMPARE(post("GetUpdateInfo", {}).value("isSuccess").toInt(), 1);
    }

    void aSlowHeaderClientDoesNotStallOthers()
    {
        // Two workers and a 300 ms deadline for headers, so the four slow clients below outnumber
        // the workers.
        QVERIFY(start({"--workers", "2", "--header-timeout-ms", "300"}));
        // Twice as many slow clients as workers, each sending a header line every 50 ms and never the end.
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<QTcpSocket>());
            slow.back()->connectToHost(QHostAddress::LocalHost, m_port);
            QVERIFY(slow.back()->waitForConnected(kWaitMs));
            // A request line and one header but no blank line, so the header section never ends.
            slow.back()->write("GET /mobile/ad.html HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        }
        // Every 50 ms each still-connected slow client sends one more header line. The connection
        // is never idle for 300 ms, so only a deadline on the whole header section can drop it.
        QTimer trickle;
        connect(&trickle, &QTimer::timeout, this, [&slow] {
            for (const auto& socket : slow) {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("X-Slow: 1\r\n");
            }
        });
        trickle.start(50);

        QTcpSocket normal;
        normal.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(normal.waitForConnected(kWaitMs));
        normal.write("GET /mobile/ad.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray raw;
        // readyRead is delivered while QTRY_VERIFY_WITH_TIMEOUT spins the event loop; bytes still
        // buffered at close are read once more below.
        connect(&normal, &QTcpSocket::readyRead, this, [&] { raw += normal.readAll(); });
        // Connection: close makes the server close after answering, which is what ends this wait.
        QTRY_VERIFY_WITH_TIMEOUT(normal.state() == QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(RawHttp::parse(raw + normal.readAll()).status, 200);
        // The slow clients were dropped, not served.
        for (const auto& socket : slow)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, kWaitMs);
    }

    void anUploadedApprovalPhotoIsServedBack()
    {
        QVERIFY(start({}));
        // Signs in with a canned account; the returned Session authorises the upload and the
        // lookups that follow.
        const QJsonObject signIn = post("AdminGetUser", {{"UserID", "13900000001"}, {"UserPwd", "123456"}});
        const QByteArray session = signIn.value("Session").toString().toUtf8();
        QVERIFY(!session.isEmpty());
        // Random bytes after a fixed four-byte start make the photo unique to this run, so the
        // byte comparison below can only pass on this upload.
        QByteArray photo("\xFF\xD8\xFF\xE0", 4);
        for (int i = 0; i < 4096; ++i)
            photo += char(QRandomGenerator::global()->bounded(256));
        const QByteArray body = multipart(
            "kestrune-boundary",
            {{"Session", session}, {"UserID", "13900000001"}, {"AuditName", "发票照片"}, {"FLOWID", "1"}},
            "File1", photo);
        const Answer added = exchange("POST /services/AddApproval.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                      "Connection: close\r\nContent-Type: multipart/form-data; "
                                      "boundary=kestrune-boundary\r\nContent-Length: " +
                                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QCOMPARE(QJsonDocument::fromJson(added.body).object().value("isSuccess").toInt(), 1);

        // The first entry of the account's approval list is taken to be the one just added.
        const QJsonArray mine = post("GetUserApproval", {{"Session", QString(session)}, {"AlreadyWork", 3}})
                                    .value("Data")
                                    .toArray();
        QVERIFY(!mine.isEmpty());
        const QJsonObject detail =
            post("GetApprovalInfo",
                 {{"Session", QString(session)}, {"AuditID", mine.first().toObject().value("AuditID")}})
                .value("Data")
                .toObject();
        QCOMPARE(detail.value("AuditName").toString(), QStringLiteral("发票照片"));
        // The first picture path in the detail is requested as a path under the server root.
        const QString path = detail.value("PicList").toArray().first().toObject().value("Pic").toString();
        QVERIFY(!path.isEmpty());
        const Answer served =
            exchange("GET /" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(served.status, 200);
        QCOMPARE(served.contentType, QByteArray("image/jpeg"));
        // Byte-for-byte equality shows the upload was stored and served back unchanged.
        QCOMPARE(served.body, photo);

        // The demo's own pictures are there too: the avatars the message threads name.
        const QJsonArray thread =
            post("GetApprovalMesList", {{"Session", QString(session)}, {"AuditID", 103}})
                .value("Data")
                .toArray();
        QVERIFY(!thread.isEmpty());
        // Avatar path named by the first message of approval 103 in the demo data.
        const QString avatar = thread.first().toObject().value("UserPic").toString();
        const Answer image =
            exchange("GET /" + avatar.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(image.status, 200);
        // The served bytes must decode as an image of 120 by 120 pixels.
        QVERIFY(QImage::fromData(image.body).size() == QSize(120, 120));
    }
};

QTEST_MAIN(TestSampleLimits)
#include "tst_samplelimits.moc"
