// One very long outside text in a reply, at every place of the app that shows one, as a user meets it: the
// app's own screen (in this process) opened over real HTTP, against a bare Qt program in a process of its own
// that fetches the same reply, parses it and shows the text in a QLabel. The server is a fixture server in a
// process of its own too (this program started with --serve), so neither side holds the other's bytes.
//
// For each place: the time from opening the screen (pushing it, or tapping its row) until the text is shown
// and drawn, with a text of 30 MiB and with a short one in its place, alternated in the same run; the peak
// memory above what the process held before, against the same place with the short text. Goals for the
// 30 MiB text: shown within 1 s, at most 100 MiB more at the peak. The bare program gives its label the
// start of the text a label of its size can show: handed the whole text, a QLabel lays out every character
// of it, which is not what any program showing a text of megabytes can be measured by.
//
// The last line is the largest, over the places, of the median pairwise ratio of the app's time to show the
// 30 MiB text to the bare program's.
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/devices/DeviceListViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/support/FixtureServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {
using BenchStats::median;
constexpr int kRows = 20;
constexpr int kCapMs = 120000;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kLongBytes = 30 * kMiB;
constexpr double kShowGoalMs = 1000;
constexpr double kPeakGoalMiB = 100;
const QByteArray kMark = "@@LONG@@";
const QString kShortText = QStringLiteral("短文本");
// The replies with the short text are served under this prefix, those with the long one under kLongPrefix.
const QString kShortPrefix = QStringLiteral("short/");
const QString kLongPrefix = QStringLiteral("long/");
// As much of a text as the bare program's label can show, at most (the app's labels show less).
constexpr qsizetype kBareShownChars = 64 * 1024;

QJsonObject ok(const QJsonValue& data)
{
    return QJsonObject{{"isSuccess", 1}, {"Result", "成功"}, {"Data", data}};
}

// `reply` with `text` (as a JSON string) in place of the mark.
QByteArray withText(const QJsonObject& reply, const QByteArray& text)
{
    QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    const QByteArray mark = '"' + kMark + '"';
    const qsizetype at = bytes.indexOf(mark);
    if (at < 0)
        return bytes;
    QByteArray value;
    value.reserve(text.size() + 2);
    value += '"';
    value += text;
    value += '"';
    return bytes.replace(at, mark.size(), value);
}

// Words of ASCII: the costliest text per byte once it is a QString.
QByteArray longText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += "long text ";
    text.truncate(bytes);
    return text;
}

QJsonObject requestRow(const QString& content)
{
    return QJsonObject{{"ServiceID", 31},
                       {"ServiceContent", content},
                       {"UserSubmitTime", "2026-12-01 09:30"},
                       {"ServiceState", 6},
                       {"ServiceType", 1},
                       {"ServicePic", ""},
                       {"IsTimely", -1},
                       {"Satisfied", 0}};
}

QJsonObject threadReply(const QString& text)
{
    return QJsonObject{{"ReplyContent", text},
                       {"ReplyUserPic", ""},
                       {"ReplyUserName", "物业客服"},
                       {"RelayTime", "2026-12-02 10:00"}};
}

// A place of the app that shows an outside text.
struct Place
{
    const char* name;
    bool staff;
    // The replies the place is opened with, the mark where the text goes: path and reply.
    std::function<QList<std::pair<QString, QJsonObject>>()> replies;
    // The screen pushed to open it.
    std::function<Screen*()> make;
    // Where the bare program finds the text: the path it fetches, and the text in that reply.
    QString barePath;
    std::function<QJsonValue(const QJsonObject& reply)> pick;
    // The bare label: wrapped over a detail's height, or a row's one line.
    bool wraps = false;
    // The page address opened from the notice list by a tap on its row, instead of shown in a label.
    bool tapsRow = false;
};

// A list of kRows rows, the first with the mark.
QList<std::pair<QString, QJsonObject>> listReply(const QString& path,
                                                 const std::function<QJsonObject(bool)>& row)
{
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i)
        rows << row(i == 0);
    return {{path, ok(rows)}};
}

QJsonValue firstRow(const QJsonObject& reply, const QString& key)
{
    return reply.value("Data").toArray().at(0).toObject().value(key);
}

