// One very long outside text in a reply, at every place of the app that shows one, on the user's path. The
// server is a fixture server in a process of its own (this program started with --serve) that streams each
// place's replies, with a text of 30 MiB (under "long/") or a short one (under "short/") in the place's
// field. The app's side (this program with --app) and the bare program (--bare) each run as a process of
// their own on Qt's xcb platform, under a virtual X server the benchmark starts (Xvfb), and the benchmark
// taps their window through the X server (XTest), as bench_detail_photos does:
//   - a place whose screen a tile or a menu opens: the tap lands on a button that pushes the screen;
//   - a place shown by the detail of a list's row (a complaint, a notice's page): the list is open, showing
//     the row, and the tap lands on the row;
//   - a place of the sign-in reply (the user's name, the house name on the home): the app starts with nothing
//     stored, shows its login screen filled in, and the tap lands on its button; the home follows.
// Each side is timed from the tap to the frame that shows the text: the first paint, inside the screen that
// shows it, of a label or button that carries the text (the user's name, which the home does not show: the
// home's house line; a page address too long to open: the message saying so; a page address the app opens:
// the end of its load). The bare program is a phone-sized Qt window with one button and one label: the tap
// fetches the same reply with a QNetworkAccessManager, parses it with QJsonDocument and shows the text in the
// label, cut to what a label of its size can show (handed the whole text a QLabel lays out every character of
// it, which is not what any program showing a text of megabytes can be measured by); for a place shown from a
// list's row it has fetched and parsed the reply before the tap, as the app's list has.
//
// For each place and round: the app's side with the long text, with the short one, and the bare program, in
// an order that goes through every order of the three over the rounds. Printed for each place: the time to
// shown (goal: within 1 s of the tap, so within 1 s of the reply's last byte), the main thread's processor
// time from the tap until shown against the bare program's (goal: at most 1.2 times), the peak memory above
// the same place with the short text (goal: at most 100 MiB more), the main thread's longest stall; the load
// and processors at the start and end. Last line: the largest, over the places, of the median pairwise ratio
// of the app's main-thread processor time to the bare program's.
//
// Options: --rounds N (3). KESTRUNE_BENCH_PLACE: only the place of that name.
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "app/accounts/AccountScreens.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeScreens.h"
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "app/resident/QuestionsViewController.h"
#include "app/start/ViewController.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "bench/TappedSides.h"
#include "bench/VirtualScreen.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/devices/DeviceListViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/ProgressHudView.h"
#include "platform/TableView.h"
#include "platform/WebModule.h"
#include "platform/WebView.h"
#include "service/complaints/MyComplainsViewController.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/support/FixtureServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {
using BenchStats::median;
using BenchStats::quantile;
using TappedSides::readyWhen;
using TappedSides::TextPaintWatcher;
constexpr int kRows = 20;
// A run that has not shown its text by then is given up.
constexpr int kCapMs = 60000;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kLongBytes = 30 * kMiB;
constexpr double kShowGoalMs = 1000;
constexpr double kPeakGoalMiB = 100;
constexpr double kCpuGoalRatio = 1.2;
const QByteArray kMark = "@@LONG@@";
const QString kShortText = QStringLiteral("短文本");
// What the long text starts with (and, for a screen's check, is found by near a label's start).
const QString kLongStart = QStringLiteral("long text long text");
// The house name of the sign-in reply where the user's name is the place.
const QString kHouseName = QStringLiteral("翠湖花园");
// The replies with the short text are served under this prefix, those with the long one under kLongPrefix.
const QString kShortPrefix = QStringLiteral("short/");
const QString kLongPrefix = QStringLiteral("long/");
// As much of a text as the bare program's label can show, at most (the app's labels show less).
constexpr qsizetype kBareShownChars = 64 * 1024;
const char kAccount[] = "13800000001";
// What the app says of a reply it cannot use.
const QString kRefused = QStringLiteral("数据返回有误");
const QString kKeychainService = QStringLiteral("Kestrune-bench-long-text");

QJsonObject ok(const QJsonValue& data)
{
    return QJsonObject{{"isSuccess", 1}, {"Result", "成功"}, {"Data", data}};
}

