#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

// The sample server answers only requests addressed to this machine: a page of another site whose name
// was rebound to 127.0.0.1 sends that name as its Host and gets nothing of the data.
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
        if (!socket.waitForConnected(5000))
            return -1;
        const QByteArray body = R"({"UserID":"13800000001"})";
        QByteArray request = "POST /services/GetUser.ashx HTTP/1.1\r\n";
        if (!host.isEmpty())
            request += "Host: " + host + "\r\n";
        request += "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket.write(request);
        QByteArray raw;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            raw += socket.readAll();
        raw += socket.readAll();
        const QByteArray statusLine = raw.left(raw.indexOf("\r\n"));
        if (raw.contains("isSuccess") != statusLine.contains(" 200 "))
            return -2; // data without success, or success without data
        return statusLine.split(' ').value(1).toInt();
    }

private slots:
    void initTestCase()
    {
        const QString program =
            QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server";
        const QString data = QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/../sample-server/data";
        m_server.start(program, {"--port", "0", "--data", data});
        QVERIFY(m_server.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 5000);
        const QString banner = QString::fromUtf8(m_server.readLine());
        const QRegularExpressionMatch match =
            QRegularExpression("http://127\\.0\\.0\\.1:(\\d+)/").match(banner);
        QVERIFY2(match.hasMatch(), qPrintable(banner));
        m_port = quint16(match.captured(1).toUInt());
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        QVERIFY(m_server.waitForFinished(5000));
    }

    void answersOnlyThisMachinesNames_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("status");
        QTest::newRow("127.0.0.1 with its port") << QByteArray("127.0.0.1:PORT") << 200;
        QTest::newRow("127.0.0.1 alone") << QByteArray("127.0.0.1") << 200;
        QTest::newRow("localhost with another port") << QByteArray("localhost:8686") << 200;
        QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST:PORT") << 200;
        QTest::newRow("a rebound name") << QByteArray("pages.example:PORT") << 421;
        QTest::newRow("a name starting with localhost") << QByteArray("localhost.example:PORT") << 421;
        QTest::newRow("a name starting with the address") << QByteArray("127.0.0.1.example") << 421;
        QTest::newRow("a port that is not a number") << QByteArray("127.0.0.1:x@pages.example") << 421;
        QTest::newRow("no Host") << QByteArray() << 421;
    }
    void answersOnlyThisMachinesNames()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        QCOMPARE(statusFor(host.replace("PORT", QByteArray::number(m_port))), status);
    }
};

QTEST_MAIN(TestSampleHost)
#include "tst_samplehost.moc"