const QList<Place>& places()
{
    static const QString mark = QString::fromLatin1(kMark);
    static const QString requests = QStringLiteral("services/GetSelfServiceList.ashx");
    static const QString approvals = QStringLiteral("services/GetUserApproval.ashx");
    static const QString devices = QStringLiteral("services/GetEquipment.ashx");
    static const QString notices = NetActionTable::pathByAct(19);
    static const QString owners = NetActionTable::pathByAct(59);
    static const QString detail = QStringLiteral("services/GetServiceRepairDetail.ashx");
    static const QString thread = QStringLiteral("services/GetServiceReply.ashx");
    const auto detailScreen = [] {
        auto* screen = new MyRepairReportDetailViewController;
        screen->setReportInfo(requestRow(QStringLiteral("厨房水管漏水")));
        return static_cast<Screen*>(screen);
    };
    static const QList<Place> list{
        {"request row", false,
         [] {
             return listReply(requests, [](bool first) {
                 return requestRow(first ? mark : QStringLiteral("厨房水管漏水"));
             });
         },
         [] { return new MyRepairReportViewController; }, requests,
         [](const QJsonObject& r) {
             return firstRow(r, "ServiceContent");
         }},
        {"approval row", true,
         [] {
             return listReply(approvals, [](bool first) {
                 return QJsonObject{{"AuditID", 1},
                                    {"FLOWName", "费用报销"},
                                    {"AuditName", first ? mark : QStringLiteral("差旅费")},
                                    {"AuditState", 1},
                                    {"CreateTime", "2026-12-10 09:12"}};
             });
         },
         [] { return new ApproveListViewController; }, approvals,
         [](const QJsonObject& r) { return firstRow(r, "AuditName"); }, true},
        {"equipment row", true,
         [] {
             return listReply(devices, [](bool first) {
                 return QJsonObject{{"EquipmentID", "3"},
                                    {"EquipmentName", first ? mark : QStringLiteral("1号电梯")},
                                    {"EquipmentTypeName", "电梯"},
                                    {"VillageName", "翠湖花园"},
                                    {"EquipmentState", "1"},
                                    {"MaintainState", "1"},
                                    {"NextMaintainTime", "2026-12-20 09:00:00"}};
             });
         },
         [] { return new DeviceListViewController; }, devices,
         [](const QJsonObject& r) {
             return firstRow(r, "EquipmentName");
         }},
        {"notice row", false,
         [] {
             return listReply(notices, [](bool first) {
                 return QJsonObject{{"Title", first ? mark : QStringLiteral("停水通知")},
                                    {"CreateTime", "2026-12-01 09:00"},
                                    {"Contents", "mobile/notice/1.html"}};
             });
         },
         [] { return new NoticesListViewController; }, notices,
         [](const QJsonObject& r) {
             return firstRow(r, "Title");
         }},
        {"co-owner name", false,
         [] {
             return listReply(owners, [](bool first) {
                 return QJsonObject{{"OwnerID", "31"},
                                    {"OwnerName", first ? mark : QStringLiteral("李娜")},
                                    {"OwnerCellPhone", "13800000011"}};
             });
         },
         [] { return new HouseOwnerListViewController; }, owners,
         [](const QJsonObject& r) {
             return firstRow(r, "OwnerName");
         }},
        {"request description", false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {detail, ok(QJsonArray{requestRow(mark)})},
                 {thread, ok(QJsonArray{threadReply(QStringLiteral("已派师傅"))})}};
         },
         detailScreen, detail, [](const QJsonObject& r) { return firstRow(r, "ServiceContent"); }, true},
        {"thread message", false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {detail, ok(QJsonArray{requestRow(QStringLiteral("厨房水管漏水"))})},
                 {thread, ok(QJsonArray{threadReply(QStringLiteral("已派师傅")), threadReply(mark)})}};
         },
         detailScreen, thread,
         [](const QJsonObject& r) {
             return r.value("Data").toArray().at(1).toObject().value("ReplyContent");
         },
         true},
        {"notice page address", false,
         [] {
             return listReply(notices, [](bool first) {
                 return QJsonObject{{"Title", "停水通知"},
                                    {"CreateTime", "2026-12-01 09:00"},
                                    {"Contents", first ? mark : QStringLiteral("mobile/notice/2.html")}};
             });
         },
         [] { return new NoticesListViewController; }, notices,
         [](const QJsonObject& r) { return firstRow(r, "Contents"); }, false, true},
    };
    return list;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// --serve <place>: the fixture server of one place, the short replies under kShortPrefix and the long ones