// `reply` with `text` in place of the mark: the mark is a JSON string of its own, or part of one (an option
// among a question's options).
QByteArray withText(const QJsonObject& reply, const QByteArray& text)
{
    QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    const qsizetype at = bytes.indexOf(kMark);
    if (at < 0)
        return bytes;
    return bytes.replace(at, kMark.size(), text);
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

QJsonObject requestRow(const QString& content, int type = 1)
{
    return QJsonObject{
        {"ServiceID", 31},      {"ServiceContent", content}, {"UserSubmitTime", "2026-12-01 09:30"},
        {"ServiceState", 6},    {"ServiceType", type},       {"ServicePic", ""},
        {"UserName", "王建国"}, {"UserTel", kAccount},       {"IsTimely", -1},
        {"Satisfied", 0}};
}

QJsonObject threadReply(const QString& text)
{
    return QJsonObject{{"ReplyContent", text},
                       {"ReplyUserPic", ""},
                       {"ReplyUserName", "物业客服"},
                       {"RelayTime", "2026-12-02 10:00"}};
}

QJsonObject question(const QString& title, const QString& items)
{
    return QJsonObject{{"QueTitle", title}, {"QueType", 1}, {"QueItem", items}};
}

// The sign-in reply of a resident with one house.
QJsonObject signInReply(const QString& userName, const QString& houseName)
{
    const QJsonObject house{{"OrganizationName", "示例物业"},
                            {"LYID", "11"},
                            {"HXName", "3号楼"},
                            {"HouseID", "1200"},
                            {"HouseNO", "1200"},
                            {"OwnerCellPhone", kAccount},
                            {"DYID", "31"},
                            {"UnitName", "2单元"},
                            {"OrganizationID", "1"},
                            {"VillageID", "7"},
                            {"VillageName", houseName},
                            {"OwnerRole", "1"}};
    const QJsonObject data{{"RowID", "101"},       {"UserID", kAccount}, {"UserPwd", "123456"},
                           {"UserName", userName}, {"UserType", "10"},   {"OwnerList", QJsonArray{house}}};
    return QJsonObject{{"isSuccess", 1}, {"Result", "登录成功"}, {"Session", "S-bench"}, {"Data", data}};
}

// How the user opens a place.
enum class Open {
    // A tap on a button that pushes the place's screen (what a tile or a menu row does).
    Push,
    // The place's list is open; a tap on its first row opens the detail that shows the text.
    Row,
    // The login screen, filled in; a tap on its button signs in and the home follows.
    SignIn,
};

// A place of the app that shows an outside text.
struct Place
{
    const char* name;
    Open open;
    bool staff;
    // The replies the place is opened with, the mark where the text goes: path and reply.
    std::function<QList<std::pair<QString, QJsonObject>>()> replies;
    // The screen pushed (Push), or the list open before the tap (Row).
    std::function<Screen*()> make;
    // Where the bare program finds the text: the path it fetches, and the text in that reply.
    QString barePath;
    std::function<QJsonValue(const QJsonObject& reply)> pick;
    // The bare label: wrapped over a detail's height, or a row's one line.
    bool wraps = false;
    // The class of the screen that shows the text (empty: the screen the tap opens).
    const char* shownIn = "";
    // What the screen shows near a label's start once the text is there, with the long text and with the
    // short one (empty: the text itself).
    QString shownLong{};
    QString shownShort{};
    // A notice's page address the app opens: shown once its load has ended. No bare program to compare
    // with; the short run opens the same page by its plain address. The engine is started before the tap in
    // both (its first start is the same for any address and is bench_web_open's), so the stall is the
    // address's own.
    bool opensPage = false;
    // A reply whose text goes back to the server may be refused whole: then the app's message for a reply
    // it cannot use is what the tap shows.
    bool mayBeRefused = false;
    // Whether the short text shows on the same screen, to compare the long text's memory with. A page address
    // too long to open is refused with a message, while a short one opens a page: the long text's peak is
    // then taken above the list it was tapped on.
    bool comparesShort = true;
};

// The notice page the longest address opens.
const QString kPage = QStringLiteral("mobile/notice/1.html");

// A path of kPage that makes, after `base`, an address of the longest length the app opens. The fragment
// stays with the engine: the server is asked for the page alone.
QByteArray pagePath(const QString& base)
{
    const QByteArray path = kPage.toLatin1() + '#';
    return path + QByteArray(WebView::kMaxAddressLength - base.size() - path.size(), 'a');
}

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
    static const QString complaints = NetActionTable::pathByAct(65);
    static const QString detail = QStringLiteral("services/GetServiceRepairDetail.ashx");
    static const QString thread = QStringLiteral("services/GetServiceReply.ashx");
    static const QString questions = QStringLiteral("services/GetQuestionList.ashx");
    static const QString signIn = QStringLiteral("services/GetUser.ashx");
    const auto detailScreen = [] {
        auto* screen = new MyRepairReportDetailViewController;
        screen->setReportInfo(requestRow(QStringLiteral("厨房水管漏水")));
        return static_cast<Screen*>(screen);
    };
    const auto questionnaire = [] {
        auto* screen = new QuestionsViewController;
        screen->setQuestionType(2);
        screen->setTitle(QStringLiteral("银行取票"));
        return static_cast<Screen*>(screen);
    };
    const auto noticeList = [](const QString& first) {
        return listReply(notices, [first](bool isFirst) {
            return QJsonObject{{"Title", "停水通知"},
                               {"CreateTime", "2026-12-01 09:00"},
                               {"Contents", isFirst ? first : QStringLiteral("mobile/notice/2.html")}};
        });
    };
    static const QList<Place> list{
        {"request row", Open::Push, false,
         [] {
             return listReply(requests, [](bool first) {
                 return requestRow(first ? mark : QStringLiteral("厨房水管漏水"));
             });
         },
         [] { return new MyRepairReportViewController; }, requests,
         [](const QJsonObject& r) {
             return firstRow(r, "ServiceContent");
         }},
        {"approval row", Open::Push, true,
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
        {"equipment row", Open::Push, true,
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
        {"notice row", Open::Push, false,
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
        {"co-owner name", Open::Push, false,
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
        {"request description", Open::Push, false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {detail, ok(QJsonArray{requestRow(mark)})},
                 {thread, ok(QJsonArray{threadReply(QStringLiteral("已派师傅"))})}};
         },
         detailScreen, detail, [](const QJsonObject& r) { return firstRow(r, "ServiceContent"); }, true},
        {"thread message", Open::Push, false,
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
        {"questionnaire option", Open::Push, false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {questions,
                  ok(QJsonArray{
                      question(QStringLiteral("您对本行服务是否满意"),
                               QStringLiteral("满意#") + mark + QStringLiteral("#不满意")),
                      question(QStringLiteral("您多久来一次本行"), QStringLiteral("每周#每月#每年"))})}};
         },
         questionnaire, questions,
         [](const QJsonObject& r) {
             return firstRow(r, "QueItem").toString().section(QLatin1Char('#'), 1, 1);
         }},
        {"question text", Open::Push, false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {questions, ok(QJsonArray{question(mark, QStringLiteral("满意#一般#不满意")),
                                           question(QStringLiteral("您多久来一次本行"),
                                                    QStringLiteral("每周#每月#每年"))})}};
         },
         questionnaire, questions, [](const QJsonObject& r) { return firstRow(r, "QueTitle"); }, true},
        {"complaint text", Open::Row, false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {complaints,
                  ok(QJsonArray{requestRow(mark, 2), requestRow(QStringLiteral("楼道灯不亮"), 2)})},
                 {thread, ok(QJsonArray{threadReply(QStringLiteral("已转交物业"))})}};
         },
         [] {
             auto* screen = new MyComplainsViewController;
             screen->setServiceType(2);
             screen->setTitle(QStringLiteral("我的投诉"));
             return static_cast<Screen*>(screen);
         },
         complaints, [](const QJsonObject& r) { return firstRow(r, "ServiceContent"); }, true,
         "MyComPlainDetailViewController"},
        {"house name at sign-in",
         Open::SignIn,
         false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{
                 {signIn, signInReply(QStringLiteral("王建国"), mark)}};
         },
         nullptr,
         signIn,
         [](const QJsonObject& r) {
             return r.value("Data")
                 .toObject()
                 .value("OwnerList")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("VillageName");
         },
         false,
         "MainViewController",
         {},
         {},
         false,
         true},
        {"user name at sign-in", Open::SignIn, false,
         [] {
             return QList<std::pair<QString, QJsonObject>>{{signIn, signInReply(mark, kHouseName)}};
         },
         nullptr, signIn, [](const QJsonObject& r) { return r.value("Data").toObject().value("UserName"); },
         false, "MainViewController", kHouseName, kHouseName, false, true},
        {"notice page address",
         Open::Row,
         false,
         [noticeList] { return noticeList(mark); },
         [] { return new NoticesListViewController; },
         notices,
         [](const QJsonObject& r) { return firstRow(r, "Contents"); },
         false,
         "NoticeDetail2ViewController",
         NoticeDetail2ViewController::addressTooLongText(),
         {},
         false,
         false,
         false},
        // The longest address the app opens (pagePath()).
        {"notice page address, longest opened",
         Open::Row,
         false,
         [noticeList] { return noticeList(mark); },
         [] { return new NoticesListViewController; },
         notices,
         nullptr,
         false,
         "NoticeDetail2ViewController",
         {},
         {},
         true},
    };
    return list;
}

