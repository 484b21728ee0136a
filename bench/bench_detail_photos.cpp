// A request detail whose record names 200 photos of 4000 × 3000 (one camera-like JPEG written for the run,
// served under 200 addresses over real HTTP by the fixture server, which runs in a child process so that
// its buffers are not counted as the app's memory), opened as the user opens it: the resident's request list
// is on screen with its rows, whose row of that request carries the photos, and a tap on the row opens the
// detail. Measured: the time from the tap until every one of the 200 thumbnails is on its square and the
// squares in view have painted it, against a bare Qt program in the same process (Qt only, none of our
// code) that fetches the same 200 addresses with a QNetworkAccessManager, decodes each to the same thumbnail
// size with QImageReader::setScaledSize on a QThreadPool of Qt's default size (one thread per core, as a
// plain program has it), and sets them on 200 labels of a scrolled window. The three runs of a round (bare,
// ours, ours without photos) take turns: each round starts one further along, so none always comes first or
// after the same one. The ratio is the median of the pairwise ratios (goal: at most 1.1). Also: the longest
// main-thread stall from the tap until the photos show (a 1 ms timer's longest gap; goal: at most 50 ms), the
// detail's peak memory above the same detail without photos opened the same way (goal: at most 100 MiB), and
// how many photos the app's disk cache kept (the bare program keeps none; the app writes them on a thread of
// its own, after their thumbnails, and lets go of those a slow disk cannot take in time).
#include "Common/session/ModelsManager.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "platform/BuildSettings.h"
#include "platform/ImageLoader.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "platform/WorkerPool.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/shared/PhotoRow.h"
#include "tests/support/FixtureServer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
using BenchStats::median;
using BenchStats::quantile;
constexpr int kPhotos = 200;
constexpr int kRounds = 15;
constexpr QSize kPhotoSize(4000, 3000);
constexpr int kCapMs = 120000;
// The request whose row and detail name the photos; the list's other row (kPhotosRequest + 1) names none.
constexpr int kPhotosRequest = 31;
const char kDetailPath[] = "services/GetServiceRepairDetail.ashx";
// The resident's request list.
const char kListPath[] = "services/GetSelfServiceList.ashx";

QString photoPath(int i)
{
    return QStringLiteral("photos/p%1.jpg").arg(i);
}

// The description as the detail reply gives it; the list row carries a shorter one, so that the screen tells
// when the reply has been shown.
const QString kDetailContent = QStringLiteral("厨房水槽下方水管漏水，地面有积水，请尽快派人维修。");

// The request as the list row (or, `fromDetail`, the detail reply) carries it, with the same photos.
QJsonObject request(bool withPhotos, bool fromDetail)
{
    QStringList paths;
    for (int i = 0; withPhotos && i < kPhotos; ++i)
        paths << photoPath(i);
    return QJsonObject{
        {"ServiceID", withPhotos ? kPhotosRequest : kPhotosRequest + 1},
        {"ServiceContent", fromDetail ? kDetailContent : QStringLiteral("厨房水槽下方水管漏水")},
        {"UserSubmitTime", "2026-12-01 09:30"},
        {"ServiceState", 3},
        {"Satisfied", 1},
        {"ServicePic", paths.join(QLatin1Char('#'))}};
}

QJsonObject detailReply(bool withPhotos)
{
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", QJsonArray{request(withPhotos, true)}}};
}

QJsonObject listReply()
{
    return QJsonObject{
        {"isSuccess", 1}, {"Result", ""}, {"Data", QJsonArray{request(true, false), request(false, false)}}};
}

QJsonObject repliesReply()
{
    const QJsonObject reply{{"ReplyContent", "好的，谢谢"},
                            {"ReplyUserPic", ""},
                            {"ReplyUserName", "物业客服"},
                            {"RelayTime", "2026-12-02 10:00"}};
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", QJsonArray{reply, reply}}};
}