// under kLongPrefix; prints its port, and serves until its input closes.
int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Place& place = places().at(QByteArray(argv[2]).toInt());
    FixtureServer server;
    const QByteArray text = longText(kLongBytes);
    for (const auto& [path, reply] : place.replies()) {
        const QByteArray shortReply = withText(reply, kShortText.toUtf8());
        const QByteArray longReply = withText(reply, text);
        server.setReply(kShortPrefix + path, FixtureReply::bytes(shortReply, "application/octet-stream"));
        // Sent as it stands, in pieces, as a server streams a reply it builds.
        server.setReply(
            kLongPrefix + path,
            FixtureReply::bytes(longReply, "application/octet-stream").streamed(longReply.size()));
    }
    std::printf("port %d\n", int(server.port()));
    std::fflush(stdout);
    QSocketNotifier closed(0, QSocketNotifier::Read);
    QObject::connect(&closed, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(0, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

// --bare <place> <base>: a plain Qt program, the window of a phone with one label, that fetches the place's
// reply, parses it and shows the text in the label. Prints its time from the request until the label is
// drawn, and its peak above what it held before the request.
int bare(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Place& place = places().at(QByteArray(argv[2]).toInt());
    const QString base = QString::fromLatin1(argv[3]);
    QWidget window;
    window.resize(375, 667);
    QLabel label(&window);
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(place.wraps);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setGeometry(15, 90, 345, place.wraps ? 500 : 21);
    window.show();
    settle();
    QNetworkAccessManager manager;
    const auto fetch = [&](const QString& path, const std::function<void(QNetworkReply*)>& done) {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* sent = manager.post(request, QByteArray("{}"));
        bool finished = false;
        QObject::connect(sent, &QNetworkReply::finished, sent, [&] {
            done(sent);
            finished = true;
            sent->deleteLater();
        });
        QElapsedTimer cap;
        cap.start();
        while (!finished && cap.elapsed() < kCapMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return finished;
    };
    // The network module and its connection warm up on the short reply first.
    fetch(kShortPrefix + place.barePath, [](QNetworkReply* r) { r->readAll(); });
    settle();
    const long startKb = BenchProbes::startPeak();
    QElapsedTimer timer;
    timer.start();
    qsizetype length = -1;
    fetch(kLongPrefix + place.barePath, [&](QNetworkReply* r) {
        const QJsonObject reply = QJsonDocument::fromJson(r->readAll()).object();
        const QString text = place.pick(reply).toString();
        length = text.size();
        label.setText(text.left(kBareShownChars));
        label.repaint();
    });
    const double ms = timer.nsecsElapsed() / 1e6;
    const double peak = BenchProbes::peakAboveMiB(startKb);
    if (length < kLongBytes)
        std::fprintf(stderr, "the bare program did not get the text (%lld characters)\n", (long long)length);
    std::printf("bare %.3f %.3f\n", ms, peak);
    return length < kLongBytes ? 1 : 0;
}

struct Figures
{
    double showMs = 0;
    double peakMiB = 0;
};

// Whether the place shows its text: the long one in a label on screen (a page address: the message that it
// cannot be shown), or the short one.
bool shown(const MainWindow& window, const Place& place, NavigationController* nav, bool isLong)
{
    if (NetDataManager::sharedInstance()->runningCount() > 0)
        return false;
    if (place.tapsRow) {
        if (auto* list = qobject_cast<NoticesListViewController*>(nav->topViewController())) {
            if (list->tableView()->numberOfRowsInSection(0) != kRows)
                return false;
            if (!isLong)
                return true;
            list->tableView()->selectRowAtIndexPath({0, 0});
        }
        auto* page = qobject_cast<NoticeDetail2ViewController*>(nav->topViewController());
        return page && page->tipLabel() && page->tipLabel()->isVisible();
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) &&
            (isLong ? label->text().size() >= kLongBytes : label->text().contains(kShortText)))
            return true;
    }
    return false;
}

Figures openPlace(MainWindow& window, NavigationController* nav, const Place& place, const QString& base,
                  bool isLong)
{
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), base + (isLong ? kLongPrefix : kShortPrefix));
    settle();
    const long startKb = BenchProbes::startPeak();
    QElapsedTimer timer;
    timer.start();
    QPointer<Screen> screen = place.make();
    nav->push(screen, false);
    QElapsedTimer cap;
    cap.start();
    bool done = false;
    while (!(done = shown(window, place, nav, isLong)) && cap.elapsed() < kCapMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    window.repaint();
    Figures figures;
    figures.showMs = timer.nsecsElapsed() / 1e6;
    figures.peakMiB = BenchProbes::peakAboveMiB(startKb);
    if (!done)
        std::fprintf(stderr, "%s never showed its text\n", place.name);
    nav->popToRoot(false);
    settle();
    if (screen)
        std::fprintf(stderr, "%s was not deleted\n", place.name);
    return figures;
}

