// Launch: the time from starting the app's process to its home screen painted, with a signed-in resident's
// session restored from the local store, against a bare Qt Widgets window that shows one label with a short
// Chinese text (the baseline; the app's first frame shows Chinese, so both load a CJK font), both as whole
// processes, in many alternated pairs in the same run; the figure is the median of
// the pairwise ratios, printed with its spread, so that a busy moment of the machine spoils one pair and not
// the result. Also compares the peak
// resident memory of the two at that moment, and checks that the browser engine was not loaded.
//
// Then the settled memory: the resident memory 3 s after the process started, once the app has read its
// keychain and sent its first requests through the network module, against the same bare window that has
// sent one request through Qt Network (launch_baseline_network), again in alternated pairs.
//
// Each program reports one line when its window is painted (the app through its launch probe). The children
// run with their own home, data and settings folders and their own keychain service, so the session written
// here never touches a real one. Both talk to the sample server in a process of its own, as the app meets
// its server: the session restored is one the server issued to the resident at a sign-in made here first,
// so the home's requests are answered as they would be for that resident (the settled figure holds the
// replies and what they bring), and the baseline's one request is answered by the same server.
#include "Common/session/SQLiteManager.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "platform/CredentialStore.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/SampleSignIn.h"
#include "tests/support/StoredSignIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {
using BenchStats::median;
using BenchStats::quantile;
// Pairs of runs (app and baseline); each pair's order alternates, so neither program always runs second.
constexpr int kPairs = 25;
constexpr int kProbeTimeoutMs = 60000;
const QString kKeychainService = QStringLiteral("Kestrune-bench-launch");

constexpr int kSettledPairs = 15;
constexpr int kSettleMs = 3000;

struct Sample
{
    double startMs = 0;
    qint64 peakKb = 0;
    bool webEngine = false;
    // Settled runs only: the resident memory then, and whether Qt Network was loaded by then.
    qint64 settledKb = 0;
    bool network = false;
};

// The folders the children (and the session written here) live in.
void useFolders(const QTemporaryDir& dir)
{
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
}

// The sample server's resident 13800000001, signed in on an earlier run with `session`, with the one house
// the server gives him: the launch root goes straight to the home.
bool writeSignedInResident(const QString& session)
{
    CredentialStore::shared().setServiceName(kKeychainService);
    UserInfo user = StoredSignIn::resident(session);
    user.name = QStringLiteral("王建国");
    user.currentHouseId = 1201;
    user.currentCourtId = 7;
    HouseInfo house = StoredSignIn::houseOf(user);
    house.floorName = QStringLiteral("3号楼");
    house.houseNo = QStringLiteral("1201");
    return StoredSignIn::storeResident(SQLiteManager::sharedInstance()->databasePath(), user, {house});
}

void removeSession()
{
    CredentialStore& keychain = CredentialStore::shared();
    for (const QString& table : {SQLiteManager::kTableUser, SQLiteManager::kTableWorker}) {
        for (const char* property : {"password", "session"})
            keychain.remove(SQLiteManager::credentialKey(table, QString::fromLatin1(property)));
    }
}

