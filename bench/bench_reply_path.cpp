// The reply path: from the bytes of a received reply to the value its callback gets (UTF-8 check, bounds,
// null rewrite and parse on the thread that reads replies, the hand-back to the main thread, log, callback),
// through CallbackRequest and NetResponseManager as every request goes, against a bare program's
// QJsonDocument::fromJson of the same bytes on a worker thread of a plain QThreadPool, handed back to the
// main thread the same way (the baseline), alternated in the same run; each is timed from the bytes to the
// end of the callback (the reply path lets go of its tree on its worker, the bare program after the
// measure). The reply path is handed a body of its own, held nowhere else, as a transfer hands its body on
// (so the body's nulls are rewritten where they lie, as in the app); it is copied before the clock starts.
// The replies are realistic list replies: rows with nulls and nested photo and reply lists, of 10 KiB, 1 MiB
// and 10 MiB. The headline is the 1 MiB ratio.
#include "Common/net/CallbackRequest.h"
#include "Common/net/NetResponseManager.h"
#include "bench/BenchStats.h"
#include "tests/support/RequestRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// A list reply of about `bytes` bytes.
QByteArray reply(qsizetype bytes)
{
    QJsonArray rows;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QJsonObject r = requestRow(i);
        size += QJsonDocument(r).toJson(QJsonDocument::Compact).size() + 1;
        rows.append(r);
    }
    return QJsonDocument(
               QJsonObject{{"isSuccess", 1}, {"Result", QJsonValue(QJsonValue::Null)}, {"Data", rows}})
        .toJson(QJsonDocument::Compact);
}

qsizetype g_sink = 0;
// The rows each side's last callback got: a reply the path refused would time a refusal, not a parse.
qsizetype g_ourRows = -1;
qsizetype g_bareRows = -1;

double ours(const QByteArray& bytes)
{
    CallbackRequest request(QUrl(QStringLiteral("http://127.0.0.1/services/GetServiceList.ashx")), 30, {});
    g_ourRows = -1;
    request.setCallBackBlock([](const QJsonObject& value) {
        g_ourRows = value.value(QStringLiteral("Data")).toArray().size();
        g_sink += g_ourRows;
    });
    QEventLoop loop;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    // As NetDataManager hands an ended request on.
    QObject::connect(&request, &CallbackRequest::ended, &loop, [&](CallbackRequest* ended) {
        NetResponseManager::sharedInstance()->requestDidSuccess(ended);
        elapsed = timer.nsecsElapsed();
        loop.quit();
    });
    // A body of its own, held nowhere else, as a transfer's is: made before the clock starts.
    QByteArray body(bytes.constData(), bytes.size());
    timer.start();
    request.endWithResponse(200, std::move(body));
    loop.exec();
    // The reply's tree goes on the reading thread, before the next reply is read: an empty reply after it
    // waits for that, outside the measure, as the bare program lets go of its own tree outside it.
    CallbackRequest after(QUrl(QStringLiteral("http://127.0.0.1/services/GetServiceList.ashx")), 30, {});
    QObject::connect(&after, &CallbackRequest::ended, &loop, &QEventLoop::quit);
    after.endWithResponse(200, QByteArray());
    loop.exec();
    return double(elapsed) / 1e6;
}