// Tells when a set of widgets shows its pictures: every one carries its picture, and every one in view has
// painted since it got it. The same watcher ends both sides, so both pay the same for being watched.
class ShownWatcher : public QObject
{
public:
    using Carries = std::function<bool(QWidget*)>;
    ShownWatcher(int expected, Carries carries) : m_expected(expected), m_carries(std::move(carries)) {}

    // Takes the widgets as they come (the detail makes its squares when its record arrives).
    void track(const QList<QWidget*>& widgets)
    {
        for (qsizetype i = m_widgets.size(); i < widgets.size(); ++i) {
            widgets.at(i)->installEventFilter(this);
            m_widgets << widgets.at(i);
        }
    }
    bool done()
    {
        if (m_widgets.size() < m_expected)
            return false;
        // Pictures arrive in about the order asked: each check goes on from the first still missing.
        while (m_next < m_widgets.size() && m_widgets.at(m_next) && m_carries(m_widgets.at(m_next)))
            ++m_next;
        if (m_next < m_widgets.size())
            return false;
        for (const QPointer<QWidget>& widget : std::as_const(m_widgets)) {
            if (!m_painted.contains(widget.data()) && !widget->visibleRegion().isEmpty())
                return false;
        }
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the widget paints: what it carries now is what it paints.
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!m_painted.contains(widget) && m_carries(widget))
                m_painted.insert(widget);
        }
        return false;
    }

private:
    int m_expected;
    Carries m_carries;
    QList<QPointer<QWidget>> m_widgets;
    QSet<QWidget*> m_painted;
    qsizetype m_next = 0;
};

struct Sample
{
    double ms = 0;
    double stallMs = 0;
    double stallCpuMs = 0; // the main thread's processor time in its longest busy stretch
    double peakMiB = 0;
    bool complete = false;
    int cached = 0; // ours: photos in the disk cache once its writes are done (after the measured time)
};

