// A list whose reply carries one very long text: the resident's request list ("我的报修", a real screen of
// the app over real HTTP from the local fixture server) with 20 rows, one of whose contents is 5 or 30 MiB
// of text, against the same list with that row's usual short content, alternated in the same run. For each:
// the time from pushing the screen until the list has painted its rows, the peak memory above what the
// process held before, and what it still holds once the screen was popped and deleted (the allocator's free
// memory not trimmed: what the machine sees). Goals for the 30 MiB text: at most 100 MiB more at the peak
// than the list without it, shown within 1 s, back within 10 MiB of it after leaving.
//
// What no program can skip is the baseline of the time: a bare Qt program fetching the same reply with
// QNetworkAccessManager, parsing it with QJsonDocument and taking the long text as a QString (what any
// widget showing it is given). The last line is the median of the pairwise ratios of the app's time to
// show the list with the 30 MiB text to that (goal: at most 1.5).
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/support/FixtureServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kRows = 20;
constexpr int kCapMs = 120000;
constexpr qint64 kMiB = 1024 * 1024;
const QString kPath = QStringLiteral("services/GetSelfServiceList.ashx");

// The list's reply: the first row's content `longBytes` of text (words of ASCII, the costliest kind per byte
// once it is a QString), or its usual short one when 0.
QByteArray listReply(qint64 longBytes)
{
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i)
        rows << QJsonObject{{"ServiceID", i + 1},
                            {"ServiceContent", QStringLiteral("厨房水管漏水 %1").arg(i + 1)},
                            {"UserSubmitTime", "2026-12-01 09:30"},
                            {"ServiceState", 1}};
    QByteArray reply = QJsonDocument(QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", rows}})
                           .toJson(QJsonDocument::Compact);
    if (longBytes > 0) {
        const QByteArray shortContent =
            QJsonDocument(QJsonArray{rows.at(0).toObject().value("ServiceContent")})
                .toJson(QJsonDocument::Compact)
                .mid(1)
                .chopped(1);
        QByteArray text = "\"";
        const QByteArray word = "long text ";
        text.reserve(longBytes + 2);
        while (text.size() < longBytes)
            text += word;
        text += '"';
        reply.replace(reply.indexOf(shortContent), shortContent.size(), text);
    }
    return reply;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct Figures
{
    double showMs = 0;
    double peakMiB = 0;
    double afterMiB = 0;
};

Figures openList(FixtureServer& server, NavigationController* nav, const QByteArray& reply)
{
    // Streamed in one piece: the server sends the body as it is, without a copy of its own in this process.
    server.setReply(kPath, FixtureReply::bytes(reply, "application/octet-stream").streamed(reply.size()));
    settle();
    const long startKb = BenchProbes::startPeak();

    QElapsedTimer timer;
    timer.start();
    QPointer<MyRepairReportViewController> screen = new MyRepairReportViewController;
    nav->push(screen, false);
    BenchProbes::PaintWatcher watcher;
    screen->tableView()->viewport()->installEventFilter(&watcher);
    QElapsedTimer cap;
    cap.start();
    while (!watcher.painted && cap.elapsed() < kCapMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        watcher.rowsIn = watcher.rowsIn || (screen && screen->dataArray().size() == kRows);
    }
    Figures figures;
    figures.showMs = timer.nsecsElapsed() / 1e6;
    if (!watcher.painted)
        std::fprintf(stderr, "the list never showed its rows\n");
    figures.peakMiB = BenchProbes::peakAboveMiB(startKb);
    nav->pop(false);
    settle();
    if (screen)
        std::fprintf(stderr, "the list was not deleted\n");
    figures.afterMiB = double(BenchProbes::statusKb("VmRSS:") - startKb) / 1024.0;
    return figures;
}

// The bare program's work: the reply fetched, parsed, and its long text made a QString.
double bareFetch(QNetworkAccessManager& manager, FixtureServer& server, const QByteArray& reply)
{
    server.setReply(kPath, FixtureReply::bytes(reply, "application/octet-stream").streamed(reply.size()));
    settle();
    QElapsedTimer timer;
    timer.start();
    QNetworkRequest request(QUrl(server.baseUrl() + kPath));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Connection", "close");
    QNetworkReply* sent = manager.post(request, QByteArray("{}"));
    qsizetype length = -1;
    QObject::connect(sent, &QNetworkReply::finished, sent, [&] {
        const QJsonArray rows = QJsonDocument::fromJson(sent->readAll()).object().value("Data").toArray();
        length = rows.at(0).toObject().value("ServiceContent").toString().size();
        sent->deleteLater();
    });
    QElapsedTimer cap;
    cap.start();
    while (length < 0 && cap.elapsed() < kCapMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (length <= 0)
        std::fprintf(stderr, "the bare program never read the text\n");
    return ms;
}

void print(const char* name, const std::vector<Figures>& runs)
{
    std::vector<double> show;
    std::vector<double> peak;
    std::vector<double> after;
    for (const Figures& f : runs) {
        show.push_back(f.showMs);
        peak.push_back(f.peakMiB);
        after.push_back(f.afterMiB);
    }
    BenchStats::printSamples(name, show);
    std::printf(
        "%s: median time to show %.1f ms, peak %.1f MiB (max %.1f), after leaving %.1f MiB (max %.1f) "
        "above the start\n",
        name, median(show), median(peak), *std::max_element(peak.begin(), peak.end()), median(after),
        *std::max_element(after.begin(), after.end()));
}

double medianOf(const std::vector<Figures>& runs, double Figures::*field)
{
    std::vector<double> values;
    for (const Figures& f : runs)
        values.push_back(f.*field);
    return median(values);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false\nkestrune.*.info=false"));
    const int repetitions = qEnvironmentVariableIsSet("KESTRUNE_BENCH_REPETITIONS")
                                ? qEnvironmentVariableIntValue("KESTRUNE_BENCH_REPETITIONS")
                                : 7;
    FixtureServer server;
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
    ModelsManager* models = ModelsManager::sharedInstance();
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.session = QStringLiteral("S-res");
    user.userType = 10;
    models->setUserInfo(user);
    models->setUserType(10);

    MainWindow window;
    auto* nav = new NavigationController(new Screen);
    window.setRootViewController(nav);
    window.show();
    settle();

    QNetworkAccessManager manager;
    const QByteArray baseline = listReply(0);
    const QByteArray five = listReply(5 * kMiB);
    const QByteArray thirty = listReply(30 * kMiB);
    // The network module, fonts and styles warm up first.
    for (int i = 0; i < 2; ++i) {
        openList(server, nav, baseline);
        bareFetch(manager, server, baseline);
    }
    std::vector<Figures> without;
    std::vector<Figures> with5;
    std::vector<Figures> with30;
    std::vector<double> bare;
    std::vector<double> ratios;
    for (int i = 0; i < repetitions; ++i) {
        without.push_back(openList(server, nav, baseline));
        with5.push_back(openList(server, nav, five));
        without.push_back(openList(server, nav, baseline));
        with30.push_back(openList(server, nav, thirty));
        bare.push_back(bareFetch(manager, server, thirty));
        ratios.push_back(with30.back().showMs / bare.back());
    }
    print("without the long text", without);
    print("with 5 MiB of text in a row", with5);
    print("with 30 MiB of text in a row", with30);
    for (const auto& [name, runs] : {std::pair{"5 MiB", &with5}, std::pair{"30 MiB", &with30}}) {
        std::printf("%s against the list without it: peak %+.1f MiB (goal <= 100 for 30 MiB), after leaving "
                    "%+.1f MiB (goal <= 10), time to show %.1f ms (goal <= 1000 for 30 MiB)\n",
                    name, medianOf(*runs, &Figures::peakMiB) - medianOf(without, &Figures::peakMiB),
                    medianOf(*runs, &Figures::afterMiB) - medianOf(without, &Figures::afterMiB),
                    medianOf(*runs, &Figures::showMs));
    }
    BenchStats::printSamples("bare Qt fetch, parse and QString of the 30 MiB reply", bare);
    std::printf(
        "30 MiB: median time to show %.1f ms, bare Qt fetch, parse and QString %.1f ms; pairwise ratio "
        "quartiles %.3f to %.3f (goal <= 1.5)\n",
        medianOf(with30, &Figures::showMs), median(bare), BenchStats::quantile(ratios, 0.25),
        BenchStats::quantile(ratios, 0.75));
    std::printf("ratio %.3f\n", median(ratios));
    return 0;
}