double baseline(const QByteArray& bytes)
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    QEventLoop loop;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    timer.start();
    pool.start([&] {
        QJsonObject value = QJsonDocument::fromJson(bytes).object();
        QMetaObject::invokeMethod(
            &loop,
            [value = std::move(value), &loop, &timer, &elapsed]() mutable {
                g_bareRows = value.value(QStringLiteral("Data")).toArray().size();
                g_sink += g_bareRows;
                elapsed = timer.nsecsElapsed();
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    loop.exec();
    return double(elapsed) / 1e6;
}

// Median ratio of our path to the baseline over alternated runs of one reply.
double measure(const char* name, const QByteArray& bytes, int runs)
{
    std::vector<double> ourMs, baseMs;
    ours(bytes); // warm-up
    baseline(bytes);
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            ourMs.push_back(ours(bytes));
            baseMs.push_back(baseline(bytes));
        } else {
            baseMs.push_back(baseline(bytes));
            ourMs.push_back(ours(bytes));
        }
    }
    if (g_ourRows != g_bareRows || g_ourRows <= 0) {
        std::printf("%s: the reply path gave %lld rows, the bare program %lld\n", name,
                    static_cast<long long>(g_ourRows), static_cast<long long>(g_bareRows));
        std::exit(1);
    }
    const double ratio = BenchStats::median(ourMs) / BenchStats::median(baseMs);
    std::printf("%s (%lld bytes): reply path %.3f ms, fromJson on a worker %.3f ms, ratio %.3f\n", name,
                static_cast<long long>(bytes.size()), BenchStats::median(ourMs), BenchStats::median(baseMs),
                ratio);
    return ratio;
}
// Replies of hostile shapes, each near the size limit: how long the reply is read off the main thread, and
// the main thread's longest turn for it (handing the body on, then the callback), the largest of three.
void mainThreadTurns(const char* name, const QByteArray& bytes)
{
    double longestTurn = 0;
    double read = 0;
    for (int i = 0; i < 3; ++i) {
        CallbackRequest request(QUrl(QStringLiteral("http://127.0.0.1/services/GetNotice.ashx")), 40, {});
        request.setCallBackBlock(
            [](const QJsonObject& value) { g_sink += value.value(QStringLiteral("Data")).toArray().size(); });
        QEventLoop loop;
        QElapsedTimer timer;
        QObject::connect(&request, &CallbackRequest::ended, &loop, [&](CallbackRequest* ended) {
            read = std::max(read, double(timer.nsecsElapsed()) / 1e6);
            QElapsedTimer turn;
            turn.start();
            NetResponseManager::sharedInstance()->requestDidSuccess(ended);
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
            loop.quit();
        });
        timer.start();
        request.endWithResponse(200, bytes);
        longestTurn = std::max(longestTurn, double(timer.nsecsElapsed()) / 1e6);
        loop.exec();
    }
    std::printf("%s (%lld bytes): read in %.1f ms off the main thread, its longest turn %.2f ms\n", name,
                static_cast<long long>(bytes.size()), read, longestTurn);
}

QByteArray envelope(const QByteArray& data)
{
    return "{\"isSuccess\":1,\"Data\":" + data + "}";
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The path writes its one line per reply as shipped; the lines are made but not printed, so that the
    // figures do not depend on the terminal.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        g_sink += message.size() > 0 ? 0 : 1;
    });
    measure("10 KiB", reply(10 * 1024), 301);
    const double mid = measure("1 MiB", reply(1024 * 1024), 41);
    measure("10 MiB", reply(10 * 1024 * 1024), 25);
    constexpr qsizetype k30MiB = 30 * 1024 * 1024;
    mainThreadTurns("30 MiB of tiny texts",
                    envelope("[" + QByteArray("\"\",").repeated(k30MiB / 3) + "\"\"]"));
    mainThreadTurns("32 MiB of [", QByteArray(32 * 1024 * 1024, '['));
    mainThreadTurns("30 MiB of digits", envelope(QByteArray(k30MiB, '7')));
    mainThreadTurns("a text of 30 MiB", envelope("\"" + QByteArray(k30MiB, 'a') + "\""));
    mainThreadTurns(
        "1 Mi values",
        envelope("[" + QByteArray("\"abcdefghijklmnopqrstuvwxyz\",").repeated(1024 * 1024 - 4) + "0]"));
    mainThreadTurns("a list of 20 MiB", reply(20 * 1024 * 1024));
    if (g_sink == 0)
        return 1;
    std::printf("ratio %.3f\n", mid);
    return 0;
}