// Runs the event loop until `check` says done (asked on every tick of the stall probe) or the cap.
Sample measure(const std::function<void()>& begin, const std::function<bool()>& check)
{
    Sample sample;
    QEventLoop loop;
    BenchProbes::StallProbe stalls([&] {
        if (check()) {
            sample.complete = true;
            loop.quit();
        }
    });
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
    const long startKb = BenchProbes::startPeak();
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    cap.start(kCapMs);
    begin();
    loop.exec();
    sample.ms = double(timer.nsecsElapsed()) / 1e6;
    sample.stallMs = stalls.stop();
    sample.stallCpuMs = stalls.longestCpuMs();
    sample.peakMiB = BenchProbes::peakAboveMiB(startKb);
    return sample;
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A finger's tap at `point` of `widget`: pressed and let go, as the window delivers it.
void tap(QWidget* widget, const QPoint& point)
{
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Ours: the resident's request list on the app's navigation stack, its rows in; a tap on the row of the
// request opens its detail, whose photos come through the image loader.
Sample runOurs(bool withPhotos, const QImage& placeholder)
{
    // Every round fetches and decodes anew.
    ImageLoader::shared().clearMemoryCache();
    ImageLoader::shared().clearDiskCache();
    settle();
    MainWindow window;
    auto* nav = new NavigationController(new Screen);
    window.setRootViewController(nav);
    window.show();
    auto* list = new MyRepairReportViewController;
    list->setServiceType(1);
    list->setTitle(QStringLiteral("我的报修"));
    nav->push(list, false);
    TableView* table = list->tableView();
    QElapsedTimer listCap;
    listCap.start();
    while (table->numberOfRowsInSection(0) < 2 && listCap.elapsed() < kCapMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    settle();
    if (table->numberOfRowsInSection(0) < 2) {
        std::fprintf(stderr, "the list did not show its rows\n");
        return {};
    }
    const int row = withPhotos ? 0 : 1;
    const QPoint rowCentre =
        table->rectForRowAtIndexPath({0, row}).translated(0, -table->contentOffsetY()).center();

    QPointer<MyRepairReportDetailViewController> screen;
    // The detail reply's text first (it has arrived and painted), then every photo square.
    ShownWatcher watcher(1 + (withPhotos ? kPhotos : 0), [&placeholder](QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text() == kDetailContent;
        auto* button = static_cast<QPushButton*>(widget);
        const QImage shown = button->icon().pixmap(button->size()).toImage();
        return !shown.isNull() && shown != placeholder;
    });
    bool opened = false;
    Sample sample = measure(
        [&] {
            tap(table->viewport(), rowCentre);
            screen = qobject_cast<MyRepairReportDetailViewController*>(nav->topViewController());
            opened = screen != nullptr;
        },
        [&] {
            // A tap that opened nothing ends the run at once, as incomplete.
            if (!opened)
                return true;
            RequestHeadView* head = screen ? screen->contentView() : nullptr;
            if (!head || !head->contentLabel())
                return false;
            QList<QWidget*> widgets{head->contentLabel()};
            const QList<QPushButton*> buttons = head->imageArray();
            widgets.append(QList<QWidget*>(buttons.begin(), buttons.end()));
            watcher.track(widgets);
            return watcher.done();
        });
    if (!opened) {
        sample.complete = false;
        std::fprintf(stderr, "the tap on the list row did not open the detail\n");
    } else if (!sample.complete) {
        std::fprintf(stderr, "the detail did not show all its photos\n");
    }
    Sample result = sample;
    ImageLoader::shared().waitForDiskCache();
    result.cached = int(QDir(ImageLoader::shared().diskCacheDirectory()).entryList(QDir::Files).size());
    return result;
}

// The bare program: Qt's network access, image reader, thread pool (of Qt's default size) and labels,
// nothing of ours.
class Bare
{
public:
    Bare(const QList<QUrl>& urls, const QSize& thumbnail) : m_urls(urls), m_thumbnail(thumbnail) {}
    int threads() const { return m_pool.maxThreadCount(); }

    Sample run()
    {
        settle();
        QScrollArea window;
        window.resize(320, 568);
        auto* content = new QWidget;
        QList<QLabel*> labels;
        const int gap = (320 - 4 * m_thumbnail.width()) / 5;
        for (int i = 0; i < m_urls.size(); ++i) {
            auto* label = new QLabel(content);
            label->setGeometry(gap + (i % 4) * (m_thumbnail.width() + gap),
                               gap + (i / 4) * (m_thumbnail.height() + gap), m_thumbnail.width(),
                               m_thumbnail.height());
            labels << label;
        }
        content->resize(320, gap + int((m_urls.size() + 3) / 4) * (m_thumbnail.height() + gap));
        window.setWidget(content);
        window.show();
        settle();

        ShownWatcher watcher(int(labels.size()), [](QWidget* widget) {
            return !static_cast<QLabel*>(widget)->pixmap().isNull();
        });
        watcher.track(QList<QWidget*>(labels.begin(), labels.end()));
        const Sample sample = measure(
            [&] {
                for (int i = 0; i < m_urls.size(); ++i) {
                    QNetworkReply* reply = m_network.get(QNetworkRequest(m_urls.at(i)));
                    QObject::connect(reply, &QNetworkReply::finished, content, [this, reply, i, labels] {
                        reply->deleteLater();
                        decode(reply->readAll(), labels.at(i));
                    });
                }
            },
            [&] { return watcher.done(); });
        m_pool.waitForDone();
        if (!sample.complete)
            std::fprintf(stderr, "the bare program did not show all its photos\n");
        return sample;
    }

private:
    void decode(const QByteArray& bytes, QLabel* label)
    {
        const QSize size = m_thumbnail;
        m_pool.start([bytes, size, target = QPointer<QLabel>(label)] {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setScaledSize(size);
            const QImage image = reader.read();
            QMetaObject::invokeMethod(
                target.data(),
                [target, image] {
                    if (target)
                        target->setPixmap(QPixmap::fromImage(image));
                },
                Qt::QueuedConnection);
        });
    }

    QList<QUrl> m_urls;
    QSize m_thumbnail;
    QThreadPool m_pool;
    QNetworkAccessManager m_network;
};

void printSpread(const char* name, const std::vector<double>& values)
{
    std::printf("%s: median %.3f, min %.3f, max %.3f (quartiles %.3f to %.3f)\n", name, median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), quantile(values, 0.25),
                quantile(values, 0.75));
}

// The photo server's process: writes the photo, serves it under 200 addresses with the detail's replies,
// reports its port through `reportFd` and runs until the parent closes `stopFd`.
int serve(int argc, char** argv, const QString& file, int reportFd, int stopFd)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    quint16 port = 0;
    QFile photoFile(file);
    if (!BenchProbes::cameraScene(kPhotoSize, 3, true).save(file, "JPG", 90) ||
        !photoFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "could not write the photo\n");
        return write(reportFd, &port, sizeof port) == sizeof port ? 1 : 2;
    }
    const QByteArray photo = photoFile.readAll();
    FixtureServer server;
    server.setRecording(false);
    for (int i = 0; i < kPhotos; ++i)
        server.serveStatic(photoPath(i), photo, "image/jpeg");
    server.setJsonReply(QStringLiteral("services/GetServiceReply.ashx"), repliesReply());
    server.setJsonReply(QLatin1String(kListPath), listReply());
    // The detail of request 31 names the photos, that of request 32 none.
    const FixtureReply withPhotos = FixtureReply::json(detailReply(true));
    const FixtureReply withoutPhotos = FixtureReply::json(detailReply(false));
    server.setResponder(
        [withPhotos, withoutPhotos](const FixtureRequest& request) -> std::optional<FixtureReply> {
            if (request.path != QLatin1String(kDetailPath))
                return std::nullopt;
            const QJsonValue id = request.json.value(QLatin1String("ServiceID"));
            return (id.isString() ? id.toString().toInt() : id.toInt()) == kPhotosRequest ? withPhotos
                                                                                          : withoutPhotos;
        });
    port = server.port();
    if (write(reportFd, &port, sizeof port) != sizeof port)
        return 1;
    char byte = 0;
    while (read(stopFd, &byte, 1) > 0) {
    }
    return 0;
}

