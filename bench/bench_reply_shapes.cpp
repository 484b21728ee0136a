// A reply's shape on the user's path: replies of 30 MiB that hold what no real reply does, each opened by a
// tap as a user opens the screen that asks for it:
//   - deep nesting: the notice list's reply with its data as lists in lists, 15 Mi levels deep;
//   - tiny values: the notice list's reply with its data as a list of 7.8 million one-letter texts;
//   - long rows: the notice list and the request list with 470 rows of 64 Ki characters each;
//   - an option of "#": a questionnaire whose first question's options are "满意" and 30 MiB of "#".
// The first two are refused with the app's message; the others are drawn. The server is a fixture server in
// a process of its own (this program with --serve) streaming the reply; the app's side (--app) and a bare
// program (--bare) each run as a process of their own on Qt's xcb platform under a virtual X server the
// benchmark starts, and are tapped through the X server (XTest), as bench_long_text does. The bare program is
// a phone-sized window with a button and a label: the tap fetches the same reply, parses it with
// QJsonDocument on a worker thread and shows in the label what the app shows first (a row's text, the
// question, or the app's message when QJsonDocument cannot read it).
//
// For each case and round, both sides in either order. Printed for each case: the time from the tap to the
// frame that shows the screen or the message (goal: within 1 s; the reply's last byte comes before), the
// main thread's longest stall from the tap until then (goal: at most 50 ms), the peak memory above the
// screen tapped on (goal: at most +100 MiB), and once the app's side has left the screen again (the back
// button, as a tap on it does) what it still holds above that screen a second later (goal: at most
// +10 MiB); for a list, its longest step over 40 wheel steps down (goal: at most 50 ms). Then the bare
// program's time and peak, and the load and processors at the start and end. Last line: the largest, over
// the cases, of the median ratio of the app's time to shown to the bare program's.
//
// Options: --rounds N (3). KESTRUNE_BENCH_CASE: only the case of that name.
#include "Common/TextBound.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "app/accounts/AccountScreens.h"
#include "app/home/HomeScreens.h"
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/resident/QuestionsViewController.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "bench/TappedSides.h"
#include "bench/VirtualScreen.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/ProgressHudView.h"
#include "platform/TableView.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/support/FixtureServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {
using BenchStats::median;
using BenchStats::quantile;
using TappedSides::readyWhen;
using TappedSides::TextPaintWatcher;
constexpr int kCapMs = 60000;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kReplyBytes = 30 * kMiB;
constexpr int kLongRows = 470;
constexpr int kScrollSteps = 40;
// How long after leaving the screen what it still holds is read: the app's own idle trim and deferred
// deletes have long run by then.
constexpr int kSettleMs = 1000;
constexpr double kShowGoalMs = 1000;
constexpr double kStallGoalMs = 50;
constexpr double kPeakGoalMiB = 100;
constexpr double kKeptGoalMiB = 10;
constexpr double kStepGoalMs = 50;
const char kAccount[] = "13800000001";
const QString kRefused = QStringLiteral("数据返回有误");
// What a long row's text starts with (and is found by near a label's start).
const QString kLongStart = QStringLiteral("long text long text");
// As much of a text as the bare program's label is given (a label that can show it all).
constexpr qsizetype kBareShownChars = 64 * 1024;
const QString kQuestion = QStringLiteral("您对本行服务是否满意");
const QString kKeychainService = QStringLiteral("Kestrune-bench-reply-shapes");

QByteArray envelope(const QByteArray& data)
{
    return "{\"isSuccess\":1,\"Result\":\"成功\",\"Data\":" + data + "}";
}

// A row's text: its number, then words of ASCII up to the bound, so that no two rows share their text.
QByteArray rowText(int row)
{
    QByteArray text = QByteArray::number(row) + ' ';
    text.reserve(TextBound::kMostChars);
    while (text.size() < TextBound::kMostChars)
        text += "long text ";
    text.truncate(TextBound::kMostChars);
    return text;
}

QByteArray longRows(const std::function<QByteArray(const QByteArray& text)>& row)
{
    QByteArray rows = "[";
    for (int i = 0; i < kLongRows; ++i) {
        if (i > 0)
            rows += ',';
        rows += row(rowText(i));
    }
    return envelope(rows + ']');
}

// How the screen shows itself once the reply is in.
enum class Shows { LongRow, Question, Refusal };

