#include "Common/TextBound.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "app/resident/HouseOwnerListViewController.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/devices/DeviceListViewController.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "office/notices/NoticeDetailViewController.h"
#include "office/notices/NoticesListViewController.h"
#include "platform/BuildSettings.h"
#include "platform/ElidingLabel.h"
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/ScreenTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include <malloc.h>

#include <functional>

namespace {
constexpr qint64 kMiB = 1024 * 1024;
constexpr int kRows = 20;
constexpr int kWaitMs = TestWaits::kSlowLimitMs;
// Goals for a text of 30 MiB in a list row: the most the process may hold above the same list without it,
// and what may stay once the screen is gone.
constexpr qint64 kPeakGoal = 100 * kMiB;
constexpr qint64 kAfterGoal = 10 * kMiB;
// The most of a long text a label may lay out: a row's label or a detail's, each holds a few thousand
// characters at most (the text is tens of millions).
constexpr qsizetype kLaidOutMost = 64 * 1024;
// Stands in the reply for the long text, which is written into the reply's bytes as they go out: made a
// QString here it would double the test's own memory.
const QByteArray kMark = "@@LONG@@";
// The text in its place when the place is opened without it.
constexpr char kShortText[] = "短文本";

// Words of ASCII: the costliest text per byte once it is a QString (two bytes a character).
QByteArray longText(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += "long text ";
    text.truncate(bytes);
    return text;
}

// `reply` as the server sends it, with `text` (as a JSON string) where it has the mark.
QByteArray withText(const QJsonObject& reply, const QByteArray& text)
{
    QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    const QByteArray mark = '"' + kMark + '"';
    const qsizetype at = bytes.indexOf(mark);
    Q_ASSERT(at >= 0);
    QByteArray value;
    value.reserve(text.size() + 2);
    value += '"';
    value += text;
    value += '"';
    return bytes.replace(at, mark.size(), value);
}

// The reply `data` as the server sends it, with `text` where it has the mark.
QByteArray replyWith(const QJsonValue& data, const QByteArray& text)
{
    return withText(ServiceFixture::ok(data), text);
}

QByteArray plainReply(const QJsonValue& data)
{
    return QJsonDocument(ServiceFixture::ok(data)).toJson(QJsonDocument::Compact);
}

// Sent in pieces, held by the server only as the reply: none of its copies is counted.
void serveStreamed(FixtureServer& server, const QString& path, const QByteArray& reply)
{
    server.setReply(path, FixtureReply::bytes(reply, "application/octet-stream").streamed(reply.size()));
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A place of the app that shows an outside text: how the server gives it (`serve`, with the text or a short
// one in its place), and how a user opens it (`open` pushes the screen or taps its way there, and returns the
// screen pushed first, which leaving pops), until `shown` holds.
struct Place
{
    std::function<void()> signIn;
    std::function<void(FixtureServer&, const QByteArray& text)> serve;
    std::function<Screen*(ScreenTest&)> open;
    std::function<bool(ScreenTest&, qint64 textLength)> shown;
    // Whether a label shows the text (a page address shows none, a refused reply neither).
    bool labelShowsText = true;
};

// The labels of the window that hold the text `length` long, as far as it reaches a screen: a text from
// outside is cut to the bound where it comes in.
QList<QLabel*> labelsHolding(const MainWindow* window, qsizetype length)
{
    QList<QLabel*> found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().size() >= qMin(length, TextBound::kMostChars))
            found << label;
    }
    return found;
}

// Whether a label on screen shows the text `length` long (0: the short text).
bool showsText(const MainWindow* window, qint64 length)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window) &&
            (length > 0 ? label->text().size() >= qMin(length, TextBound::kMostChars)
                        : label->text().contains(QString::fromUtf8(kShortText))))
            return true;
    }
    return false;
}

// Each label holding `text` lays out only its start, of a bounded length, drawn in whole as a label of the
// platform's; returns how many are shown.
int checkLabelsOf(const MainWindow* window, qsizetype textLength)
{
    int shown = 0;
    for (QLabel* label : labelsHolding(window, textLength)) {
        auto* own = qobject_cast<Label*>(label);
        if (!own) {
            QTest::qFail(qPrintable(QStringLiteral("a %1 lays out the whole text")
                                        .arg(QString::fromLatin1(label->metaObject()->className()))),
                         __FILE__, __LINE__);
            return shown;
        }
        const QString laidOut = own->laidOutText();
        if (!own->cutsText() || laidOut.size() > kLaidOutMost || !own->text().startsWith(laidOut)) {
            QTest::qFail(qPrintable(QStringLiteral("a label lays out %1 characters of %2")
                                        .arg(laidOut.size())
                                        .arg(own->text().size())),
                         __FILE__, __LINE__);
            return shown;
        }
        // A one-line title shows the start of the text and "…".
        if (auto* title = qobject_cast<ElidingLabel*>(own); title && !title->wordWrap()) {
            const QString titleShown = title->shownText();
            if (!titleShown.endsWith(QChar(0x2026)) || !own->text().startsWith(titleShown.chopped(1))) {
                QTest::qFail(qPrintable(QStringLiteral("a title shows \"%1\"").arg(titleShown.left(80))),
                             __FILE__, __LINE__);
                return shown;
            }
        }
        if (own->isVisibleTo(window))
            ++shown;
    }
    return shown;
}