// One run of the program: the first frame's figures, and with `settled` also the settled line.
std::optional<Sample> runOnce(const QString& program, const QProcessEnvironment& env, bool settled = false)
{
    QProcess process;
    QProcessEnvironment runEnv = env;
    if (settled)
        runEnv.insert(QStringLiteral("KESTRUNE_LAUNCH_PROBE"), QStringLiteral("settled:%1").arg(kSettleMs));
    process.setProcessEnvironment(runEnv);
    process.setStandardErrorFile(QProcess::nullDevice());
    static const QRegularExpression line(
        QStringLiteral("launch-probe home-shown peak-kb=(\\d+) webengine=(\\d)"));
    static const QRegularExpression settledLine(
        QStringLiteral("launch-probe settled rss-kb=(\\d+) peak-kb=\\d+ network=(\\d) webengine=(\\d)"));
    QEventLoop loop;
    QByteArray output;
    std::optional<Sample> first;
    std::optional<Sample> sample;
    QElapsedTimer timer;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += process.readAllStandardOutput();
        const QString text = QString::fromUtf8(output);
        const QRegularExpressionMatch match = line.match(text);
        if (!first && match.hasMatch()) {
            first = Sample{double(timer.nsecsElapsed()) / 1e6, match.captured(1).toLongLong(),
                           match.captured(2) == QLatin1String("1")};
            if (!settled) {
                sample = first;
                loop.quit();
            }
        }
        const QRegularExpressionMatch settledMatch = settledLine.match(text);
        if (settled && first && !sample && settledMatch.hasMatch()) {
            sample = first;
            sample->settledKb = settledMatch.captured(1).toLongLong();
            sample->network = settledMatch.captured(2) == QLatin1String("1");
            sample->webEngine = sample->webEngine || settledMatch.captured(3) == QLatin1String("1");
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(kProbeTimeoutMs, &loop, &QEventLoop::quit);
    timer.start();
    process.start(program, {});
    loop.exec();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (!sample)
        std::fprintf(stderr, "no launch report from %s\n", qPrintable(program));
    return sample;
}

// The value at fraction q (0..1) of the sorted values, interpolated between neighbours.
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    useFolders(dir);
    QCoreApplication app(argc, argv);
    // The names under which the app keeps its store and settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrune"));
    BenchProbes::printMachine("start");

    const QDir here(QCoreApplication::applicationDirPath());
    const QString appProgram = here.filePath(QStringLiteral("../app/kestrune"));
    const QString baseProgram = here.filePath(QStringLiteral("launch_baseline"));
    const QString settledBaseProgram = here.filePath(QStringLiteral("launch_baseline_network"));
    for (const QString& program : {appProgram, baseProgram, settledBaseProgram}) {
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "missing program: %s\n", qPrintable(program));
            return 1;
        }
    }

    // The sample server, as `./run demo` starts it; the resident signs in there once, as on an earlier run.
    SampleServerProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "the sample server did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString session =
        SampleSignIn::session(server.port(), QStringLiteral("13800000001"), SampleSignIn::Kind::Resident);
    if (session.isEmpty() || !writeSignedInResident(session)) {
        std::fprintf(stderr, "could not sign the resident in at the sample server\n");
        removeSession();
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRUNE_LAUNCH_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("KESTRUNE_KEYCHAIN_SERVICE"), kKeychainService);
    const QString base = server.baseUrl();
    env.insert(QStringLiteral("KESTRUNE_SERVER_BASE_URL"), base);
    env.insert(QStringLiteral("KESTRUNE_MALL_BASE_URL"), base + QStringLiteral("mall/"));
    env.insert(QStringLiteral("KESTRUNE_SMS_GATEWAY_URL"), base);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // One run of each first, so that both start from warm file caches.
    if (!runOnce(appProgram, env) || !runOnce(baseProgram, env)) {
        removeSession();
        return 1;
    }

    std::vector<double> appMs, baseMs, appKb, baseKb, ratios;
    bool webEngine = false;
    for (int i = 0; i < kPairs; ++i) {
        std::optional<Sample> base, home;
        if (i % 2 == 0) {
            base = runOnce(baseProgram, env);
            home = runOnce(appProgram, env);
        } else {
            home = runOnce(appProgram, env);
            base = runOnce(baseProgram, env);
        }
        if (!base || !home) {
            removeSession();
            return 1;
        }
        const double pairRatio = home->startMs / base->startMs;
        std::printf("pair %d: app %.1f ms %lld kB, baseline %.1f ms %lld kB, ratio %.3f\n", i + 1,
                    home->startMs, static_cast<long long>(home->peakKb), base->startMs,
                    static_cast<long long>(base->peakKb), pairRatio);
        appMs.push_back(home->startMs);
        baseMs.push_back(base->startMs);
        appKb.push_back(double(home->peakKb));
        baseKb.push_back(double(base->peakKb));
        ratios.push_back(pairRatio);
        webEngine = webEngine || home->webEngine;
    }

    // Settled memory, in pairs of their own.
    std::vector<double> appSettledKb, baseSettledKb, settledRatios;
    bool appNetwork = true;
    for (int i = 0; i < kSettledPairs; ++i) {
        std::optional<Sample> base, home;
        if (i % 2 == 0) {
            base = runOnce(settledBaseProgram, env, true);
            home = runOnce(appProgram, env, true);
        } else {
            home = runOnce(appProgram, env, true);
            base = runOnce(settledBaseProgram, env, true);
        }
        if (!base || !home || base->settledKb <= 0) {
            removeSession();
            return 1;
        }
        const double pairRatio = double(home->settledKb) / double(base->settledKb);
        std::printf("settled pair %d: app %lld kB (network %s), baseline %lld kB, ratio %.3f\n", i + 1,
                    static_cast<long long>(home->settledKb), home->network ? "loaded" : "not loaded",
                    static_cast<long long>(base->settledKb), pairRatio);
        appSettledKb.push_back(double(home->settledKb));
        baseSettledKb.push_back(double(base->settledKb));
        settledRatios.push_back(pairRatio);
        appNetwork = appNetwork && home->network;
        webEngine = webEngine || home->webEngine;
    }
    removeSession();

    const double startRatio = median(ratios);
    std::vector<double> memoryRatios;
    for (size_t i = 0; i < appKb.size(); ++i)
        memoryRatios.push_back(baseKb[i] > 0 ? appKb[i] / baseKb[i] : 0);
    const double memoryRatio = median(memoryRatios);
    const double settledRatio = median(settledRatios);
    std::printf("start to home shown (median of %d): app %.1f ms, baseline %.1f ms\n", kPairs, median(appMs),
                median(baseMs));
    std::printf("pairwise start ratio: median %.3f, middle half %.3f to %.3f, all %.3f to %.3f\n", startRatio,
                quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1));
    std::printf("peak memory (median): app %.0f kB, baseline %.0f kB\n", median(appKb), median(baseKb));
    std::printf(
        "pairwise first-frame memory ratio: median %.3f, middle half %.3f to %.3f, all %.3f to %.3f\n",
        memoryRatio, quantile(memoryRatios, 0.25), quantile(memoryRatios, 0.75), quantile(memoryRatios, 0),
        quantile(memoryRatios, 1));
    std::printf("settled memory %d ms after start (median of %d): app %.0f kB, baseline %.0f kB\n", kSettleMs,
                kSettledPairs, median(appSettledKb), median(baseSettledKb));
    std::printf("pairwise settled memory ratio: median %.3f, middle half %.3f to %.3f, all %.3f to %.3f\n",
                settledRatio, quantile(settledRatios, 0.25), quantile(settledRatios, 0.75),
                quantile(settledRatios, 0), quantile(settledRatios, 1));
    std::printf(
        "server: the sample server in a process of its own (%s), the resident's session issued by it\n",
        qPrintable(server.baseUrl()));
    BenchProbes::printMachine("end");
    std::printf("network module loaded when settled: %s\n", appNetwork ? "yes" : "no");
    std::printf("web engine loaded at launch: %s\n", webEngine ? "yes" : "no");
    std::printf("memory ratio %.3f\n", memoryRatio);
    std::printf("settled memory ratio %.3f\n", settledRatio);
    std::printf("ratio %.3f\n", startRatio);
    return webEngine ? 2 : 0;
}