struct Case
{
    const char* name;
    // The service path of the reply, and the reply.
    QString path;
    std::function<QByteArray()> reply;
    // The screen the tap opens.
    std::function<Screen*()> make;
    Shows shows;
    // What the bare program shows of the parsed reply.
    std::function<QString(const QJsonObject& reply)> pick;
};

QString firstRow(const QJsonObject& reply, const QString& key)
{
    return reply.value(QStringLiteral("Data")).toArray().at(0).toObject().value(key).toString();
}

const QList<Case>& cases()
{
    static const QString notices = NetActionTable::pathByAct(19);
    static const QString requests = QStringLiteral("services/GetSelfServiceList.ashx");
    static const QString questions = QStringLiteral("services/GetQuestionList.ashx");
    const auto noticeList = [] {
        return static_cast<Screen*>(new NoticesListViewController);
    };
    static const QList<Case> list{
        {"deep nesting", notices,
         [] {
             const qint64 levels = kReplyBytes / 2;
             return envelope(QByteArray(levels, '[') + QByteArray(levels, ']'));
         },
         noticeList, Shows::Refusal,
         [](const QJsonObject& r) {
             return r.value(QStringLiteral("Data")).toArray().isEmpty() ? kRefused : "";
         }},
        {"tiny values", notices,
         [] {
             QByteArray data = "[";
             data.reserve(kReplyBytes);
             while (data.size() < kReplyBytes)
                 data += "\"a\",";
             data.chop(1);
             return envelope(data + ']');
         },
         noticeList, Shows::Refusal,
         [](const QJsonObject& r) {
             return QString::number(r.value(QStringLiteral("Data")).toArray().size()) + QStringLiteral(" 条");
         }},
        {"long rows: notices", notices,
         [] {
             return longRows([](const QByteArray& text) {
                 return "{\"Title\":\"" + text +
                        "\",\"CreateTime\":\"2026-12-01 09:00\",\"Contents\":\"mobile/notice/1.html\"}";
             });
         },
         noticeList, Shows::LongRow,
         [](const QJsonObject& r) {
             return firstRow(r, QStringLiteral("Title"));
         }},
        {"long rows: requests", requests,
         [] {
             return longRows([](const QByteArray& text) {
                 return "{\"ServiceID\":31,\"ServiceContent\":\"" + text +
                        "\",\"UserSubmitTime\":\"2026-12-01 09:30\",\"ServiceState\":2,\"ServiceType\":1,"
                        "\"ServicePic\":\"\",\"UserName\":\"王建国\",\"UserTel\":\"13800000001\"}";
             });
         },
         [] { return static_cast<Screen*>(new MyRepairReportViewController); }, Shows::LongRow,
         [](const QJsonObject& r) {
             return firstRow(r, QStringLiteral("ServiceContent"));
         }},
        {"an option of #", questions,
         [] {
             const QByteArray first = "{\"QueTitle\":\"" + kQuestion.toUtf8() +
                                      "\",\"QueType\":1,\"QueItem\":\"满意#" + QByteArray(kReplyBytes, '#') +
                                      "\"}";
             return envelope(
                 '[' + first +
                 ",{\"QueTitle\":\"您多久来一次本行\",\"QueType\":1,\"QueItem\":\"每周#每月#每年\"}]");
         },
         [] {
             auto* screen = new QuestionsViewController;
             screen->setQuestionType(2);
             screen->setTitle(QStringLiteral("银行取票"));
             return static_cast<Screen*>(screen);
         },
         Shows::Question,
         [](const QJsonObject& r) {
             return QStringLiteral("1.") + firstRow(r, QStringLiteral("QueTitle"));
         }},
    };
    return list;
}

// What the frame shows once the case's screen is drawn.
QString shownText(const Case& c)
{
    switch (c.shows) {
    case Shows::LongRow:
        return kLongStart;
    case Shows::Question:
        return QStringLiteral("1.") + kQuestion;
    case Shows::Refusal:
        break;
    }
    return kRefused;
}