// The screen of the place where the text is looked for: the top of the stack, once it is of the class that
// shows it.
Screen* shownScreen(NavigationController* nav, const Place& place)
{
    Screen* top = nav->topViewController();
    if (!top || (*place.shownIn && !top->inherits(place.shownIn)))
        return nullptr;
    return top;
}

// --serve <place>: the fixture server of one place, the short replies under kShortPrefix and the long ones
// under kLongPrefix; prints its port, and serves until its input closes. What else a screen asks for (its
// advertisements, the home's requests) gets an empty success.
int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Place& place = places().at(QByteArray(argv[2]).toInt());
    FixtureServer server;
    server.setRecording(false);
    server.setDefaultReply(FixtureReply::json(ok(QJsonArray())));
    // A page address the app opens fills the longest address with the app's base of the long replies.
    const QByteArray text = place.opensPage ? pagePath(server.baseUrl() + kLongPrefix) : longText(kLongBytes);
    // The short run of a page: the same page by its plain address.
    const QByteArray shortText = place.opensPage ? kPage.toLatin1() : kShortText.toUtf8();
    for (const auto& [path, reply] : place.replies()) {
        const QByteArray shortReply = withText(reply, shortText);
        const QByteArray longReply = withText(reply, text);
        server.setReply(kShortPrefix + path, FixtureReply::bytes(shortReply, "application/octet-stream"));
        // Sent as it stands, in pieces, as a server streams a reply it builds.
        server.setReply(
            kLongPrefix + path,
            FixtureReply::bytes(longReply, "application/octet-stream").streamed(longReply.size()));
    }
    if (place.opensPage) {
        for (const QString& prefix : {kShortPrefix, kLongPrefix})
            server.serveStatic(prefix + kPage, "<html><body><p>12月3日全天停水。</p></body></html>",
                               "text/html; charset=utf-8");
    }
    return TappedSides::serveUntilInputCloses(app, int(server.port()));
}

