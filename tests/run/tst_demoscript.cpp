// `./run demo` around a given command: the sample server it starts, the private session it provides, and
// that nothing it started outlives it.
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {
constexpr int kWaitMs = 30000;

QString script()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/../run");
}

// A port nobody listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Whether the process runs (one that has exited and waits to be reaped does not).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.size() > end + 2 && text.at(end + 2) != 'Z';
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The script run as `./run demo --no-build -- sh -c <command> <dir>` on the given port: the command finds
// its folder in $0.
struct Demo
{
    Demo(quint16 port, const QString& command, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRUNE_DEMO_PORT"), QString::number(port));
        env.insert(QStringLiteral("KESTRUNE_SAMPLE_SERVER"),
                   QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server");
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.start(script(), {"demo", "--no-build", "--", "sh", "-c", command, dir.path()});
    }
    ~Demo()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }
    bool finish() { return process.waitForFinished(kWaitMs); }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QString output() { return out += QString::fromUtf8(process.readAllStandardOutput()); }
    // The sample server's process id, as the script reports it.
    qint64 serverPid()
    {
        const QRegularExpressionMatch m = QRegularExpression("Sample server: process (\\d+)").match(output());
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }

    QTemporaryDir dir;
    QProcess process;
    QString out;
};

bool portIsFree(quint16 port)
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, port);
}
} // namespace

class TestDemoScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(script()).isExecutable());
        QVERIFY(QFileInfo(QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server")
                    .isExecutable());
    }

    void theCommandTalksToTheServerThenEverythingStops_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("window closed") << 0;
        QTest::newRow("app failed") << 3;
    }

    void theCommandTalksToTheServerThenEverythingStops()
    {
        QFETCH(int, status);
        const quint16 port = freePort();
        // The command tells where the server is, then waits for the test's word and ends with the status.
        Demo demo(port, QStringLiteral("echo \"$KESTRUNE_SERVER_BASE_URL\" > \"$0/url\"; "
                                       "while [ ! -e \"$0/go\" ]; do sleep 0.05; done; exit %1")
                            .arg(status));
        QTRY_VERIFY_WITH_TIMEOUT(!readText(demo.file("url")).isEmpty(), kWaitMs);
        const QString url = readText(demo.file("url"));
        QCOMPARE(url, QStringLiteral("http://127.0.0.1:%1/").arg(port));
        const qint64 server = demo.serverPid();
        QVERIFY(server > 0);
        QVERIFY(running(server));

        // It is the sample server: it answers an action from its data.
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(url + "services/GetUpdateInfo.ashx"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = manager.post(request, QByteArray("{}"));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), kWaitMs);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete reply;

        QFile go(demo.file("go"));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QVERIFY(demo.finish());
        QCOMPARE(demo.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(demo.process.exitCode(), status);
        QVERIFY(!running(server));
        QVERIFY(portIsFree(port));
    }

    void stoppingTheScriptStopsWhatItStarted()
    {
        const quint16 port = freePort();
        Demo demo(port, QStringLiteral("echo $$ > \"$0/pid\"; exec sleep 600"));
        QTRY_VERIFY_WITH_TIMEOUT(!readText(demo.file("pid")).isEmpty(), kWaitMs);
        const qint64 command = readText(demo.file("pid")).toLongLong();
        const qint64 server = demo.serverPid();
        QVERIFY(running(command));
        QVERIFY(running(server));

        demo.process.terminate();
        QVERIFY(demo.finish());
        QCOMPARE(demo.process.exitCode(), 128 + SIGTERM);
        QVERIFY(!running(command));
        QVERIFY(!running(server));
        QVERIFY(portIsFree(port));
    }

    void aTakenPortIsRefusedWithAClearMessage()
    {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        Demo demo(other.serverPort(), QStringLiteral("touch \"$0/ran\""));
        QVERIFY(demo.finish());
        QCOMPARE(demo.process.exitCode(), 1);
        const QString error = QString::fromUtf8(demo.process.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("Port %1 on 127.0.0.1 is already taken by another program")
                                    .arg(other.serverPort())),
                 qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("KESTRUNE_DEMO_PORT")));
        QVERIFY(!QFile::exists(demo.file("ran")));
        QCOMPARE(demo.serverPid(), 0);
        QVERIFY(other.isListening());
    }

    void withoutASessionBusTheCommandGetsAPrivateKeyring()
    {
        QProcessEnvironment noBus;
        noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=/nonexistent/kestrune-no-bus"));
        // The command asks its bus for the keyring (starting it if need be) and notes the home it runs in
        // and the processes of the bus and the keyring.
        const QString ask = QStringLiteral(
            "dbus-send --session --print-reply --reply-timeout=10000 --dest=org.freedesktop.DBus / "
            "org.freedesktop.DBus.GetConnectionUnixProcessID string:");
        Demo demo(freePort(),
                  QStringLiteral("dbus-send --session --print-reply --reply-timeout=10000 "
                                 "--dest=org.freedesktop.secrets /org/freedesktop/secrets "
                                 "org.freedesktop.DBus.Peer.Ping >/dev/null || exit 5; "
                                 "echo \"$HOME\" > \"$0/home\"; ") +
                      ask + "org.freedesktop.DBus | awk '/uint32/ {print $2}' > \"$0/bus\"; " + ask +
                      "org.freedesktop.secrets | awk '/uint32/ {print $2}' > \"$0/keyring\"",
                  noBus);
        QVERIFY(demo.finish());
        QCOMPARE(demo.process.exitCode(), 0);
        QVERIFY(demo.output().contains(QStringLiteral("throw-away home")));
        const QString home = readText(demo.file("home"));
        QVERIFY(home.startsWith(QStringLiteral("/tmp/kestrune-run.")));
        QVERIFY(home != QDir::homePath());
        // The throw-away home, the bus and the keyring are gone with the script.
        QVERIFY(!QFileInfo::exists(home));
        const qint64 bus = readText(demo.file("bus")).toLongLong();
        const qint64 keyring = readText(demo.file("keyring")).toLongLong();
        QVERIFY(bus > 0);
        QVERIFY(keyring > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!running(bus), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!running(keyring), kWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestDemoScript)
#include "tst_demoscript.moc"
