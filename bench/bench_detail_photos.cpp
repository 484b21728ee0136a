// The request detail with 200 photos, on the user's path. The sample server runs as a process of its own and
// serves 200 distinct camera-like JPEG files of 4000 × 3000 from disk (written once into the build folder's
// bench-cache/detail-photos, named by the resident's request it adds to the server's data). The app's side
// and the bare program each run as a process of their own on Qt's xcb platform, under a virtual X server the
// benchmark starts (Xvfb), and the benchmark taps their screen through the X server (XTest): the app's side
// is the resident's request list on the app's navigation stack, signed in with a session the server issued,
// and the tap lands on the row of the request whose detail names the photos; the bare program (
// detail_photos_baseline) shows one row whose tap fetches the 200 files with a QNetworkAccessManager, decodes
// them on Qt's default pool at normal priority to the same thumbnail size and sets them on labels. Measured:
// from the tap until every thumbnail is set and those in view have painted it (the child reports its clock).
// The three runs of a round (bare, ours, ours on a request without photos) take turns: the rounds go through
// every order of the three, so that each side runs after each other side as often. Right after ours, the app
// is started again on the same folders and opens the detail a second time (after a restart: only the disk
// cache holds the photos it kept). Printed: every round, the medians and spread of the pairwise ratio (goal:
// at most 1.1), the main thread's longest stall of both sides (goal for ours: at most 50 ms), the peak memory
// of ours above the same detail without photos opened the same way (goal: at most 100 MiB), the bare
// program's peak, the photo requests the server had from each run (an opening of ours: the 200 photos once;
// the second opening: those the disk cache could not keep), the second opening's time and longest stall
// (goal: at most 50 ms), the load and processors at the start and end; last `ratio <median>`.
//
// Options: --rounds N (10); --busy N starts N processes that spin at normal priority on the same processors
// as the benchmark (pin it with taskset), and stops them at the end.
#include "Common/session/ModelsManager.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "bench/VirtualScreen.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "platform/WorkerPool.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/shared/PhotoRow.h"
#include "service/shared/RequestHeadView.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/SampleSignIn.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {
using BenchStats::median;
using BenchStats::printSpread;
using BenchStats::quantile;
constexpr int kPhotos = 200;
constexpr QSize kPhotoSize(4000, 3000);
constexpr int kCapMs = 180000;
// Written into the cache folder once every photo is there; a different text makes them again.
const char kPhotosMark[] = "200 photos 4000x3000 q88 v1";
const char kAccount[] = "13800000001";
// The contents of the two requests the benchmark adds to the resident's list.
const QString kWithPhotos = QStringLiteral("厨房水槽下方水管漏水，地面有积水，请尽快派人维修。");
const QString kWithoutPhotos = QStringLiteral("阳台晾衣架松动，需要加固。");

