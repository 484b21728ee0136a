// `./run demo` around a given command: the sample server it starts, the private session it provides, that
// nothing it started outlives it and no folder of its own stays behind, and that its build builds no test
// code.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <signal.h>
#include <sys/types.h>

namespace {
constexpr int kWaitMs = TestWaits::kSlowLimitMs;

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
// its folder in $0. Variables in `extra` are set, those in `unset` removed.
struct Demo
{
    Demo(quint16 port, const QString& command, const QProcessEnvironment& extra = {})
    {
        start(port, {"demo", "--no-build", "--", "sh", "-c", command, dir.path()}, extra);
    }
    // `./run demo --no-build` with the given arguments after those.
    Demo(quint16 port, const QStringList& arguments, const QProcessEnvironment& extra,
         const QStringList& unset = {})
    {
        start(port, QStringList{"demo", "--no-build"} + arguments, extra, unset);
    }
    void start(quint16 port, const QStringList& arguments, const QProcessEnvironment& extra,
               const QStringList& unset = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRUNE_DEMO_PORT"), QString::number(port));
        env.insert(QStringLiteral("KESTRUNE_SAMPLE_SERVER"),
                   QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server");
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        for (const QString& key : unset)
            env.remove(key);
        process.setProcessEnvironment(env);
        // Ctrl-C must reach the script even where the test runs with interrupts ignored (a background job).
        process.setChildProcessModifier([] { std::signal(SIGINT, SIG_DFL); });
        process.start(script(), arguments);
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

QStringList entriesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The targets `./run demo` builds, as the script names them.
QStringList demoTargets()
{
    QFile file(script());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m =
        QRegularExpression("^DEMO_TARGETS=\\(([^)]*)\\)", QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(file.readAll()));
    return m.hasMatch() ? m.captured(1).split(' ', Qt::SkipEmptyParts) : QStringList();
}

// Every target whose compiled files (objects, generated sources) building `targets` in the build folder
// takes, from the build's own dependency graph.
QSet<QString> targetsBuiltFor(const QString& buildDir, const QStringList& targets)
{
    QProcess ninja;
    ninja.start(QStringLiteral("ninja"), QStringList{"-C", buildDir, "-t", "inputs"} + targets);
    if (!ninja.waitForFinished(kWaitMs) || ninja.exitCode() != 0)
        return {};
    QSet<QString> found;
    static const QRegularExpression owner("CMakeFiles/([^/]+)\\.dir/|/([^/]+)_autogen/");
    const QStringList inputs =
        QString::fromUtf8(ninja.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& input : inputs) {
        const QRegularExpressionMatch m = owner.match(input);
        if (m.hasMatch())
            found.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return found;
}

// The test programs (test_*) and the screen-test support library.
QStringList testTargetsIn(const QSet<QString>& targets)
{
    QStringList tests;
    for (const QString& target : targets) {
        if (target.startsWith(QLatin1String("test_")) || target == QLatin1String("kestrune_testsupport"))
            tests.append(target);
    }
    tests.sort();
    return tests;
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
        QVERIFY(home.startsWith(QDir::tempPath() + QStringLiteral("/kestrune-run.")));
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

    void stoppedBySignalItLeavesNoFolderBehind_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("TERM") << int(SIGTERM);
        QTest::newRow("INT (Ctrl-C)") << int(SIGINT);
    }

    // The app's whole road without a display or a session bus: the throw-away home with its keyring, Xvfb
    // with its key file, the VNC server's folder and the sample server's uploads, all made in the temporary
    // folder ($TMPDIR, /tmp by default).
    void stoppedBySignalItLeavesNoFolderBehind()
    {
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QTemporaryDir out;
        QVERIFY(tmp.isValid() && out.isValid());
        // Stands in for the app: notes where it runs and waits to be stopped.
        const QString app = out.filePath("app");
        {
            QFile file(app);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("#!/bin/sh\n"
                                      "echo \"$HOME\" > '%1/home'\n"
                                      "echo \"$XAUTHORITY\" > '%1/xauthority'\n"
                                      "echo $$ > '%1/pid.new' && mv '%1/pid.new' '%1/pid'\n"
                                      "exec sleep 600\n")
                           .arg(out.path())
                           .toUtf8());
            file.close();
            QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
        }
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("TMPDIR"), tmp.path());
        extra.insert(QStringLiteral("KESTRUNE_DEMO_APP"), app);
        extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=/nonexistent/kestrune-no-bus"));
        Demo demo(freePort(), QStringList(), extra, {"DISPLAY", "WAYLAND_DISPLAY"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out.filePath("pid")), kWaitMs);
        const qint64 appPid = readText(out.filePath("pid")).toLongLong();
        const qint64 server = demo.serverPid();
        QVERIFY(running(appPid));

        // It ran where the test can watch: home, display key and VNC folder in the temporary folder.
        const QString home = readText(out.filePath("home"));
        const QString xauthority = readText(out.filePath("xauthority"));
        QVERIFY2(home.startsWith(tmp.path() + "/kestrune-run."), qPrintable(home));
        QVERIFY2(xauthority.startsWith(tmp.path() + "/"), qPrintable(xauthority));
        QVERIFY(QFile::exists(xauthority));
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(tmp.path()).filter("kestrune-vnc.").size() == 1, kWaitMs);
        // The sample server keeps the run's uploads in a folder of its own there too.
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(tmp.path()).filter("kestrune-uploads-").size() == 1, kWaitMs);
        QCOMPARE(entriesOf(tmp.path()).size(), 4);

        QCOMPARE(::kill(pid_t(demo.process.processId()), signal), 0);
        QVERIFY(demo.finish());
        QCOMPARE(demo.process.exitCode(), 128 + signal);
        QTRY_VERIFY_WITH_TIMEOUT(!running(appPid), kWaitMs);
        QVERIFY(!running(server));
        QTRY_VERIFY2_WITH_TIMEOUT(entriesOf(tmp.path()).isEmpty(),
                                  qPrintable(entriesOf(tmp.path()).join(' ')), kWaitMs);
    }

    // Building what `./run demo` runs compiles nothing of the tests: the sample server takes the fixture
    // HTTP server from a library of its own.
    void theDemoBuildsNoTestCode()
    {
        const QString buildDir = QCoreApplication::applicationDirPath() + "/..";
        if (!QFile::exists(buildDir + "/build.ninja"))
            QSKIP("The build folder is not a Ninja build.");
        const QStringList targets = demoTargets();
        QVERIFY(targets.contains(QLatin1String("kestrune")));
        QVERIFY(targets.contains(QLatin1String("kestrune-sample-server")));
        const QSet<QString> built = targetsBuiltFor(buildDir, targets);
        QVERIFY(built.contains(QLatin1String("kestrune_platform")));
        QVERIFY(built.contains(QLatin1String("kestrune_httpfixture")));
        QCOMPARE(testTargetsIn(built), QStringList());

        // The same question about a test program finds its test code.
        const QSet<QString> forATest = targetsBuiltFor(buildDir, {"test_run_tst_demoscript"});
        QCOMPARE(testTargetsIn(forATest), QStringList({"kestrune_testsupport", "test_run_tst_demoscript"}));
    }
};

QTEST_GUILESS_MAIN(TestDemoScript)
#include "tst_demoscript.moc"
