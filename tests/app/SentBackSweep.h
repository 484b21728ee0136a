#pragma once

// The sweep of what goes back to the server: no request the app sends carries a text that the reply door may
// have cut. It stands on the road programs, which walk the app's forms and choices against the sample server
// as a user does (sign-ins, questionnaires, the profile, co-owners, dispatch, approvals, complaints, work
// orders, settlement, devices...), each run as a program of its own.
//
// Nothing here names a place. A first run of each road, with the sample server's probe recording
// (sample-server/LongTextProbe.h), tells which texts of which replies come back in which requests. Then, for
// each such request, a text of a reply that it was the first to carry is made far longer than the bound, and
// the road runs again. The sweep fails when the server receives a run of the long text, whatever the request,
// or when the app crashes. Each request's outcome is told: refused (the app's log names it), the reply
// refused before it, sent with a value of its own (the reply's text only looked like it), or not reached (the
// road's own checks stop at the long text before it). A run ends as soon as the outcome is known: at a
// refusal, once the request arrived, or when nothing has happened for a while (the road's checks wait on what
// the long text keeps from happening).

#include "Common/TextBound.h"
#include "tests/support/SampleServerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>
#include <set>

namespace SentBackSweep {

// A program of tests/ walking a road against the sample server, and the test functions of it to run (all
// when none are named; web pages are not swept, so the functions that open them are left out).
struct RoadProgram
{
    QString name; // "app_resident_tst_democommunity" for tests/app/resident/tst_democommunity.cpp
    QStringList functions;
};

inline QList<RoadProgram> roadPrograms()
{
    return {
        {QStringLiteral("app_accounts_tst_demoaccountroad"), {}},
        {QStringLiteral("app_accounts_tst_demoaccounts"), {}},
        {QStringLiteral("app_home_tst_demohomes"), {}},
        {QStringLiteral("app_resident_tst_democommunity"),
         {QStringLiteral("residentAnswersTheQuestionnaires"), QStringLiteral("residentKeepsCoOwners"),
          QStringLiteral("residentEditsTheProfile")}},
        {QStringLiteral("office_approvals_tst_demoapprovals"), {}},
        {QStringLiteral("office_tst_officedemo"), {}},
        {QStringLiteral("service_complaints_tst_complaintsroad"), {}},
        {QStringLiteral("service_finance_tst_repairroad"), {}},
        {QStringLiteral("service_finance_tst_financedemo"), {}},
        {QStringLiteral("service_office_tst_dispatchroad"), {}},
        {QStringLiteral("service_resident_tst_serviceroad"), {}},
        {QStringLiteral("service_worker_tst_grabroad"), {}},
        {QStringLiteral("service_worker_tst_workroad"), {}},
    };
}

// How a run of a road program went.
struct Run
{
    bool stopped = false; // by the sweep, not ended by itself
    bool passed = false;  // ended with every test passing
    bool crashed = false;
    bool idle = false; // stopped after a long while without a sign of progress
    bool lengthened = false;
    // "<path> <place>" of each request the app refused to send, and the actions whose reply it refused.
    QStringList refusedRequests;
    QStringList refusedReplies;
    // What the probe wrote: each line split into its words.
    QList<QStringList> found;
    QString output;

    QList<QStringList> lines(const QString& kind) const
    {
        QList<QStringList> of;
        for (const QStringList& words : found) {
            if (words.value(0) == kind)
                of << words;
        }
        return of;
    }
    bool refusedAny() const { return !refusedRequests.isEmpty() || !refusedReplies.isEmpty(); }
};

class Runner
{
public:
    // A run that shows nothing (no output, nothing at the server) for this long has stopped where the road's
    // own checks wait on what the long text keeps from happening (they wait far longer than this).
    static constexpr int kIdleMs = 6000;

    static QStringList takeLines(QByteArray& bytes)
    {
        QStringList lines;
        qsizetype end = 0;
        while ((end = bytes.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(bytes.left(end));
            bytes.remove(0, end + 1);
        }
        return lines;
    }

    bool start(QString* why)
    {
        if (!m_dir.isValid() || !QDir().mkpath(m_dir.filePath(QStringLiteral("runtime"))) ||
            !QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                                  QFileDevice::WriteOwner |
                                                                                  QFileDevice::ExeOwner)) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        for (const RoadProgram& road : roadPrograms()) {
            if (!QFileInfo(programOf(road)).isExecutable()) {
                *why = QStringLiteral("no road program at ") + programOf(road);
                return false;
            }
        }
        return true;
    }

    static QString programOf(const RoadProgram& road)
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/test_") + road.name;
    }