QString photoPath(int i)
{
    return QStringLiteral("photos/p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
}

// ---- The app's side: a process of its own -------------------------------------------------------------

// The resident's request list on the app's navigation stack; the row of the request with `content` is where
// the benchmark taps, and the detail it opens is watched until every photo square shows its photo.
int runApp(const QString& base, const QString& session, const QString& content, bool withPhotos)
{
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false\nkestrune.*.info=false"));
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), base);
    UserInfo user;
    user.isLogin = true;
    user.userId = QString::fromLatin1(kAccount);
    user.session = session;
    user.userType = 10;
    ModelsManager::sharedInstance()->setUserInfo(user);
    ModelsManager::sharedInstance()->setUserType(10);

    // What a square shows while its photo loads, to tell it from the photo.
    QPushButton probe;
    probe.resize(PhotoRow::imageWidth, PhotoRow::imageWidth);
    ImageLoader::shared().setImage(&probe, QUrl(), QStringLiteral("defaultImg"));
    const QImage placeholder = probe.icon().pixmap(probe.size()).toImage();

    MainWindow window;
    auto* nav = new NavigationController(new Screen);
    window.setRootViewController(nav);
    auto* list = new MyRepairReportViewController;
    list->setServiceType(1);
    list->setTitle(QStringLiteral("我的报修"));
    nav->push(list, false);
    window.show();
    TableView* table = list->tableView();

    BenchProbes::ShownWatcher watcher(1 + (withPhotos ? kPhotos : 0), [&](QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text() == content;
        auto* button = static_cast<QPushButton*>(widget);
        const QImage shown = button->icon().pixmap(button->size()).toImage();
        return !shown.isNull() && shown != placeholder;
    });
    BenchProbes::TapReport report(
        table->viewport(),
        [&] {
            auto* screen = qobject_cast<MyRepairReportDetailViewController*>(nav->topViewController());
            RequestHeadView* head = screen ? screen->contentView() : nullptr;
            if (!head || !head->contentLabel())
                return false;
            QList<QWidget*> widgets{head->contentLabel()};
            const QList<QPushButton*> buttons = head->imageArray();
            widgets.append(QList<QWidget*>(buttons.begin(), buttons.end()));
            watcher.track(widgets);
            return watcher.done();
        },
        [] {
            // How many photos the disk cache keeps: each was written as it arrived.
            long long kept = 0;
            QDirIterator files(ImageLoader::shared().diskCacheDirectory(), QDir::Files,
                               QDirIterator::Subdirectories);
            for (; files.hasNext(); files.next())
                ++kept;
            std::printf("cached %lld\n", kept);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });

    // Ready once the window shows the list with the request's row.
    QTimer wait;
    wait.setInterval(10);
    QObject::connect(&wait, &QTimer::timeout, &window, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        const QJsonArray rows = list->dataArray();
        int row = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).toObject().value(QStringLiteral("ServiceContent")).toString() == content)
                row = i;
        }
        if (row < 0 || table->numberOfRowsInSection(0) <= row)
            return;
        wait.stop();
        const QRect rect = table->rectForRowAtIndexPath({0, row}).translated(0, -table->contentOffsetY());
        report.ready(table->viewport(), rect.center());
    });
    wait.start();
    return QApplication::exec();
}

// ---- The benchmark ---------------------------------------------------------------------------------------

// Writes the photos once into `folder`/photos, on every usable core, and marks them done with `mark`; false
// when one cannot be written.
bool makePhotos(const QString& folder, const QString& markFile)
{
    QFile mark(markFile);
    if (mark.open(QIODevice::ReadOnly) && mark.readAll() == kPhotosMark)
        return true;
    mark.close();
    QDir(folder + QStringLiteral("/photos")).removeRecursively();
    if (!QDir().mkpath(folder + QStringLiteral("/photos")))
        return false;
    std::printf("writing %d photos into %s (once)\n", kPhotos, qPrintable(folder));
    std::fflush(stdout);
    std::atomic<int> failed{0};
    QThreadPool pool;
    for (int i = 0; i < kPhotos; ++i) {
        pool.start([&failed, folder, i] {
            if (!BenchProbes::cameraScene(kPhotoSize, i, true)
                     .save(folder + QLatin1Char('/') + photoPath(i), "JPG", 88))
                ++failed;
        });
    }
    pool.waitForDone();
    if (failed > 0 || !mark.open(QIODevice::WriteOnly))
        return false;
    mark.write(kPhotosMark);
    return true;
}

// The server's data: the sample server's own, beside the photos among its static files (it serves no file
// outside its folder), and two more requests of the resident, one naming the 200 photos and one naming none.
bool makeData(const QString& data)
{
    const QString source = QStringLiteral(KESTRUNE_SOURCE_DIR "/sample-server/data");
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = data + file.mid(source.size());
        QFile::remove(target);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    QFile road(data + QStringLiteral("/roads/ServiceRoad.json"));
    if (!road.open(QIODevice::ReadOnly))
        return false;
    QJsonObject seeds = QJsonDocument::fromJson(road.readAll()).object();
    road.close();
    QJsonArray requests = seeds.value(QStringLiteral("requests")).toArray();
    QStringList paths;
    for (int i = 0; i < kPhotos; ++i)
        paths << photoPath(i);
    for (const auto& [content, pictures] :
         {std::pair{kWithPhotos, paths.join(QLatin1Char('#')) + QLatin1Char('#')},
          std::pair{kWithoutPhotos, QString()}}) {
        const QJsonObject row{{"ServiceContent", content},
                              {"UserSubmitTime", "2026-12-01 09:30"},
                              {"ServiceState", 3},
                              {"ServiceType", 1},
                              {"ServicePic", pictures},
                              {"UserName", "王建国"},
                              {"UserTel", kAccount},
                              {"HouseInfo", "翠湖花园3号楼2单元"},
                              {"Satisfied", 1},
                              {"IsTimely", -1},
                              {"list_UserServiceRepairCost", QJsonArray()}};
        requests.append(QJsonObject{{"Account", kAccount},
                                    {"Category", 1},
                                    {"VillageID", 7},
                                    {"WorkerIDs", QJsonArray()},
                                    {"Replies", QJsonArray()},
                                    {"Row", row}});
    }
    seeds.insert(QStringLiteral("requests"), requests);
    return road.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           road.write(QJsonDocument(seeds).toJson()) > 0;
}