std::optional<double> runBare(int index, const QString& base)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--bare"), QString::number(index), base});
    if (!process.waitForFinished(kCapMs) || process.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3 || words.at(0) != "bare")
        return std::nullopt;
    return words.at(1).toDouble();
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
    if (argc >= 3 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--bare") == 0)
        return bare(argc, argv);

    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false\nkestrune.*.info=false"));
    const int repetitions = qEnvironmentVariableIsSet("KESTRUNE_BENCH_REPETITIONS")
                                ? qEnvironmentVariableIntValue("KESTRUNE_BENCH_REPETITIONS")
                                : 5;
    MainWindow window;
    auto* nav = new NavigationController(new Screen);
    window.setRootViewController(nav);
    window.show();
    settle();

    std::printf("shown within %.0f ms, at most %+.0f MiB at the peak against the short text: the goals for "
                "%lld MiB of text\n",
                kShowGoalMs, kPeakGoalMiB, kLongBytes / kMiB);
    double worstRatio = 0;
    bool allMet = true;
    // KESTRUNE_BENCH_PLACE: only the place of that name.
    const QByteArray only = qgetenv("KESTRUNE_BENCH_PLACE");
    for (int index = 0; index < places().size(); ++index) {
        const Place& place = places().at(index);
        if (!only.isEmpty() && only != place.name)
            continue;
        ModelsManager* models = ModelsManager::sharedInstance();
        if (place.staff) {
            WorkerInfo worker;
            worker.workerId = QStringLiteral("13900000001");
            worker.session = QStringLiteral("S-staff");
            worker.userType = 2;
            worker.courtId = 7;
            models->setWorkerInfo(worker);
            models->setUserType(2);
        } else {
            UserInfo user;
            user.userId = QStringLiteral("13800000001");
            user.session = QStringLiteral("S-res");
            user.userType = 10;
            user.currentHouseId = 1200;
            user.currentCourtId = 7;
            models->setUserInfo(user);
            models->setUserType(10);
        }

        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--serve"), QString::number(index)});
        if (!server.waitForReadyRead(kCapMs)) {
            std::fprintf(stderr, "the server of %s did not start\n", place.name);
            return 1;
        }
        const QByteArray line = server.readLine().trimmed();
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromLatin1(line.mid(5)));

        // The network module, fonts and the screen's first build come first.
        for (int i = 0; i < 2; ++i)
            openPlace(window, nav, place, base, false);
        std::vector<Figures> without;
        std::vector<Figures> with;
        std::vector<double> bareMs;
        std::vector<double> ratios;
        for (int i = 0; i < repetitions; ++i) {
            without.push_back(openPlace(window, nav, place, base, false));
            with.push_back(openPlace(window, nav, place, base, true));
            const std::optional<double> ms = runBare(index, base);
            if (!ms) {
                std::fprintf(stderr, "the bare program failed on %s\n", place.name);
                return 1;
            }
            bareMs.push_back(*ms);
            ratios.push_back(with.back().showMs / *ms);
        }
        server.closeWriteChannel();
        if (!server.waitForFinished(10000))
            server.kill();

        std::vector<double> show;
        for (const Figures& f : with)
            show.push_back(f.showMs);
        BenchStats::printSamples(place.name, show);
        BenchStats::printSamples((QByteArray(place.name) + " (bare)").constData(), bareMs);
        const double showMs = medianOf(with, &Figures::showMs);
        const double peak = medianOf(with, &Figures::peakMiB) - medianOf(without, &Figures::peakMiB);
        const double ratio = median(ratios);
        const bool met = showMs <= kShowGoalMs && peak <= kPeakGoalMiB;
        allMet = allMet && met;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("%s: shown after %.1f ms (short text %.1f ms, bare program %.1f ms), peak %+.1f MiB "
                    "against the short text; pairwise ratio %.3f (quartiles %.3f to %.3f); goal %s\n",
                    place.name, showMs, medianOf(without, &Figures::showMs), median(bareMs), peak, ratio,
                    BenchStats::quantile(ratios, 0.25), BenchStats::quantile(ratios, 0.75),
                    met ? "met" : "MISSED");
    }
    std::printf("every place shown within %.0f ms and within %+.0f MiB: %s\n", kShowGoalMs, kPeakGoalMiB,
                allMet ? "yes" : "no");
    std::printf("ratio %.3f\n", worstRatio);
    return 0;
}