    // Runs the road with the probe (its arguments after the log's and the bound's). With `stopAtRefusal`, it
    // is stopped at the first refusal; with `stopAtRequest`, once the server received a request of that
    // path after the long text went out.
    Run run(const RoadProgram& road, const QStringList& probe, bool stopAtRefusal = false,
            const QString& stopAtRequest = QString())
    {
        const QString log = m_dir.filePath(QStringLiteral("probe-%1.log").arg(++m_runs));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(SampleServerProcess::kArgumentsVariable),
                           (QStringList{QStringLiteral("--probe-log"), log, QStringLiteral("--probe-bound"),
                                        QString::number(TextBound::kMostChars)} +
                            probe)
                               .join(QLatin1Char('\n')));
        // Its own settings, store and keychain service; what a stopped run leaves goes with this folder.
        environment.insert(QStringLiteral("KESTRUNE_TEST_ID"),
                           qEnvironmentVariable("KESTRUNE_TEST_ID") + QStringLiteral("_") + road.name);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(programOf(road), road.functions);

        Run result;
        static const QRegularExpression kRefusedRequest(
            QStringLiteral("refused to send act \\d+ /(\\S+) - (\\S+) holds"));
        static const QRegularExpression kRefusedReply(QStringLiteral("unreadable reply, act (\\d+)"));
        QFile found(log);
        QByteArray output;
        QByteArray probed;
        bool reached = false;
        QElapsedTimer quiet;
        quiet.start();
        while (process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(50);
            const QByteArray more = process.readAll();
            if (!found.isOpen())
                found.open(QIODevice::ReadOnly);
            const QByteArray moreFound = found.isOpen() ? found.readAll() : QByteArray();
            if (!more.isEmpty() || !moreFound.isEmpty())
                quiet.restart();
            output += more;
            for (const QString& line : takeLines(output)) {
                result.output += line + QLatin1Char('\n');
                if (const QRegularExpressionMatch m = kRefusedRequest.match(line); m.hasMatch())
                    result.refusedRequests << m.captured(1) + QLatin1Char(' ') + m.captured(2);
                if (const QRegularExpressionMatch m = kRefusedReply.match(line); m.hasMatch())
                    result.refusedReplies << m.captured(1);
            }
            probed += moreFound;
            for (const QString& line : takeLines(probed)) {
                result.found << line.split(QLatin1Char('\t'));
                result.lengthened =
                    result.lengthened || result.found.last().value(0) == QLatin1String("lengthened");
                reached = reached || (result.lengthened && !stopAtRequest.isEmpty() &&
                                      result.found.last().value(0) == QLatin1String("request") &&
                                      result.found.last().value(1) == stopAtRequest);
            }
            const bool decided = (stopAtRefusal && result.refusedAny()) || reached;
            if (decided || quiet.elapsed() > kIdleMs) {
                result.idle = !decided;
                result.stopped = true;
                process.kill();
                break;
            }
        }
        process.waitForFinished(-1);
        output += process.readAll();
        result.output += QString::fromUtf8(output);
        if (found.isOpen() || found.open(QIODevice::ReadOnly)) {
            probed += found.readAll();
            for (const QString& line : takeLines(probed))
                result.found << line.split(QLatin1Char('\t'));
        }
        result.crashed = !result.stopped && process.exitStatus() == QProcess::CrashExit;
        result.passed = !result.stopped && !result.crashed && process.exitCode() == 0;
        return result;
    }

private:
    QTemporaryDir m_dir;
    int m_runs = 0;
};

// A request and the place in it that carried a reply's text, "<path> <place>".
using Request = QString;

// Where a request's value may have come from: a reply's text (a service path and the keys to it) that the
// request carried before any other did, in one road, and how many replies that road had had since; the
// latest first (where a form's value was just picked), and of those answered together, one under the same
// key first.
struct Source
{
    int road = 0;
    QString reply; // "<path>|<keys>"
    int since = 0;
    bool sameKey = false; // the reply's text stands under the key the request puts it under
};

// The last key of a place in a reply ("services/GetUser.ashx|Data.UserID") or a request
// ("AsList[0].DataStr").
inline QString keyOf(const QString& place)
{
    return place.section(QLatin1Char('|'), -1).section(QLatin1Char('.'), -1).section(QLatin1Char('['), 0, 0);
}

// From the recording runs: for each request that carried a reply's text, the places of the replies whose
// text it was the first request to carry, likeliest first; and every request that carried one.
struct Plan
{
    std::map<Request, QList<Source>> first;
    std::set<Request> carried;