// --serve <case>: the fixture server of one case, the reply streamed in pieces as a server builds it; what
// else a screen asks for gets an empty success. Prints its port, and serves until its input closes.
int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Case& c = cases().at(QByteArray(argv[2]).toInt());
    FixtureServer server;
    server.setRecording(false);
    server.setDefaultReply(
        FixtureReply::json(QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", QJsonArray()}}));
    const QByteArray reply = c.reply();
    server.setReply(c.path, FixtureReply::bytes(reply, "application/octet-stream").streamed(reply.size()));
    return TappedSides::serveUntilInputCloses(app, int(server.port()));
}

// --bare <case> <base>: a plain Qt program; the tap fetches the reply, parses it with QJsonDocument on a
// worker thread and shows what the app shows first in a label.
int bare(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Case& c = cases().at(QByteArray(argv[2]).toInt());
    const QString base = QString::fromLatin1(argv[3]);
    QWidget window;
    window.resize(375, 667);
    QPushButton open(QStringLiteral("打开"), &window);
    open.setGeometry(15, 20, 345, 44);
    QLabel label(&window);
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setGeometry(15, 90, 345, 21);
    QNetworkAccessManager manager;
    const auto fetch = [&](std::function<void(QByteArray)> done) {
        QNetworkRequest request(QUrl(base + c.path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* sent = manager.post(request, QByteArray("{}"));
        QObject::connect(sent, &QNetworkReply::finished, sent, [sent, done = std::move(done)] {
            sent->deleteLater();
            done(sent->readAll());
        });
    };
    bool warm = false;
    // The network module and the connection warm up on one fetch first.
    fetch([&](const QByteArray&) { warm = true; });
    QObject::connect(&open, &QPushButton::clicked, &window, [&] {
        fetch([&](QByteArray bytes) {
            QThreadPool::globalInstance()->start([&, bytes = std::move(bytes)]() mutable {
                QJsonParseError error{};
                QJsonDocument document = QJsonDocument::fromJson(std::exchange(bytes, QByteArray()), &error);
                QString text = document.isObject() ? c.pick(document.object()) : kRefused;
                document = QJsonDocument();
                QMetaObject::invokeMethod(
                    &label, [&label, text = std::move(text)] { label.setText(text.left(kBareShownChars)); });
            });
        });
    });
    TextPaintWatcher watcher([&] { return &label; }, c.shows == Shows::Refusal ? QString() : shownText(c));
    BenchProbes::TapReport report(
        &open, [&] { return !label.text().isEmpty() && (c.shows == Shows::Refusal || watcher.painted()); },
        [] { QCoreApplication::exit(0); });
    window.show();
    readyWhen(
        &window, [&] { return warm; }, [&] { report.ready(&open, open.rect().center()); });
    return app.exec();
}

// The process's resident memory, in KiB.
long residentKb()
{
    return BenchProbes::statusKb("VmRSS:");
}

// --app <case> <base>: the app's screen on its navigation stack, pushed by the tap; once shown, a list is
// scrolled down step by step, then the screen is left by its back button and what stays is read.
int runApp(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false\nkestrune.*.info=false"));
    const Case& c = cases().at(QByteArray(argv[2]).toInt());
    const QString base = QString::fromLatin1(argv[3]);
    for (const char* setting : {"ServerBaseURL", "MallBaseURL", "SmsGatewayURL"})
        BuildSettings::setOverride(QString::fromLatin1(setting), base);
    HomeScreens::registerAppHomes();
    AccountScreens::registerScreens();
    ServiceRequestScreens::registerScreens();
    OfficeScreens::registerScreens();
    UserInfo user;
    user.isLogin = true;
    user.userId = QString::fromLatin1(kAccount);
    user.session = QStringLiteral("S-res");
    user.userType = 10;
    user.currentHouseId = 1200;
    user.currentCourtId = 7;
    ModelsManager::sharedInstance()->setUserInfo(user);
    ModelsManager::sharedInstance()->setUserType(10);

    MainWindow window;
    auto* root = new Screen;
    auto* open = new QPushButton(QStringLiteral("打开"), root);
    open->setGeometry(15, 20, 345, 44);
    QPointer<Screen> opened;
    QObject::connect(open, &QPushButton::clicked, root, [root, &c, &opened] {
        opened = c.make();
        root->navigationController()->push(opened, true);
    });
    auto* nav = new NavigationController(root);
    window.setRootViewController(nav);
    window.show();

    TextPaintWatcher watcher(
        [&]() -> QWidget* {
            return c.shows == Shows::Refusal ? static_cast<QWidget*>(&window) : opened.data();
        },
        shownText(c));
    long readyKb = 0;
    // Once shown: a list scrolls, then the screen is left as its back button leaves it.
    const auto afterShown = [&] {
        if (c.shows == Shows::LongRow) {
            TableView* table = opened ? opened->findChild<TableView*>() : nullptr;
            std::vector<double> steps;
            QWindow* handle = window.windowHandle();
            for (int step = 0; table && step < kScrollSteps; ++step) {
                const QPointF local = table->viewport()->mapTo(&window, table->viewport()->rect().center());
                QElapsedTimer timer;
                timer.start();
                QWindowSystemInterface::handleWheelEvent(handle, local, handle->mapToGlobal(local), QPoint(),
                                                         QPoint(0, -120));
                QWindowSystemInterface::flushWindowSystemEvents();
                // The frame that shows the step.
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                steps.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            std::printf("scroll steps=%zu longest-ms=%.1f median-ms=%.1f offset=%d\n", steps.size(),
                        steps.empty() ? 0.0 : *std::max_element(steps.begin(), steps.end()),
                        steps.empty() ? 0.0 : median(steps), table ? table->contentOffsetY() : -1);
            std::fflush(stdout);
        }
        ProgressHud::dismiss();
        if (auto* back = qobject_cast<QAbstractButton*>(nav->navigationBar()->leftView());
            back && nav->viewControllers().size() > 1)
            back->click();
        QTimer::singleShot(kSettleMs, &app, [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            std::printf("left kept-mib=%.1f screen-gone=%d\n", double(residentKb() - readyKb) / 1024.0,
                        opened.isNull() ? 1 : 0);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    std::unique_ptr<BenchProbes::TapReport> report;
    readyWhen(
        &window, [&] { return NetDataManager::sharedInstance()->runningCount() == 0; },
        [&] {
            report = std::make_unique<BenchProbes::TapReport>(
                open, [&] { return watcher.painted(); }, [&] { QTimer::singleShot(0, &app, afterShown); });
            report->ready(open, open->rect().center());
            // The peak's start: what the screen tapped on holds.
            readyKb = residentKb();
        });
    return QApplication::exec();
}

struct Runs
{
    std::vector<double> ms, stallMs, peakMiB, keptMiB, stepMs;
    bool complete = true;
};

double figure(const QByteArray& output, const char* line, const char* key)
{
    const QRegularExpression pattern(
        QStringLiteral("%1 .*%2=(-?[\\d.]+)").arg(QLatin1String(line), QLatin1String(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toDouble() : std::numeric_limits<double>::quiet_NaN();
}

int measureAll(int rounds)
{
    VirtualScreen screen;
    if (!screen.start()) {
        std::fprintf(stderr, "could not start the virtual X server (Xvfb)\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(screen.name()));
    const QString self = QCoreApplication::applicationFilePath();

    BenchProbes::printMachine("start");
    std::printf(
        "goals for replies of %lld MiB: drawn or refused within %.0f ms of the tap, the main thread's "
        "longest stall at most %.0f ms, at most %+.0f MiB at the peak and %+.0f MiB kept after leaving, "
        "a list's scroll steps at most %.0f ms each\n",
        kReplyBytes / kMiB, kShowGoalMs, kStallGoalMs, kPeakGoalMiB, kKeptGoalMiB, kStepGoalMs);
    std::fflush(stdout);
    double worstRatio = 0;
    bool allMet = true;
    const QByteArray only = qgetenv("KESTRUNE_BENCH_CASE");
    for (int index = 0; index < cases().size(); ++index) {
        const Case& c = cases().at(index);
        if (!only.isEmpty() && only != c.name)
            continue;
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(self, {QStringLiteral("--serve"), QString::number(index)});
        if (!server.waitForReadyRead(kCapMs)) {
            std::fprintf(stderr, "the server of %s did not start\n", c.name);
            return 1;
        }
        const QString base = QStringLiteral("http://127.0.0.1:%1/")
                                 .arg(QString::fromLatin1(server.readLine().trimmed().mid(5)));
        const auto runOurs = [&] {
            // Every run starts with its own empty store, settings and caches.
            QTemporaryDir home;
            QProcessEnvironment own = TappedSides::withOwnHome(env, home);
            own.insert(QStringLiteral("KESTRUNE_KEYCHAIN_SERVICE"), kKeychainService);
            return screen.runTapped(self, {QStringLiteral("--app"), QString::number(index), base}, own,
                                    kCapMs);
        };
        const auto runBare = [&] {
            return screen.runTapped(self, {QStringLiteral("--bare"), QString::number(index), base}, env,
                                    kCapMs);
        };
        // Warm-up: the programs' libraries and fonts loaded once.
        runBare();
        runOurs();
        Runs ours, theirs;
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            VirtualScreen::Run app, plain;
            if (round % 2 == 0) {
                app = runOurs();
                plain = runBare();
            } else {
                plain = runBare();
                app = runOurs();
            }
            ours.complete = ours.complete && app.complete;
            theirs.complete = theirs.complete && plain.complete;
            ours.ms.push_back(app.complete ? app.ms : kCapMs);
            ours.stallMs.push_back(app.stallMs);
            ours.peakMiB.push_back(app.peakMiB);
            const double kept = figure(app.output, "left", "kept-mib");
            ours.keptMiB.push_back(kept);
            const double step = figure(app.output, "scroll", "longest-ms");
            if (c.shows == Shows::LongRow)
                ours.stepMs.push_back(step);
            theirs.ms.push_back(plain.complete ? plain.ms : kCapMs);
            theirs.stallMs.push_back(plain.stallMs);
            theirs.peakMiB.push_back(plain.peakMiB);
            ratios.push_back(app.complete && plain.complete ? app.ms / plain.ms
                                                            : std::numeric_limits<double>::infinity());
            std::printf(
                "%s, round %d (%s first): app %s after %.0f ms, longest stall %.1f ms, peak %+.1f MiB, "
                "kept after leaving %+.1f MiB%s; bare %.0f ms, stall %.1f ms, peak %+.1f MiB; ratio %.3f\n",
                c.name, round + 1, round % 2 == 0 ? "app" : "bare",
                !app.complete               ? "NEVER SHOWN"
                : c.shows == Shows::Refusal ? "refused with the message"
                                            : "drawn",
                app.ms, app.stallMs, app.peakMiB, kept,
                c.shows == Shows::LongRow
                    ? QString::asprintf(", longest scroll step %.1f ms", step).toUtf8().constData()
                    : "",
                plain.ms, plain.stallMs, plain.peakMiB, ratios.back());
            std::fflush(stdout);
            if (!app.complete)
                break;
        }
        server.closeWriteChannel();
        if (!server.waitForFinished(10000))
            server.kill();

        std::printf("%s:\n", c.name);
        BenchStats::printSpread(c.shows == Shows::Refusal ? "refused after, ms (goal <= 1000)"
                                                          : "drawn after, ms (goal <= 1000)",
                                ours.ms, "  ");
        BenchStats::printSpread("main thread's longest stall, ms (goal <= 50)", ours.stallMs, "  ");
        BenchStats::printSpread("peak above the screen tapped on, MiB (goal <= 100)", ours.peakMiB, "  ");
        BenchStats::printSpread("kept a second after leaving, MiB (goal <= 10)", ours.keptMiB, "  ");
        BenchStats::printSpread("longest of 40 scroll steps, ms (goal <= 50)", ours.stepMs, "  ");
        BenchStats::printSpread("bare program: shown after, ms", theirs.ms, "  ");
        BenchStats::printSpread("bare program: main thread's longest stall, ms", theirs.stallMs, "  ");
        BenchStats::printSpread("bare program: peak above its window, MiB", theirs.peakMiB, "  ");
        BenchStats::printSpread("time to shown against the bare program", ratios, "  ");
        const bool met = ours.complete && median(ours.ms) <= kShowGoalMs &&
                         median(ours.stallMs) <= kStallGoalMs && median(ours.peakMiB) <= kPeakGoalMiB &&
                         median(ours.keptMiB) <= kKeptGoalMiB &&
                         (ours.stepMs.empty() || median(ours.stepMs) <= kStepGoalMs);
        std::printf("  goal %s%s\n", met ? "met" : "MISSED",
                    ours.complete ? "" : " (some runs never showed)");
        std::fflush(stdout);
        allMet = allMet && met;
        worstRatio = std::max(worstRatio, median(ratios));
    }
    BenchProbes::printMachine("end");
    std::printf(
        "sides on xcb under Xvfb %s, each a process of its own, tapped through XTest; server: a fixture "
        "server in a process of its own streaming the replies\n",
        screen.name().constData());
    std::printf("every case met its goals: %s\n", allMet ? "yes" : "no");
    std::printf("ratio %.3f\n", worstRatio);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--bare") == 0)
        return bare(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--app") == 0)
        return runApp(argc, argv);
    // The benchmark itself draws nothing on a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    int rounds = 3;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
    }
    return measureAll(rounds);
}