// --bare <place> <base>: a plain Qt program, a phone-sized window with one button and one label; the tap on
// the button fetches the place's reply, parses it and shows the text in the label (for a place shown from a
// list's row, the reply is fetched and parsed before, and the tap shows it).
int bare(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Place& place = places().at(QByteArray(argv[2]).toInt());
    const QString base = QString::fromLatin1(argv[3]);
    QWidget window;
    window.resize(375, 667);
    QPushButton open(QStringLiteral("打开"), &window);
    open.setGeometry(15, 20, 345, 44);
    QLabel label(&window);
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(place.wraps);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setGeometry(15, 90, 345, place.wraps ? 500 : 21);
    QNetworkAccessManager manager;
    const auto fetch = [&](const QString& path, std::function<void(const QByteArray&)> done) {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* sent = manager.post(request, QByteArray("{}"));
        QObject::connect(sent, &QNetworkReply::finished, sent, [sent, done = std::move(done)] {
            sent->deleteLater();
            done(sent->readAll());
        });
    };
    qsizetype length = -1;
    QString parsed;
    const auto parse = [&](const QByteArray& bytes) {
        parsed = place.pick(QJsonDocument::fromJson(bytes).object()).toString();
        length = parsed.size();
    };
    const auto show = [&] {
        label.setText(parsed.left(kBareShownChars));
        parsed.clear();
    };
    bool warm = false;
    bool prepared = place.open != Open::Row;
    // The network module and its connection warm up on the short reply first.
    fetch(kShortPrefix + place.barePath, [&](const QByteArray&) {
        warm = true;
        if (!prepared) {
            fetch(kLongPrefix + place.barePath, [&](const QByteArray& bytes) {
                parse(bytes);
                prepared = true;
            });
        }
    });
    QObject::connect(&open, &QPushButton::clicked, &window, [&] {
        if (place.open == Open::Row) {
            show();
            return;
        }
        fetch(kLongPrefix + place.barePath, [&](const QByteArray& bytes) {
            parse(bytes);
            show();
        });
    });
    TextPaintWatcher watcher([&] { return &label; }, kLongStart);
    BenchProbes::TapReport report(
        &open, [&] { return watcher.painted(); }, [] { QCoreApplication::exit(0); });
    window.show();
    readyWhen(
        &window, [&] { return warm && prepared; }, [&] { report.ready(&open, open.rect().center()); });
    const int status = app.exec();
    if (length < kLongBytes) {
        std::fprintf(stderr, "the bare program did not get the text (%lld characters)\n", (long long)length);
        return 1;
    }
    return status;
}