    void add(int road, const Run& recorded)
    {
        QSet<QString> seen;
        for (const QStringList& match : recorded.lines(QStringLiteral("match"))) {
            const Request request = match.value(2) + QLatin1Char(' ') + match.value(3);
            carried.insert(request);
            if (seen.contains(match.value(1)))
                continue;
            seen.insert(match.value(1));
            QList<Source>& sources = first[request];
            if (std::any_of(sources.cbegin(), sources.cend(),
                            [&](const Source& s) { return s.reply == match.value(1); }))
                continue;
            const Source source{road, match.value(1), match.value(4).toInt(),
                                keyOf(match.value(1)) == keyOf(match.value(3))};
            sources.insert(std::upper_bound(sources.begin(), sources.end(), source,
                                            [](const Source& a, const Source& b) {
                                                return std::pair(a.since, !a.sameKey) <
                                                       std::pair(b.since, !b.sameKey);
                                            }),
                           source);
        }
    }
};

// One program's share of the sweep: the roads whose index leaves `share` when divided by `shares`.
class Share
{
public:
    // Texts tried per request while another request takes the refusal first.
    static constexpr int kMostTries = 2;

    Share(int share, int shares)
    {
        const QList<RoadProgram> all = roadPrograms();
        for (qsizetype i = share; i < all.size(); i += shares)
            m_roads << all.at(i);
    }

    void initTestCase()
    {
        QString why;
        QVERIFY2(m_runner.start(&why), qPrintable(why));
        for (int i = 0; i < m_roads.size(); ++i) {
            const Run recorded = m_runner.run(m_roads.at(i), {QStringLiteral("--probe-record")});
            QVERIFY2(recorded.passed, qPrintable(m_roads.at(i).name + QStringLiteral(" fails as it is:\n") +
                                                 recorded.output.right(3000)));
            m_plan.add(i, recorded);
        }
        qInfo("%zu requests of %lld roads carry a text of a reply; %zu are the first to carry one",
              m_plan.carried.size(), m_roads.size(), m_plan.first.size());
    }

    void run()
    {
        QStringList faults;
        std::map<Request, QString> outcomes;
        int runs = 0;
        for (const auto& [request, sources] : m_plan.first) {
            if (outcomes.count(request) && !outcomes[request].startsWith(QLatin1String("not reached")))
                continue;
            for (int tried = 0; tried < qMin(kMostTries, int(sources.size())); ++tried) {
                const Source& source = sources.at(tried);
                const QString road = m_roads.at(source.road).name;
                const QString path = request.section(QLatin1Char(' '), 0, 0);
                const Run run = m_runner.run(m_roads.at(source.road),
                                             {QStringLiteral("--probe-lengthen"), source.reply}, true, path);
                ++runs;
                const QString what = source.reply + QStringLiteral(" made long, in ") + road;
                for (const QStringList& cut : run.lines(QStringLiteral("cut")))
                    faults << QStringLiteral("%1 %2 received a text of %3 units from the long one (%4)")
                                  .arg(cut.value(1), cut.value(2), cut.value(3), what);
                if (run.crashed)
                    faults << QStringLiteral("the app crashed (%1):\n%2").arg(what, run.output.right(3000));
                for (const Request& refused : std::as_const(run.refusedRequests)) {
                    if (!outcomes.count(refused))
                        outcomes[refused] = QStringLiteral("request refused (") + what + QLatin1Char(')');
                }
                if (!run.refusedReplies.isEmpty() && !outcomes.count(request))
                    outcomes[request] = QStringLiteral("reply refused before it (") + what + QLatin1Char(')');
                if (outcomes.count(request))
                    break;
                if (run.refusedAny()) {
                    // Another request carried it first this time (they went at once): the next text may reach
                    // this one.
                    outcomes[request] = QStringLiteral("not reached: ") + run.refusedRequests.join(", ") +
                                        QStringLiteral(" refused before it (") + what + QLatin1Char(')');
                    continue;
                }
                bool sent = false;
                for (const QStringList& line : run.lines(QStringLiteral("request")))
                    sent = sent || line.value(1) == path;
                if (!run.lengthened) {
                    outcomes[request] =
                        QStringLiteral("not reached: the reply was not asked for (") + what + ')';
                    continue;
                }
                // The likeliest text went nowhere: the request's value is not that text, or the road's own
                // checks stop at the cut text before the request is made.
                outcomes[request] =
                    run.idle || !sent
                        ? QStringLiteral("not reached: the road stopped before it (") + what + ')'
                        : QStringLiteral("sent with a value of its own (") + what + ')';
                break;
            }
        }
        for (const Request& request : m_plan.carried) {
            if (!outcomes.count(request))
                outcomes[request] = QStringLiteral("not tried: a request before it carried the same texts");
        }
        for (const auto& [request, outcome] : outcomes)
            qInfo("%s: %s", qPrintable(request), qPrintable(outcome));
        qInfo("%d runs", runs);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    Runner m_runner;
    QList<RoadProgram> m_roads;
    Plan m_plan;
};

} // namespace SentBackSweep
