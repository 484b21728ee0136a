/*
 * Starts the sample server as a child process on a port it picks itself, and reads that port from
 * the first line the server prints. Each test then sends hand-written HTTP over a raw socket. One
 * test checks which Host headers get data. The other checks which conflicting or oversized header
 * sets are refused, and with which status. initTestCase must run first, because m_port stays 0
 * until the banner has been parsed; cleanupTestCase stops the process.
 */
#include "tests/support/RawHttp.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

// The sample server answers only requests addressed to this machine: a page of another site whose name
// was rebound to 127.0.0.1 sends that name as its Host and gets nothing of the data. A request whose
// headers disagree (on its length, on its host) or that the server could read otherwise than its parser
// does is refused, never read by the first of them.
class TestSampleHost : public QObject
{
    Q_OBJECT

    QProcess m_server;
    quint16 m_port = 0;

    // The status of a raw POST with the given Host line (none when empty).
    int statusFor(const QByteArray& host)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        // -1 marks a failed connection, which is distinct from any HTTP status.
        if (!socket.waitForConnected(TestWaits::kLimitMs))
            return -1;
        const QByteArray body = R"({"UserID":"13800000001"})";
        QByteArray request = "POST /services/GetUser.ashx HTTP/1.1\r\n";
        if (!host.isEmpty())
            request += "Host: " + host + "\r\n";
        request += "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket.write(request);
        QByteArray raw;
        // The server is asked to close the connection, so reading continues until it closes or a
        // wait times out. The readAll after the loop picks up bytes that arrive together with the
        // close.
        while (socket.state() == QAbstractSocket::ConnectedState &&
               socket.waitForReadyRead(TestWaits::kLimitMs))
            raw += socket.readAll();
        raw += socket.readAll();
        const QByteArray statusLine = raw.left(raw.indexOf("\r\n"));
        // A 200 reply must carry isSuccess and any other reply must not. A mismatch returns -2, so
        // a refusal that still leaks data fails the comparison.
        if (raw.contains("isSuccess") != statusLine.contains(" 200 "))
            return -2; // data without success, or success without data
        // Returns the second word of the status line, for example 421 from "HTTP/1.1 421 …". An
        // empty reply gives 0.
        return statusLine.split(' ').value(1).toInt();
    }

private slots:
    void initTestCase()
    {
        const QString program =
            QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server";
        const QString data = QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/../sample-server/data";
        // Port 0 lets the server choose a free port, which it then reports in its banner.
        m_server.start(program, {"--port", "0", "--data", data});
        QVERIFY(m_server.waitForStarted(TestWaits::kLimitMs));
        // Waits until the banner line can be read before parsing it.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), TestWaits::kLimitMs);
        const QString banner = QString::fromUtf8(m_server.readLine());
        const QRegularExpressionMatch match =
            QRegularExpression("http://127\\.0\\.0\\.1:(\\d+)/").match(banner);
        QVERIFY2(match.hasMatch(), qPrintable(banner));
        m_port = quint16(match.captured(1).toUInt());
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        QVERIFY(m_server.waitForFinished(TestWaits::kLimitMs));
    }

    void answersOnlyThisMachinesNames_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("127.0.0.1 with its port") << QByteArray("127.0.0.1:PORT") << 200;
        QTest::newRow("127.0.0.1 alone") << QByteArray("127.0.0.1") << 200;
        // A local name with a port other than the server's is still answered, so only the name
        // decides.
        QTest::newRow("localhost with another port") << QByteArray("localhost:8686") << 200;
        QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST:PORT") << 200;
        QTest::newRow("a rebound name") << QByteArray("pages.example:PORT") << 421;
        QTest::newRow("a name starting with localhost") << QByteArray("localhost.example:PORT") << 421;
        // This row and the next show that a name which merely starts with a local name, or hides
        // another host after the port, gets 421.
        QTest::newRow("a name starting with the address") << QByteArray("127.0.0.1.example") << 421;
        QTest::newRow("a port that is not a number") << QByteArray("127.0.0.1:x@pages.example") << 421;
        QTest::newRow("no Host") << QByteArray() << 421;
    }
    void answersOnlyThisMachinesNames()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        // PORT is replaced with the real port before the request is sent.
        QCOMPARE(statusFor(host.replace("PORT", QByteArray::number(m_port))), status);
    }

    void refusesHeadersThatDisagree_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("status");
        const QByteArray json = "Content-Type: application/json\r\n";
        QTest::newRow("two lengths") << json + "Content-Length: 2\r\nContent-Length: 9999999999\r\n" << 400;
        QTest::newRow("the same length twice") << json + "Content-Length: 2\r\nContent-Length: 2\r\n" << 400;
        QTest::newRow("two hosts") << json + "Content-Length: 2\r\nHost: pages.example\r\n" << 400;
        QTest::newRow("a length and chunks") << json + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n"
                                             << 400;
        QTest::newRow("a coding the server cannot read") << json + "Transfer-Encoding: gzip\r\n" << 501;
        QTest::newRow("a length that is not a number") << json + "Content-Length: 2, 2\r\n" << 400;
        // A length too long to parse gets 413 rather than the 400 given to a malformed one.
        QTest::newRow("a length of 30 digits")
            << json + "Content-Length: 123456789012345678901234567890\r\n" << 413;
        QTest::newRow("a space before the colon") << json + "Content-Length : 2\r\n" << 400;
        QTest::newRow("a folded line") << json + "Content-Length: 2\r\nX-Note: a\r\n b\r\n" << 400;
        QTest::newRow("a lone line feed") << json + "X-Note: a\nContent-Length: 2\r\n" << 400;
        // This row and the next two expect 431 for a single long header line and for a header
        // block that is too large in total.
        QTest::newRow("a 1 MB header line")
            << json + "Content-Length: 2\r\nX-Note: " + QByteArray(1000 * 1000, 'n') + "\r\n"
            << 431;
        QTest::newRow("a 9 KiB header line")
            << json + "Content-Length: 2\r\nX-Note: " + QByteArray(9 * 1024, 'n') + "\r\n"
            << 431;
        QTest::newRow("65 KiB of headers")
            << json + "Content-Length: 2\r\n" +
                   QByteArray("X-Note: nnnnnnnnnnnnnnnnnnnnnnnn\r\n").repeated(2048)
            << 431;
        // Within the limits, as sent by the app.
        QTest::newRow("one of each") << json + "Content-Length: 2\r\n" << 200;
    }
    // Each after "Host: 127.0.0.1", with a body of "{}"; a refusal has a status line of its own.
    void refusesHeadersThatDisagree()
    {
        QFETCH(QByteArray, headers);
        QFETCH(int, status);
        // The row's headers follow the Host and Connection lines, then a blank line and the
        // two-byte body "{}", which matches Content-Length: 2.
        const RawHttp::Answer answer =
            RawHttp::exchange(m_port,
                              "POST /services/GetUpdateInfo.ashx HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Connection: close\r\n" +
                                  headers + "\r\n{}",
                              TestWaits::kLimitMs);
        QCOMPARE(answer.status, status);
    }
};

QTEST_MAIN(TestSampleHost)
#include "tst_samplehost.moc"