struct Figures
{
    qint64 peak = 0;
    qint64 after = 0;
};

} // namespace

Q_DECLARE_METATYPE(Place)

// An outside text of tens of megabytes costs what can be seen: a list row showing one opens with memory
// near that of the text itself, its labels lay out only what shows, and the memory goes once the screen
// does. A detail lays out what its height shows.
class TestLongText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ServiceFixture::setUpProgram(); }
    void init() { QVERIFY(SignIn::freshStart()); }
    void cleanup() { QVERIFY(SignIn::finish()); }

    void aLongTextCostsWhatShows_data()
    {
        QTest::addColumn<Place>("place");
        const QString mark = QString::fromLatin1(kMark);
        // A list whose first row has the text.
        const auto list = [](std::function<void()> signIn, const QString& path,
                             std::function<QJsonObject(bool first)> row, std::function<Screen*()> make) {
            return Place{std::move(signIn),
                         [path, row](FixtureServer& server, const QByteArray& text) {
                             QJsonArray rows;
                             for (int i = 0; i < kRows; ++i)
                                 rows << row(i == 0);
                             serveStreamed(server, path, replyWith(rows, text));
                         },
                         [make](ScreenTest& t) {
                             Screen* screen = make();
                             t.push(screen);
                             return screen;
                         },
                         {}};
        };
        // A row of one-line titles that end with "…".
        QTest::newRow("request row") << list(
            &ServiceFixture::signInResident, QStringLiteral("services/GetSelfServiceList.ashx"),
            [mark](bool first) {
                return ServiceFixture::requestRow(7, 1, first ? mark : QStringLiteral("厨房水管漏水"));
            },
            [] { return new MyRepairReportViewController; });
        // A row with a wrapped line of two.
        QTest::newRow("approval row") << list(
            &ServiceFixture::signInStaff, QStringLiteral("services/GetUserApproval.ashx"),
            [mark](bool first) {
                return QJsonObject{{"AuditID", 1},
                                   {"FLOWName", "费用报销"},
                                   {"AuditName", first ? mark : QStringLiteral("差旅费")},
                                   {"AuditState", 1},
                                   {"CreateTime", "2026-12-10 09:12"}};
            },
            [] { return new ApproveListViewController; });
        QTest::newRow("equipment row") << list(
            &ServiceFixture::signInStaff, QStringLiteral("services/GetEquipment.ashx"),
            [mark](bool first) {
                return QJsonObject{{"EquipmentID", "3"},
                                   {"EquipmentName", first ? mark : QStringLiteral("1号电梯")},
                                   {"EquipmentTypeName", "电梯"},
                                   {"VillageName", "翠湖花园"},
                                   {"EquipmentState", "1"},
                                   {"MaintainState", "1"},
                                   {"NextMaintainTime", "2026-12-20 09:00:00"}};
            },
            [] { return new DeviceListViewController; });
        QTest::newRow("notice row") << list(
            &ServiceFixture::signInResident, NetActionTable::pathByAct(19),
            [mark](bool first) {
                return QJsonObject{{"Title", first ? mark : QStringLiteral("停水通知")},
                                   {"CreateTime", "2026-12-01 09:00"},
                                   {"Contents", "mobile/notice/1.html"}};
            },
            [] { return new NoticesListViewController; });
        QTest::newRow("co-owner name") << list(
            &ServiceFixture::signInResident, NetActionTable::pathByAct(59),
            [mark](bool first) {
                return QJsonObject{{"OwnerID", "31"},
                                   {"OwnerName", first ? mark : QStringLiteral("李娜")},
                                   {"OwnerCellPhone", "13800000011"}};
            },
            [] { return new HouseOwnerListViewController; });

        // The request's detail, with the text as its description or as a message of its thread.
        const auto detail = [mark](bool inThread) {
            return Place{
                &ServiceFixture::signInResident,
                [mark, inThread](FixtureServer& server, const QByteArray& text) {
                    const QJsonObject row =
                        ServiceFixture::requestRow(31, 6, inThread ? QStringLiteral("厨房水管漏水") : mark);
                    const QJsonArray thread{ServiceFixture::reply(QStringLiteral("已派师傅")),
                                            ServiceFixture::reply(inThread ? mark : QStringLiteral("谢谢"))};
                    const QString detailPath = QStringLiteral("services/GetServiceRepairDetail.ashx");
                    const QString threadPath = QStringLiteral("services/GetServiceReply.ashx");
                    serveStreamed(server, detailPath,
                                  inThread ? plainReply(QJsonArray{row}) : replyWith(QJsonArray{row}, text));
                    serveStreamed(server, threadPath,
                                  inThread ? replyWith(thread, text) : plainReply(thread));
                },
                [](ScreenTest& t) {
                    auto* screen = new MyRepairReportDetailViewController;
                    screen->setReportInfo(ServiceFixture::requestRow(31, 6));
                    t.push(screen);
                    return static_cast<Screen*>(screen);
                },
                {}};
        };
        QTest::newRow("request description") << detail(false);
        QTest::newRow("thread message") << detail(true);

        // The user's name in the sign-in reply, signed in on the login screen: cut to the bound (the name is
        // then never sent back: a request holding it refuses to go), or the sign-in refused with the app's
        // message by a door that refuses a reply for a name.
        QTest::newRow("user name at sign-in") << Place{
            [] {},
            [mark](FixtureServer& server, const QByteArray& text) {
                QJsonObject reply = SignIn::residentReply(1);
                QJsonObject data = reply.value("Data").toObject();
                data.insert("UserName", mark);
                reply.insert("Data", data);
                serveStreamed(server, QStringLiteral("services/GetUser.ashx"), withText(reply, text));
            },
            [](ScreenTest& t) {
                auto* login = new LoginViewController;
                t.push(login);
                login->phoneField()->setText(QStringLiteral("13800000001"));
                login->passField()->setText(QStringLiteral("123456"));
                QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
                return static_cast<Screen*>(login);
            },
            [](ScreenTest&, qint64 length) {
                const UserInfo& user = ModelsManager::sharedInstance()->userInfo();
                if (ProgressHud::state() == ProgressHud::State::BusyBlocking)
                    return false;
                if (length == 0)
                    return user.isLogin && user.name == QString::fromUtf8(kShortText);
                const bool refused = ProgressHud::state() == ProgressHud::State::Error &&
                                     ProgressHud::text() == QStringLiteral("数据返回有误");
                return (refused && user.name.size() <= TextBound::kMostChars) ||
                       (user.isLogin && TextBound::mayBeCut(user.name) &&
                        user.name.size() <= TextBound::kMostChars);
            },
            false};
    }

    // The place without the long text, then with 30 MiB of it: the peak above the start and what stays after
    // the screen is left, against the place without it. (Every canned reply's every text, at a smaller
    // length, is swept by tst_longtextsweep.)
    void aLongTextCostsWhatShows()
    {
        QFETCH(Place, place);
        place.signIn();
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        // The network module, fonts and the screen's first build come first: they are not what is measured.
        open(t, server, place, 0);
        const Figures without = open(t, server, place, 0);
        for (const qint64 size : {30 * kMiB}) {
            const Figures with = open(t, server, place, size);
            if (QTest::currentTestFailed())
                return;
            qInfo("%lld MiB of text: peak %+.1f MiB, after leaving %+.1f MiB against the place without it",
                  size / kMiB, double(with.peak - without.peak) / kMiB,
                  double(with.after - without.after) / kMiB);
#if defined(__SANITIZE_ADDRESS__)
            // AddressSanitizer holds freed blocks and its own records: the plain build checks the memory.
            Q_UNUSED(with);
#else
            QVERIFY2(
                with.peak - without.peak <= kPeakGoal,
                qPrintable(QStringLiteral("%1 MiB more at the peak").arg((with.peak - without.peak) / kMiB)));
            QVERIFY2(
                with.after - without.after <= kAfterGoal,
                qPrintable(
                    QStringLiteral("%1 MiB more after leaving").arg((with.after - without.after) / kMiB)));
#endif
        }
    }

    // A detail sizes a long text's label to at most its greatest height and lays out only what that shows;
    // the label shows the text's start from its top.
    void aDetailLaysOutWhatItsHeightShows_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::newRow("notice") << "notice";
        QTest::newRow("request") << "request";
    }

    void aDetailLaysOutWhatItsHeightShows()
    {
        QFETCH(QString, detail);
        constexpr qint64 kBytes = 4 * kMiB;
        const QByteArray text = longText(kBytes);
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        ServiceFixture::signInResident();
        Screen* screen = nullptr;
        if (detail == QLatin1String("notice")) {
            auto* notice = new NoticeDetailViewController;
            notice->setNoticeInfo(QJsonObject{{"Title", "停水通知"},
                                              {"CreateTime", "2026-12-01 09:00"},
                                              {"Contents", QString::fromLatin1(text)},
                                              {"AuthorName", "物业办"}});
            screen = notice;
        } else {
            const QJsonObject row = ServiceFixture::requestRow(31, 6, QString::fromLatin1(kMark));
            server.setReply(
                QStringLiteral("services/GetServiceRepairDetail.ashx"),
                FixtureReply::bytes(replyWith(QJsonArray{row}, text), "application/octet-stream"));
            server.setJsonReply(QStringLiteral("services/GetServiceReply.ashx"), ServiceFixture::ok());
            auto* request = new MyRepairReportDetailViewController;
            request->setReportInfo(ServiceFixture::requestRow(31, 6));
            screen = request;
        }
        settle();
        malloc_trim(0);
        const qint64 before = statusBytes("VmRSS:");
        QVERIFY(resetPeak());
        t.push(screen);
        QVERIFY(QTest::qWaitFor([&] { return !labelsHolding(t.window(), kBytes).isEmpty(); }, kWaitMs));
        t.window()->repaint();
        const qint64 peak = statusBytes("VmHWM:") - before;
        QVERIFY(checkLabelsOf(t.window(), kBytes) >= 1);
        if (QTest::currentTestFailed())
            return;
        for (QLabel* label : labelsHolding(t.window(), kBytes))
            QVERIFY2(label->height() <= 1000, qPrintable(QString::number(label->height())));
        t.shot(QStringLiteral("longtext_detail_") + detail);
        qInfo("%lld MiB of text: peak %.1f MiB", kBytes / kMiB, double(peak) / kMiB);
#if !defined(__SANITIZE_ADDRESS__)
        // The reply, its tree and the text as a QString take a few times the text; laid out whole, the text
        // took forty to seventy times its size.
        QVERIFY2(peak <= 12 * kBytes, qPrintable(QStringLiteral("%1 MiB at the peak").arg(peak / kMiB)));
#endif
    }