// --app <place> <base> <long|short>: the app's screens on its navigation stack, opened by the tap.
int runApp(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false\nkestrune.*.info=false"));
    const Place& place = places().at(QByteArray(argv[2]).toInt());
    const bool isLong = qstrcmp(argv[4], "long") == 0;
    const QString base = QString::fromLatin1(argv[3]) + (isLong ? kLongPrefix : kShortPrefix);
    for (const char* setting : {"ServerBaseURL", "MallBaseURL", "SmsGatewayURL"})
        BuildSettings::setOverride(QString::fromLatin1(setting), base);
    HomeScreens::registerAppHomes();
    AccountScreens::registerScreens();
    ServiceRequestScreens::registerScreens();
    OfficeScreens::registerScreens();

    ModelsManager* models = ModelsManager::sharedInstance();
    if (place.open != Open::SignIn && place.staff) {
        WorkerInfo worker;
        worker.isLogin = true;
        worker.workerId = QStringLiteral("13900000001");
        worker.session = QStringLiteral("S-staff");
        worker.userType = 2;
        worker.courtId = 7;
        models->setWorkerInfo(worker);
        models->setUserType(2);
    } else if (place.open != Open::SignIn) {
        UserInfo user;
        user.isLogin = true;
        user.userId = QString::fromLatin1(kAccount);
        user.session = QStringLiteral("S-res");
        user.userType = 10;
        user.currentHouseId = 1200;
        user.currentCourtId = 7;
        models->setUserInfo(user);
        models->setUserType(10);
    }

    MainWindow window;
    QPushButton* open = nullptr;
    Screen* root = nullptr;
    if (place.open == Open::SignIn) {
        // The app's own start: nothing is stored, so it shows the login screen.
        root = new ViewController;
    } else {
        root = new Screen;
        if (place.open == Open::Push) {
            // As a tile opens its screen.
            open = new QPushButton(QStringLiteral("打开"), root);
            open->setGeometry(15, 20, 345, 44);
            QObject::connect(open, &QPushButton::clicked, root,
                             [root, &place] { root->navigationController()->push(place.make(), true); });
        }
    }
    auto* nav = new NavigationController(root);
    window.setRootViewController(nav);
    // A page: the engine started, and a page of the same site loaded, before the tap (kept open, as a user
    // who has read a notice before has the engine running).
    bool engineReady = !place.opensPage;
    WebView* started = nullptr;
    if (place.opensPage) {
        WebModule::load(&window, [&](bool loaded) {
            started = loaded ? WebModule::createWebView(nullptr) : nullptr;
            if (!started) {
                std::fprintf(stderr, "the web module did not load\n");
                QCoreApplication::exit(1);
                return;
            }
            started->setLoadFinishedHandler([&](bool) { engineReady = true; });
            started->load(QUrl(base + kPage));
        });
    }
    Screen* list = place.open == Open::Row ? place.make() : nullptr;
    if (list)
        nav->push(list, false);
    window.show();

    bool pageLoaded = false;
    bool pageWatched = false;
    const QString text = place.opensPage ? QString()
                         : isLong        ? (place.shownLong.isEmpty() ? kLongStart : place.shownLong)
                                         : (place.shownShort.isEmpty() ? kShortText : place.shownShort);
    TextPaintWatcher watcher([&]() -> QWidget* { return shownScreen(nav, place); }, text);
    TextPaintWatcher refusal([&]() -> QWidget* { return &window; }, kRefused);
    const auto shown = [&] {
        if (place.mayBeRefused && refusal.painted()) {
            std::printf("refused\n");
            return true;
        }
        if (!place.opensPage)
            return watcher.painted();
        auto* page = qobject_cast<NoticeDetail2ViewController*>(nav->topViewController());
        if (page && page->webView() && !pageWatched) {
            pageWatched = true;
            page->webView()->setLoadFinishedHandler([&](bool) { pageLoaded = true; });
        }
        return pageLoaded;
    };
    // Made once the screen to tap is there: the report watches the press that lands on it.
    std::unique_ptr<BenchProbes::TapReport> report;
    const auto tapAt = [&](QWidget* widget, const QRect& rect) {
        report = std::make_unique<BenchProbes::TapReport>(widget, shown, [] { QCoreApplication::exit(0); });
        report->ready(widget, rect.center());
    };
    TableView* table = nullptr;
    readyWhen(
        &window,
        [&] {
            if (place.open == Open::SignIn) {
                auto* login = qobject_cast<LoginViewController*>(nav->topViewController());
                if (!login)
                    return false;
                login->phoneField()->setText(QString::fromLatin1(kAccount));
                login->passField()->setText(QStringLiteral("123456"));
                return true;
            }
            if (!engineReady)
                return false;
            if (!list)
                return true;
            if (!table)
                table = list->findChild<TableView*>();
            return table && (table->numberOfRowsInSection(0) > 0 &&
                             NetDataManager::sharedInstance()->runningCount() == 0 &&
                             ProgressHud::state() == ProgressHud::State::Hidden);
        },
        [&] {
            if (auto* login = qobject_cast<LoginViewController*>(nav->topViewController()))
                tapAt(login->loginBtn(), login->loginBtn()->rect());
            else if (table)
                tapAt(table->viewport(),
                      table->rectForRowAtIndexPath({0, 0}).translated(0, -table->contentOffsetY()));
            else
                tapAt(open, open->rect());
        });
    return QApplication::exec();
}