struct Sample
{
    bool complete = false;
    double ms = 0;
    double stallMs = 0;
    double busyMs = 0;
    double peakMiB = 0;
    int cached = -1;
    int photoRequests = 0; // at the server
};

// One run of a side's process, tapped where it says; the app's side also reports its disk cache.
Sample runSide(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
               VirtualScreen& screen)
{
    const VirtualScreen::Run run = screen.runTapped(program, arguments, env, kCapMs);
    Sample sample;
    sample.complete = run.complete;
    sample.ms = run.ms;
    sample.stallMs = run.stallMs;
    sample.busyMs = run.busyMs;
    sample.peakMiB = run.peakMiB;
    static const QRegularExpression cached(QStringLiteral("cached (\\d+)"));
    if (const QRegularExpressionMatch count = cached.match(QString::fromUtf8(run.output)); count.hasMatch())
        sample.cached = count.captured(1).toInt();
    if (!sample.complete)
        std::fprintf(stderr, "%s did not show every photo\n", qPrintable(QFileInfo(program).fileName()));
    return sample;
}

int measureAll(int rounds, int busy)
{
    const QString bin = QCoreApplication::applicationDirPath();
    const QString cache = QDir::cleanPath(bin + QStringLiteral("/../bench-cache/detail-photos"));
    const QString data = cache + QStringLiteral("/data");
    const QString files = data + QStringLiteral("/static");
    if (!makePhotos(files, cache + QStringLiteral("/photos-written"))) {
        std::fprintf(stderr, "could not write the photos\n");
        return 1;
    }
    qint64 photoBytes = 0;
    qint64 largest = 0;
    for (int i = 0; i < kPhotos; ++i) {
        const qint64 size = QFileInfo(files + QLatin1Char('/') + photoPath(i)).size();
        photoBytes += size;
        largest = std::max(largest, size);
    }
    std::printf("photos: %.1f MiB in all, the largest %.2f MiB\n", double(photoBytes) / 1048576.0,
                double(largest) / 1048576.0);
    std::fflush(stdout);
    if (!makeData(data)) {
        std::fprintf(stderr, "could not write the server's data\n");
        return 1;
    }
    VirtualScreen screen;
    if (!screen.start()) {
        std::fprintf(stderr, "could not start the virtual X server (Xvfb)\n");
        return 1;
    }
    SampleServerProcess server;
    if (!server.start({}, data)) {
        std::fprintf(stderr, "the sample server did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Its log of every request, a line each, is not kept: only the photo requests are counted.
    int photoRequests = 0;
    QByteArray logTail;
    const auto readLog = [&] {
        logTail += server.process().readAllStandardOutput();
        const qsizetype end = logTail.lastIndexOf('\n') + 1;
        photoRequests += int(logTail.left(end).count("GET /photos/"));
        logTail.remove(0, end);
    };
    // Gone before the count and the log it reads into (the server outlives them, and logs as it stops).
    QObject logReader;
    QObject::connect(&server.process(), &QProcess::readyReadStandardOutput, &logReader, readLog);
    // The photo requests of one run: its side has ended, the server has logged each request before answering
    // it, and what it logged is read to the end.
    const auto counted = [&](Sample sample) {
        while (server.process().waitForReadyRead(200))
            readLog();
        readLog();
        sample.photoRequests = std::exchange(photoRequests, 0);
        return sample;
    };
    const QString session =
        SampleSignIn::session(server.port(), QString::fromLatin1(kAccount), SampleSignIn::Kind::Resident);
    if (session.isEmpty()) {
        std::fprintf(stderr, "the sample server refused the resident's sign-in\n");
        return 1;
    }

    std::vector<std::unique_ptr<QProcess>> spinners;
    for (int i = 0; i < busy; ++i) {
        auto spinner = std::make_unique<QProcess>();
        spinner->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        if (!spinner->waitForStarted())
            return 1;
        spinners.push_back(std::move(spinner));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(screen.name()));
    const int thumbnail = PhotoRow::imageWidth; // the virtual screen's pixels are the logical ones
    const QString baseline = bin + QStringLiteral("/detail_photos_baseline");
    const QString self = QCoreApplication::applicationFilePath();
    const auto runBare = [&] {
        return counted(runSide(
            baseline, {server.baseUrl(), QString::number(kPhotos), QString::number(thumbnail)}, env, screen));
    };
    // Ours on the cache folder `home` (empty: a first look at the request).
    const auto runOursIn = [&](const QTemporaryDir& home, bool withPhotos) {
        QProcessEnvironment own = env;
        own.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        return counted(runSide(self,
                               {QStringLiteral("--app"), server.baseUrl(), session,
                                withPhotos ? QStringLiteral("with") : QStringLiteral("without")},
                               own, screen));
    };
    // The first opening, then the app started again on the same folders opens it a second time.
    const auto runOursTwice = [&] {
        QTemporaryDir home;
        const Sample first = runOursIn(home, true);
        return std::pair{first, runOursIn(home, true)};
    };

    // Warm-up: the files into the page cache, the programs' libraries loaded once.
    runBare();
    runOursTwice();

    BenchProbes::printMachine("start");
    std::printf("busy processes on the same processors: %d\n", busy);
    std::vector<double> baseMs, oursMs, ratios, stalls, busyStretches, baseStalls, extraMiB, basePeaks,
        cached, requests, baseRequests, againMs, againStalls, againBusy, againRequests, againExtraMiB;
    bool complete = true;
    static const char* const kNames[] = {"bare", "ours (then again)", "ours without photos"};
    // Every order of the three in turn, so that each side follows each other side as often: a run is slower
    // or faster by what ran just before it (seen here: ours right after the bare program took a tenth longer
    // than right after the detail without photos), and rotating one order only would have ours follow the
    // bare program in two rounds of three, the bare program never follow ours within a round.
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
    for (int round = 0; round < rounds; ++round) {
        Sample samples[3];
        Sample again;
        QByteArray order;
        for (int step = 0; step < 3; ++step) {
            const int which = kOrders[round % 6][step];
            if (which == 0) {
                samples[0] = runBare();
            } else if (which == 1) {
                std::tie(samples[1], again) = runOursTwice();
            } else {
                QTemporaryDir home;
                samples[2] = runOursIn(home, false);
            }
            order += QByteArray(step ? ", " : "") + kNames[which];
        }
        const Sample& base = samples[0];
        const Sample& ours = samples[1];
        const Sample& plain = samples[2];
        complete = complete && base.complete && ours.complete && plain.complete && again.complete;
        baseMs.push_back(base.ms);
        oursMs.push_back(ours.ms);
        ratios.push_back(ours.ms / base.ms);
        stalls.push_back(ours.stallMs);
        busyStretches.push_back(ours.busyMs);
        baseStalls.push_back(base.stallMs);
        extraMiB.push_back(ours.peakMiB - plain.peakMiB);
        basePeaks.push_back(base.peakMiB);
        cached.push_back(ours.cached);
        requests.push_back(ours.photoRequests);
        baseRequests.push_back(base.photoRequests);
        againMs.push_back(again.ms);
        againStalls.push_back(again.stallMs);
        againBusy.push_back(again.busyMs);
        againRequests.push_back(again.photoRequests);
        againExtraMiB.push_back(again.peakMiB - plain.peakMiB);
        std::printf("round %d (%s): bare %.0f ms, ours %.0f ms (ratio %.3f); longest main-thread stall: ours "
                    "%.1f ms (its longest busy stretch %.1f ms), bare %.1f ms; peak: ours %.1f MiB above the "
                    "detail without photos (%.1f and %.1f MiB above their ready screens), bare %.1f MiB; "
                    "%d of %d photos in the disk cache; photo requests: ours %d, bare %d; second opening: "
                    "%.0f ms, stall %.1f ms (busy stretch %.1f ms), %d photo requests, peak %.1f MiB above "
                    "the detail without photos\n",
                    round + 1, order.constData(), base.ms, ours.ms, ours.ms / base.ms, ours.stallMs,
                    ours.busyMs, base.stallMs, ours.peakMiB - plain.peakMiB, ours.peakMiB, plain.peakMiB,
                    base.peakMiB, ours.cached, kPhotos, ours.photoRequests, base.photoRequests, again.ms,
                    again.stallMs, again.busyMs, again.photoRequests, again.peakMiB - plain.peakMiB);
        std::fflush(stdout);
    }
    for (auto& spinner : spinners) {
        spinner->kill();
        spinner->waitForFinished();
    }
    BenchStats::printSamples("bare", baseMs);
    BenchStats::printSamples("ours", oursMs);
    BenchStats::printSamples("stall", stalls);
    BenchStats::printSamples("second opening", againMs);
    BenchStats::printSamples("second opening stall", againStalls);
    BenchProbes::printMachine("end");
    std::printf(
        "photos: %d distinct %d x %d JPEG files, %.1f MiB in all, served from disk by the sample server "
        "(pid %lld); thumbnails %d x %d px; sides on xcb under Xvfb %s, each a process of its own, "
        "tapped through XTest; decoding threads: ours %d at the main thread's nice + %d, bare Qt's "
        "default pool (%d threads, normal priority); busy processes: %d\n",
        kPhotos, kPhotoSize.width(), kPhotoSize.height(), double(photoBytes) / 1048576.0,
        static_cast<long long>(server.process().processId()), thumbnail, thumbnail, screen.name().constData(),
        qMax(2, QThread::idealThreadCount()), WorkerPool::workerNice() - WorkerPool::mainThreadNice(),
        QThread::idealThreadCount(), busy);
    std::printf("bare median %.0f ms, ours median %.0f ms\n", median(baseMs), median(oursMs));
    printSpread("pairwise ratio (goal <= 1.1 quiet, <= 1.2 busy)", ratios);
    printSpread("ours: longest main-thread stall ms (goal <= 50)", stalls);
    // The same without the machine's other work: the processor time the main thread spent in its longest
    // stretch between two turns of its event loop.
    printSpread("ours: main thread's longest busy stretch, processor ms", busyStretches);
    printSpread("bare: longest main-thread stall ms", baseStalls);
    printSpread("ours: peak memory above the detail without photos MiB (goal <= 100)", extraMiB);
    printSpread("bare: peak memory above its ready screen MiB", basePeaks);
    // The app also keeps the downloaded photos on disk as they arrive (the bare program keeps nothing), each
    // downloaded once.
    printSpread("ours: photos in the disk cache after the detail", cached);
    printSpread("ours: photo requests of one opening (goal 200)", requests);
    printSpread("bare: photo requests", baseRequests);
    // After a restart, from the disk what it kept; downloaded only what it could not keep.
    printSpread("second opening: ms", againMs);
    printSpread("second opening: pairwise ratio to bare", [&] {
        std::vector<double> r;
        for (std::size_t i = 0; i < againMs.size(); ++i)
            r.push_back(againMs[i] / baseMs[i]);
        return r;
    }());
    printSpread("second opening: longest main-thread stall ms (goal <= 50)", againStalls);
    printSpread("second opening: main thread's longest busy stretch, processor ms", againBusy);
    printSpread("second opening: photo requests (goal: 200 less those kept)", againRequests);
    printSpread("second opening: peak memory above the detail without photos MiB", againExtraMiB);
    if (!complete)
        std::printf("some runs did not show every photo: the figures are not valid\n");
    std::printf("ratio %.3f\n", median(ratios));
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The app's side: --app <base address> <session> <with|without>.
    if (argc >= 2 && qstrcmp(argv[1], "--app") == 0) {
        if (argc != 5)
            return 2;
        QApplication app(argc, argv);
        const bool withPhotos = qstrcmp(argv[4], "with") == 0;
        return runApp(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                      withPhotos ? kWithPhotos : kWithoutPhotos, withPhotos);
    }
    // The benchmark itself draws nothing on a screen: the photos are painted into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rounds = 10;
    int busy = 0;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--busy"))
            busy = std::max(0, args.at(i + 1).toInt());
    }
    return measureAll(rounds, busy);
}