private:
    // Opens the place with the text `longLength` long (0: its short text), waits until it shows and draws it,
    // then leaves it: the peak above what the process held before, and what it holds once the screen is
    // gone.
    Figures open(ScreenTest& t, FixtureServer& server, const Place& place, qint64 longLength)
    {
        place.serve(server, longLength > 0 ? longText(longLength) : QByteArray(kShortText));
        settle();
        // What the allocator holds freed from before is let go first, so that none of it hides what the place
        // takes; what it keeps after the place, it keeps as the app would.
        malloc_trim(0);
        Figures figures;
        const qint64 before = statusBytes("VmRSS:");
        if (before <= 0 || !resetPeak()) {
            QTest::qFail("this process's memory cannot be read", __FILE__, __LINE__);
            return figures;
        }
        QPointer<Screen> screen = place.open(t);
        const auto shown = place.shown ? place.shown : [](ScreenTest& test, qint64 length) {
            return NetDataManager::sharedInstance()->runningCount() == 0 && showsText(test.window(), length);
        };
        if (!QTest::qWaitFor([&] { return shown(t, longLength); }, kWaitMs)) {
            QTest::qFail("the place did not show its text", __FILE__, __LINE__);
            return figures;
        }
        // Everything on screen drawn.
        t.window()->repaint();
        figures.peak = statusBytes("VmHWM:") - before;
        if (longLength > 0) {
            if (place.labelShowsText && checkLabelsOf(t.window(), longLength) < 1)
                QTest::qFail("no label shows the long text", __FILE__, __LINE__);
            t.shot(QStringLiteral("longtext_%1_%2mib")
                       .arg(QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('_')))
                       .arg(longLength / kMiB));
        }
        t.nav()->popTo(screen, false);
        t.nav()->pop(false);
        settle();
        if (!QTest::qWaitFor([&] { return screen.isNull(); }, kWaitMs))
            QTest::qFail("the screen was not deleted", __FILE__, __LINE__);
        figures.after = statusBytes("VmRSS:") - before;
        return figures;
    }
};

QTEST_MAIN(TestLongText)
#include "tst_longtext.moc"