struct Runs
{
    std::vector<double> ms, cpuMs, stallMs, peakMiB;
    bool complete = true;
    void add(const VirtualScreen::Run& run)
    {
        complete = complete && run.complete;
        // A run that never showed counts as long as it was given.
        ms.push_back(run.complete ? run.ms : kCapMs);
        cpuMs.push_back(run.cpuMs);
        stallMs.push_back(run.stallMs);
        peakMiB.push_back(run.peakMiB);
    }
};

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
        "goals for %lld MiB of text: shown within %.0f ms of the tap, main-thread processor time at most "
        "%.1f times the bare program's, at most %+.0f MiB at the peak against the short text\n",
        kLongBytes / kMiB, kShowGoalMs, kCpuGoalRatio, kPeakGoalMiB);
    std::fflush(stdout);
    double worstRatio = 0;
    bool allMet = true;
    bool allComplete = true;
    const QByteArray only = qgetenv("KESTRUNE_BENCH_PLACE");
    for (int index = 0; index < places().size(); ++index) {
        const Place& place = places().at(index);
        if (!only.isEmpty() && only != place.name)
            continue;
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(self, {QStringLiteral("--serve"), QString::number(index)});
        if (!server.waitForReadyRead(kCapMs)) {
            std::fprintf(stderr, "the server of %s did not start\n", place.name);
            return 1;
        }
        const QString base = QStringLiteral("http://127.0.0.1:%1/")
                                 .arg(QString::fromLatin1(server.readLine().trimmed().mid(5)));
        const auto runOurs = [&](bool isLong) {
            // Every run starts with its own empty store, settings and caches, as a first start does.
            QTemporaryDir home;
            QProcessEnvironment own = TappedSides::withOwnHome(env, home);
            own.insert(QStringLiteral("KESTRUNE_KEYCHAIN_SERVICE"), kKeychainService);
            return screen.runTapped(
                self, {QStringLiteral("--app"), QString::number(index), base, isLong ? "long" : "short"}, own,
                kCapMs);
        };
        const auto runBare = [&] {
            return screen.runTapped(self, {QStringLiteral("--bare"), QString::number(index), base}, env,
                                    kCapMs);
        };
        // The three runs of a round; those a place has not are skipped.
        static const char* const kNames[] = {"bare", "long", "short"};
        const auto has = [&](int which) {
            return which == 1 || (which == 0 && !place.opensPage) || (which == 2 && place.comparesShort);
        };
        const auto runOne = [&](int which) {
            return which == 0 ? runBare() : runOurs(which == 1);
        };
        // Warm-up: the programs' libraries and fonts loaded once (the web engine's too, for a page).
        for (int which = 0; which < 3; ++which) {
            if (has(which))
                runOne(which);
        }
        Runs bareRuns, longRuns, shortRuns;
        std::vector<double> cpuRatios, timeRatios, extraMiB;
        static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1},
                                              {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
        for (int round = 0; round < rounds; ++round) {
            VirtualScreen::Run runs[3];
            QByteArray order;
            for (int step = 0; step < 3; ++step) {
                const int which = kOrders[round % 6][step];
                if (!has(which))
                    continue;
                runs[which] = runOne(which);
                order += QByteArray(order.isEmpty() ? "" : ", ") + kNames[which];
            }
            longRuns.add(runs[1]);
            if (place.opensPage) {
                shortRuns.add(runs[2]);
                std::printf(
                    "%s, round %d (%s): shown after %.0f ms, main thread %.0f ms of processor time, its "
                    "longest stall %.1f ms, peak %.1f MiB above the list%s; the plain address: %.0f ms, "
                    "%.0f ms, stall %.1f ms, peak %.1f MiB\n",
                    place.name, round + 1, order.constData(), runs[1].ms, runs[1].cpuMs, runs[1].stallMs,
                    runs[1].peakMiB, runs[1].complete ? "" : " (NEVER SHOWN)", runs[2].ms, runs[2].cpuMs,
                    runs[2].stallMs, runs[2].peakMiB);
                std::fflush(stdout);
                if (!runs[1].complete)
                    break;
                continue;
            }
            bareRuns.add(runs[0]);
            if (place.comparesShort)
                shortRuns.add(runs[2]);
            if (!runs[0].complete || (place.comparesShort && !runs[2].complete)) {
                std::fprintf(stderr, "%s: the bare program or the short text did not show\n", place.name);
                return 1;
            }
            const double never = std::numeric_limits<double>::infinity();
            cpuRatios.push_back(runs[1].complete ? runs[1].cpuMs / runs[0].cpuMs : never);
            timeRatios.push_back(runs[1].complete ? runs[1].ms / runs[0].ms : never);
            extraMiB.push_back(place.comparesShort ? runs[1].peakMiB - runs[2].peakMiB : runs[1].peakMiB);
            const QByteArray shortRun =
                place.comparesShort ? QString::asprintf("short %.0f ms (%.0f ms, peak %.1f MiB)", runs[2].ms,
                                                        runs[2].cpuMs, runs[2].peakMiB)
                                          .toUtf8()
                                    : QByteArray("no short text to compare with (peak above the list)");
            std::printf(
                "%s, round %d (%s): long %.0f ms (main thread %.0f ms of processor time, longest stall "
                "%.1f ms, peak %.1f MiB)%s; %s; bare %.0f ms (%.0f ms, peak %.1f MiB); processor ratio "
                "%.3f, time ratio %.3f\n",
                place.name, round + 1, order.constData(), runs[1].ms, runs[1].cpuMs, runs[1].stallMs,
                runs[1].peakMiB,
                !runs[1].complete                        ? " NEVER SHOWN"
                : runs[1].output.contains("\nrefused\n") ? " the reply refused with the app's message"
                                                         : "",
                shortRun.constData(), runs[0].ms, runs[0].cpuMs, runs[0].peakMiB, cpuRatios.back(),
                timeRatios.back());
            std::fflush(stdout);
            // A place that never shows its text would take as long again in every round.
            if (!runs[1].complete)
                break;
        }
        server.closeWriteChannel();
        if (!server.waitForFinished(10000))
            server.kill();

        const bool complete = longRuns.complete && shortRuns.complete && bareRuns.complete;
        allComplete = allComplete && complete;
        std::printf("%s:\n", place.name);
        // A page is shown when its own process has drawn it, as with any address; what the address may cost
        // is the main thread's stall.
        BenchStats::printSpread(place.opensPage ? "shown after, ms" : "shown after, ms (goal <= 1000)",
                                longRuns.ms, "  ");
        BenchStats::printSpread("main thread's processor time until shown, ms", longRuns.cpuMs, "  ");
        BenchStats::printSpread(place.opensPage ? "main thread's longest stall, ms (goal <= 1000)"
                                                : "main thread's longest stall, ms",
                                longRuns.stallMs, "  ");
        bool met = complete && (place.opensPage || median(longRuns.ms) <= kShowGoalMs);
        if (!place.opensPage) {
            BenchStats::printSpread("short text: shown after, ms", shortRuns.ms, "  ");
            BenchStats::printSpread("bare program: shown after, ms", bareRuns.ms, "  ");
            BenchStats::printSpread("bare program: main thread's processor time until shown, ms",
                                    bareRuns.cpuMs, "  ");
            BenchStats::printSpread(place.comparesShort ? "peak above the short text, MiB (goal <= 100)"
                                                        : "peak above the list, MiB (goal <= 100)",
                                    extraMiB, "  ");
            BenchStats::printSpread("bare program: peak above its ready window, MiB", bareRuns.peakMiB, "  ");
            BenchStats::printSpread("processor time against the bare program (goal <= 1.2)", cpuRatios, "  ");
            BenchStats::printSpread("time to shown against the bare program", timeRatios, "  ");
            met = met && median(extraMiB) <= kPeakGoalMiB && median(cpuRatios) <= kCpuGoalRatio;
            worstRatio = std::max(worstRatio, median(cpuRatios));
        } else {
            BenchStats::printSpread("peak above the list, MiB", longRuns.peakMiB, "  ");
            BenchStats::printSpread("the plain address: shown after, ms", shortRuns.ms, "  ");
            BenchStats::printSpread("the plain address: main thread's longest stall, ms", shortRuns.stallMs,
                                    "  ");
            BenchStats::printSpread("the plain address: peak above the list, MiB", shortRuns.peakMiB, "  ");
            met = met && median(longRuns.stallMs) <= kShowGoalMs;
        }
        std::printf("  goal %s%s\n", met ? "met" : "MISSED",
                    complete ? "" : " (some runs never showed the text)");
        std::fflush(stdout);
        allMet = allMet && met;
    }
    BenchProbes::printMachine("end");
    std::printf(
        "sides on xcb under Xvfb %s, each a process of its own, tapped through XTest; server: a fixture "
        "server in a process of its own streaming the replies\n",
        screen.name().constData());
    std::printf("every place met its goals: %s\n", allMet ? "yes" : "no");
    if (!allComplete)
        std::printf("some runs never showed their text: their figures are the time they were given up at\n");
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
    if (argc >= 5 && qstrcmp(argv[1], "--app") == 0)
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
