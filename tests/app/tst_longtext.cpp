#include "Common/net/NetDataManager.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/notices/NoticeDetailViewController.h"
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

// The reply `data` as the server sends it, with `text` (as a JSON string) where it has the mark.
QByteArray replyWith(const QJsonValue& data, const QByteArray& text)
{
    QByteArray reply = QJsonDocument(ServiceFixture::ok(data)).toJson(QJsonDocument::Compact);
    const QByteArray mark = '"' + kMark + '"';
    const qsizetype at = reply.indexOf(mark);
    Q_ASSERT(at >= 0);
    QByteArray value;
    value.reserve(text.size() + 2);
    value += '"';
    value += text;
    value += '"';
    return reply.replace(at, mark.size(), value);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A list screen of the app with one row whose text is the mark.
struct ListCase
{
    std::function<void()> signIn;
    QString path;
    std::function<QJsonObject(int row)> row;
    std::function<Screen*()> make;
};

// The labels of the window whose text is at least `length` long.
QList<QLabel*> labelsHolding(const MainWindow* window, qsizetype length)
{
    QList<QLabel*> found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().size() >= length)
            found << label;
    }
    return found;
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

Q_DECLARE_METATYPE(ListCase)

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

    void aLongTextInAListRowCostsWhatShows_data()
    {
        QTest::addColumn<ListCase>("list");
        // A row of one-line titles that end with "…".
        QTest::newRow("requests") << ListCase{
            &ServiceFixture::signInResident, QStringLiteral("services/GetSelfServiceList.ashx"),
            [](int row) {
                return ServiceFixture::requestRow(
                    row + 1, 1, row == 0 ? QString::fromLatin1(kMark) : QStringLiteral("厨房水管漏水"));
            },
            [] {
                return new MyRepairReportViewController;
            }};
        // A row with a wrapped line of two.
        QTest::newRow("approvals") << ListCase{
            &ServiceFixture::signInStaff, QStringLiteral("services/GetUserApproval.ashx"),
            [](int row) {
                return QJsonObject{
                    {"AuditID", row + 1},
                    {"FLOWName", "费用报销"},
                    {"AuditName", row == 0 ? QString::fromLatin1(kMark) : QStringLiteral("差旅费")},
                    {"AuditState", 1},
                    {"CreateTime", "2026-12-10 09:12"}};
            },
            [] {
                return new ApproveListViewController;
            }};
    }

    // The list without the long text, then with 30 MiB, then 5 MiB of it (after the 30 MiB, whose blocks
    // the allocator would otherwise take as its measure of what to keep): each time the peak above the start
    // and what stays after the screen is left, against the list without it.
    void aLongTextInAListRowCostsWhatShows()
    {
        QFETCH(ListCase, list);
        list.signIn();
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        QJsonArray rows;
        for (int i = 0; i < kRows; ++i)
            rows << list.row(i);

        const QByteArray usual = replyWith(rows, "厨房水管漏水");
        // The network module, fonts and the screen's first build come first: they are not what is measured.
        open(t, server, list, usual, 0);
        const Figures without = open(t, server, list, usual, 0);
        for (const qint64 size : {30 * kMiB, 5 * kMiB}) {
            const Figures with = open(t, server, list, replyWith(rows, longText(size)), size);
            if (QTest::currentTestFailed())
                return;
            qInfo("%lld MiB of text: peak %+.1f MiB, after leaving %+.1f MiB against the list without it",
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
    // Opens the list with `reply`, waits for its rows and draws it, then leaves it: the peak above what the
    // process held before, and what it holds once the screen is gone. `longLength`: the long text's
    // length, whose labels are checked (0: none).
    Figures open(ScreenTest& t, FixtureServer& server, const ListCase& list, const QByteArray& reply,
                 qint64 longLength)
    {
        // Sent in pieces, held by the server only as the reply: none of its copies is counted.
        server.setReply(list.path,
                        FixtureReply::bytes(reply, "application/octet-stream").streamed(reply.size()));
        settle();
        // What the allocator holds freed from before is let go first, so that none of it hides what the list
        // takes; what it keeps after the list, it keeps as the app would.
        malloc_trim(0);
        Figures figures;
        const qint64 before = statusBytes("VmRSS:");
        if (before <= 0 || !resetPeak()) {
            QTest::qFail("this process's memory cannot be read", __FILE__, __LINE__);
            return figures;
        }
        QPointer<Screen> screen = list.make();
        t.push(screen);
        const bool loaded = QTest::qWaitFor(
            [&] {
                auto* table = screen ? screen->findChild<TableView*>() : nullptr;
                return table && table->numberOfRowsInSection(0) == kRows &&
                       NetDataManager::sharedInstance()->runningCount() == 0;
            },
            kWaitMs);
        if (!loaded) {
            QTest::qFail("the list did not show its rows", __FILE__, __LINE__);
            return figures;
        }
        // Every row on screen drawn.
        t.window()->repaint();
        figures.peak = statusBytes("VmHWM:") - before;
        if (longLength > 0) {
            if (checkLabelsOf(t.window(), longLength) != 1)
                QTest::qFail("no row shows the long text", __FILE__, __LINE__);
            t.shot(QStringLiteral("longtext_%1_%2mib")
                       .arg(QString::fromLatin1(QTest::currentDataTag()))
                       .arg(longLength / kMiB));
        }
        t.nav()->pop(false);
        settle();
        if (!QTest::qWaitFor([&] { return screen.isNull(); }, kWaitMs))
            QTest::qFail("the list was not deleted", __FILE__, __LINE__);
        figures.after = statusBytes("VmRSS:") - before;
        return figures;
    }
};

QTEST_MAIN(TestLongText)
#include "tst_longtext.moc"