int measureAll(int argc, char** argv, quint16 port, qint64 photoBytes, pid_t serverPid)
{
    QApplication app(argc, argv);
    // The network layer logs every request at debug and info level for development; that is not the
    // screen's cost.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false\nkestrune.*.info=false"));
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QList<QUrl> urls;
    for (int i = 0; i < kPhotos; ++i)
        urls << QUrl(base + photoPath(i));
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), base);
    ModelsManager::sharedInstance()->setUserType(10);

    // What a square shows while its photo loads, to tell it from the photo.
    QPushButton probe;
    probe.resize(PhotoRow::imageWidth, PhotoRow::imageWidth);
    ImageLoader::shared().setImage(&probe, QUrl(), QStringLiteral("defaultImg"));
    const QImage placeholder = probe.icon().pixmap(probe.size()).toImage();

    // The thumbnail in device pixels, as the squares ask for it.
    const QSize thumbnail =
        (QSizeF(PhotoRow::imageWidth, PhotoRow::imageWidth) * probe.devicePixelRatioF()).toSize();
    Bare bare(urls, thumbnail);

    // Warm-up: network module, image plugin, fonts, thread pools.
    bare.run();
    runOurs(true, placeholder);
    runOurs(false, placeholder);

    BenchProbes::printMachine("start");
    std::vector<double> baseMs, oursMs, ratios, stalls, cpuStalls, baseStalls, extraMiB, basePeaks, cached;
    bool complete = true;
    static const char* const kNames[] = {"bare", "ours", "ours without photos"};
    for (int round = 0; round < kRounds; ++round) {
        Sample samples[3];
        QByteArray order;
        for (int step = 0; step < 3; ++step) {
            const int which = (round + step) % 3;
            samples[which] = which == 0 ? bare.run() : runOurs(which == 1, placeholder);
            order += QByteArray(step ? ", " : "") + kNames[which];
        }
        const Sample& base = samples[0];
        const Sample& ours = samples[1];
        const Sample& plain = samples[2];
        complete = complete && base.complete && ours.complete && plain.complete;
        baseMs.push_back(base.ms);
        oursMs.push_back(ours.ms);
        ratios.push_back(ours.ms / base.ms);
        stalls.push_back(ours.stallMs);
        cpuStalls.push_back(ours.stallCpuMs);
        baseStalls.push_back(base.stallMs);
        extraMiB.push_back(ours.peakMiB - plain.peakMiB);
        basePeaks.push_back(base.peakMiB);
        cached.push_back(ours.cached);
        std::printf("round %d (%s): bare %.0f ms, ours %.0f ms (ratio %.3f), longest main-thread stall %.1f "
                    "ms (its longest busy stretch %.1f ms; bare %.1f ms), "
                    "peak above the detail without photos %.1f MiB (bare: %.1f MiB above its start), "
                    "%d of %d photos in the disk cache\n",
                    round + 1, order.constData(), base.ms, ours.ms, ours.ms / base.ms, ours.stallMs,
                    ours.stallCpuMs, base.stallMs, ours.peakMiB - plain.peakMiB, base.peakMiB, ours.cached,
                    kPhotos);
        std::fflush(stdout);
    }
    BenchStats::printSamples("bare", baseMs);
    BenchStats::printSamples("ours", oursMs);
    BenchStats::printSamples("stall", stalls);
    BenchProbes::printMachine("end");
    std::printf("photo: %d x %d JPEG, %.2f MiB, %d addresses; thumbnails %d x %d px; decoding threads: "
                "ours %d (nice %d, the main thread's %d), bare %d (Qt's default pool, %d cores, nice %d); "
                "server: a process of its own (pid %d)\n",
                kPhotoSize.width(), kPhotoSize.height(), double(photoBytes) / 1048576.0, kPhotos,
                thumbnail.width(), thumbnail.height(), ImageLoader::shared().decodeThreadCount(),
                WorkerPool::kNice, WorkerPool::currentThreadNice(), bare.threads(),
                QThread::idealThreadCount(), WorkerPool::currentThreadNice(), int(serverPid));
    std::printf("bare median %.0f ms, ours median %.0f ms\n", median(baseMs), median(oursMs));
    printSpread("pairwise ratio (goal <= 1.1)", ratios);
    printSpread("longest main-thread stall ms (goal <= 50)", stalls);
    // The same without the machine's other work: the processor time the main thread spent in its longest
    // stretch between two turns of its event loop.
    printSpread("main thread's longest busy stretch, processor ms", cpuStalls);
    // What the machine's load alone does to the probe: the bare program has no long task on its main thread.
    printSpread("bare program's longest main-thread stall ms", baseStalls);
    printSpread("peak memory above the detail without photos MiB (goal <= 100)", extraMiB);
    printSpread("bare program's peak above its start MiB", basePeaks);
    // The app also keeps the downloaded photos on disk (the bare program keeps nothing), on a thread of its
    // own and never ahead of a thumbnail; photos that arrive faster than the disk takes them are not kept.
    printSpread("photos in the app's disk cache after the detail", cached);
    if (!complete)
        std::printf("some runs did not show every photo: the figures are not valid\n");
    std::printf("ratio %.3f\n", median(ratios));
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString file = folder.filePath(QStringLiteral("photo.jpg"));
    // The server is started before this process has any thread, so the fork is safe.
    int report[2];
    int stop[2];
    if (pipe(report) != 0 || pipe(stop) != 0)
        return 1;
    const pid_t server = fork();
    if (server < 0)
        return 1;
    if (server == 0) {
        close(report[0]);
        close(stop[1]);
        folder.setAutoRemove(false);
        std::_Exit(serve(argc, argv, file, report[1], stop[0]));
    }
    close(report[1]);
    close(stop[0]);
    quint16 port = 0;
    if (read(report[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "the photo server did not start\n");
        return 1;
    }
    const int status = measureAll(argc, argv, port, QFileInfo(file).size(), server);
    close(stop[1]);
    waitpid(server, nullptr, 0);
    return status;
}
