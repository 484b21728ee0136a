// The reply path: from the bytes of a received reply to the value its callback gets (UTF-8 check, parse,
// null rewrite, log, callback), through NetResponseManager as every request goes, against a bare
// QJsonDocument::fromJson of the same bytes (the baseline), alternated in the same run. The replies are
// realistic list replies: rows with nulls and nested photo and reply lists, of 10 KiB, 1 MiB and 10 MiB.
// The headline is the 1 MiB ratio.
#include "Common/net/CallbackRequest.h"
#include "Common/net/NetResponseManager.h"
#include "bench/BenchStats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
QJsonObject row(int i)
{
    QJsonArray photos;
    for (int p = 0; p < 1 + i % 4; ++p)
        photos.append(
            QJsonObject{{"Path", QStringLiteral("/upload/2024/05/%1_%2.jpg").arg(i).arg(p)},
                        {"Thumb", p % 2 ? QJsonValue(QJsonValue::Null) : QJsonValue("/thumb.jpg")}});
    QJsonArray replies;
    for (int r = 0; r < i % 3; ++r)
        replies.append(QJsonObject{{"Content", QStringLiteral("已安排维修师傅上门处理,请保持电话畅通")},
                                   {"Time", "2024-05-01 10:30:00"},
                                   {"Name", r % 2 ? QJsonValue(QJsonValue::Null) : QJsonValue("赵师傅")}});
    return QJsonObject{{"ServiceID", QString::number(100000 + i)},
                       {"ServiceType", "1"},
                       {"Content", QStringLiteral("厨房水管漏水,地面积水严重,请尽快派人维修。")},
                       {"HouseName", QStringLiteral("翠湖花园 3栋2单元301")},
                       {"CreateTime", "2024-05-01 09:30:00"},
                       {"State", i % 5},
                       {"Amount", 12.5 + i},
                       {"Remark", i % 3 ? QJsonValue(QJsonValue::Null) : QJsonValue("无")},
                       {"WorkerName", QJsonValue(QJsonValue::Null)},
                       {"Photos", photos},
                       {"Replies", replies}};
}

// A list reply of about `bytes` bytes.
QByteArray reply(qsizetype bytes)
{
    QJsonArray rows;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        const QJsonObject r = row(i);
        size += QJsonDocument(r).toJson(QJsonDocument::Compact).size() + 1;
        rows.append(r);
    }
    return QJsonDocument(
               QJsonObject{{"isSuccess", 1}, {"Result", QJsonValue(QJsonValue::Null)}, {"Data", rows}})
        .toJson(QJsonDocument::Compact);
}

qsizetype g_sink = 0;

double ours(const QByteArray& bytes)
{
    CallbackRequest request(QUrl(QStringLiteral("http://127.0.0.1/services/GetServiceList.ashx")), 30, {});
    request.setCallBackBlock(
        [](const QJsonObject& value) { g_sink += value.value(QStringLiteral("Data")).toArray().size(); });
    QElapsedTimer timer;
    timer.start();
    request.setResponse(200, bytes);
    NetResponseManager::sharedInstance()->requestDidSuccess(&request);
    return double(timer.nsecsElapsed()) / 1e6;
}

double baseline(const QByteArray& bytes)
{
    QElapsedTimer timer;
    timer.start();
    {
        // The tree is let go inside the measure, as the reply path lets go of its own after the callback.
        const QJsonObject value = QJsonDocument::fromJson(bytes).object();
        g_sink += value.value(QStringLiteral("Data")).toArray().size();
    }
    return double(timer.nsecsElapsed()) / 1e6;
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
    const double ratio = BenchStats::median(ourMs) / BenchStats::median(baseMs);
    std::printf("%s (%lld bytes): reply path %.3f ms, fromJson %.3f ms, ratio %.3f\n", name,
                static_cast<long long>(bytes.size()), BenchStats::median(ourMs), BenchStats::median(baseMs),
                ratio);
    return ratio;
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
    measure("10 MiB", reply(10 * 1024 * 1024), 9);
    if (g_sink == 0)
        return 1;
    std::printf("ratio %.3f\n", mid);
    return 0;
}
