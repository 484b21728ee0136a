// Opening the first web screen: the time from a tap on a web tile of the resident home to the first frame
// of the page, against a bare program whose button click creates a QWebEngineView on the same page; both
// start from a running process with its window drawn, alternated in the same run. Also the longest time the
// app's main thread did not turn its event loop between the tap and that frame (the window must not freeze
// while the engine loads).
//
// The page reports its first frame itself: two animation frames after it starts, it asks this benchmark's
// server for /painted. The app taps the tile through its launch probe, the baseline clicks its button, and
// each tells the tap's time on the steady clock, which all processes of the machine share.
#include "Common/session/SQLiteManager.h"
#include "bench/BenchStats.h"
#include "platform/CredentialStore.h"
#include "tests/support/StoredSignIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
using BenchStats::median;
// Pairs: the machine's noise moves single pairs by a tenth or more, so more pairs than the minimum of 15.
constexpr int kRuns = 25;
constexpr int kTimeoutMs = 60000;
// The resident home's "要什么" tile: a web screen with the bridge.
constexpr int kTileTag = 8;
const QString kKeychainService = QStringLiteral("Kestrune-bench-web-open");

const QByteArray kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width"><title>要什么</title></head>
<body style="margin:0;font-family:sans-serif"><h2 style="background:#f08300;color:#fff;padding:16px">要什么</h2>
<p style="margin:12px">家电清洗、开锁换锁、管道疏通、家政保洁</p>
<script>requestAnimationFrame(function () { requestAnimationFrame(function () {
  var x = new XMLHttpRequest(); x.open('GET', '/painted'); x.send(); }); });</script>
</body></html>)";

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Serves the page for every GET, notes when /painted arrives, and takes the app's own requests without
// answering (so no reply or failure message lands inside the measured time).
class PageServer : public QTcpServer
{
public:
    std::optional<qint64> paintedNs;

    PageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
        m_buffers.remove(socket);
        if (!requestLine.startsWith("GET "))
            return;
        if (requestLine.contains(" /painted")) {
            if (!paintedNs)
                paintedNs = steadyNs();
            socket->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
        } else {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                "Connection: close\r\nContent-Length: " +
                QByteArray::number(kPage.size()) + "\r\n\r\n" + kPage);
        }
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A resident with one house, signed in on an earlier run: the app starts on the home.
void signInResident(const QTemporaryDir& dir)
{
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QLatin1String("web-") + QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    CredentialStore::shared().setServiceName(kKeychainService);
    const UserInfo user = StoredSignIn::resident(QStringLiteral("bench-web-session"));
    StoredSignIn::storeResident(SQLiteManager::sharedInstance()->databasePath(), user,
                                {StoredSignIn::houseOf(user)});
}

void signOut()
{
    for (const QString& table : {SQLiteManager::kTableUser, SQLiteManager::kTableWorker}) {
        for (const char* property : {"password", "session"})
            CredentialStore::shared().remove(
                SQLiteManager::credentialKey(table, QString::fromLatin1(property)));
    }
}

struct Run
{
    double openMs = 0;
    double stallMs = -1;
};

// Starts a program and waits until the page has reported its first frame; the clock starts at the tap the
// program tells.
std::optional<Run> runOnce(PageServer& server, const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& env, bool isApp)
{
    server.paintedNs.reset();
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    static const QRegularExpression tapped(QStringLiteral("web-open-probe tapped-ns=(\\d+)"));
    static const QRegularExpression stall(QStringLiteral("web-open-probe stall-ms=([0-9.]+)"));
    QByteArray output;
    std::optional<qint64> startNs;
    std::optional<double> stallMs;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (server.paintedNs && !(isApp && stallMs))
            loop.quit();
    });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += process.readAllStandardOutput();
        const QString text = QString::fromUtf8(output);
        if (!startNs) {
            if (const QRegularExpressionMatch m = tapped.match(text); m.hasMatch())
                startNs = m.captured(1).toLongLong();
        }
        if (const QRegularExpressionMatch m = stall.match(text); m.hasMatch()) {
            stallMs = m.captured(1).toDouble();
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    poll.start();
    loop.exec();
    std::optional<qint64> painted = server.paintedNs;
    if (isApp && painted && !stallMs) {
        // Frame seen: ask the app for its stall figure.
        process.write("stop\n");
        QEventLoop wait;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &wait, [&] {
            if (stall.match(QString::fromUtf8(output)).hasMatch())
                wait.quit();
        });
        QObject::connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
        QTimer::singleShot(kTimeoutMs, &wait, &QEventLoop::quit);
        if (!stall.match(QString::fromUtf8(output)).hasMatch())
            wait.exec();
        if (const QRegularExpressionMatch m = stall.match(QString::fromUtf8(output)); m.hasMatch())
            stallMs = m.captured(1).toDouble();
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (!painted || !startNs || (isApp && !stallMs)) {
        std::fprintf(stderr, "no first frame from %s\n", qPrintable(program));
        return std::nullopt;
    }
    return Run{double(*painted - *startNs) / 1e6, stallMs.value_or(-1)};
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrune"));

    const QDir here(QCoreApplication::applicationDirPath());
    const QString appProgram = here.filePath(QStringLiteral("../app/kestrune"));
    const QString baseProgram = here.filePath(QStringLiteral("web_open_baseline"));
    for (const QString& program : {appProgram, baseProgram}) {
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "missing program: %s\n", qPrintable(program));
            return 1;
        }
    }

    PageServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    signInResident(dir);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    const QString page = base + QStringLiteral("mobile/link.aspx?type=1");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_LAUNCH_PROBE"), QStringLiteral("web-open:%1").arg(kTileTag));
    env.insert(QStringLiteral("KESTRUNE_KEYCHAIN_SERVICE"), kKeychainService);
    env.insert(QStringLiteral("KESTRUNE_SERVER_BASE_URL"), base);
    env.insert(QStringLiteral("KESTRUNE_MALL_BASE_URL"), base + QStringLiteral("mall/"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // One run of each first, so that both start from warm file caches.
    if (!runOnce(server, appProgram, {}, env, true) || !runOnce(server, baseProgram, {page}, env, false)) {
        signOut();
        return 1;
    }
    std::vector<double> appMs, baseMs, stalls, ratios;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<Run> base = runOnce(server, baseProgram, {page}, env, false);
        const std::optional<Run> opened = runOnce(server, appProgram, {}, env, true);
        if (!base || !opened) {
            signOut();
            return 1;
        }
        std::printf("run %d: app tap to first frame %.1f ms (longest stall %.1f ms), baseline %.1f ms\n",
                    i + 1, opened->openMs, opened->stallMs, base->openMs);
        appMs.push_back(opened->openMs);
        baseMs.push_back(base->openMs);
        stalls.push_back(opened->stallMs);
        ratios.push_back(opened->openMs / base->openMs);
    }
    signOut();
    BenchStats::printSamples("app tap to first frame", appMs);
    BenchStats::printSamples("baseline click to first frame", baseMs);
    std::printf("first frame (median of %d): app %.1f ms from the tap, baseline %.1f ms from its click; "
                "pairwise ratio quartiles %.3f to %.3f\n",
                kRuns, median(appMs), median(baseMs), BenchStats::quantile(ratios, 0.25),
                BenchStats::quantile(ratios, 0.75));
    std::printf("longest main-thread stall: median %.1f ms, worst %.1f ms\n", median(stalls),
                *std::max_element(stalls.begin(), stalls.end()));
    std::printf("ratio %.3f\n", median(ratios));
    return 0;
}
