// Opening a request detail: the time from pushing the resident's detail screen until its replies and
// detail have arrived and the list has painted them, with 2,000 replies against 20 replies (the baseline)
// in the same run, both over real HTTP from a local server. Rows are built only for what is shown, so the
// long thread should cost little more than the short one.
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "bench/BenchStats.h"
#include "platform/BuildSettings.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/TableView.h"
#include "service/resident/MyRepairReportDetailViewController.h"
#include "tests/support/FixtureServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kRepetitions = 21;
constexpr int kManyReplies = 2000;
constexpr int kFewReplies = 20;

QJsonObject repliesReply(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        // Mostly one short line, now and then a long message that wraps.
        const QString text =
            i % 10 == 9 ? QStringLiteral("第%1条：请师傅明天上午带上备用的阀门和密封圈，家里九点以后有人。")
                              .arg(i)
                              .repeated(3)
                        : QStringLiteral("好的，谢谢 %1").arg(i);
        rows << QJsonObject{{"ReplyContent", text},
                            {"ReplyUserPic", ""},
                            {"ReplyUserName", i % 2 ? "王建国" : "物业客服"},
                            {"RelayTime", "2026-12-02 10:00"}};
    }
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", rows}};
}

QJsonObject detailReply()
{
    const QJsonObject detail{
        {"ServiceID", 31},
        {"ServiceContent", "厨房水槽下方水管漏水，地面有积水。"},
        {"UserSubmitTime", "2026-12-01 09:30"},
        {"ServiceState", 6},
        {"ServicePic", ""},
        {"list_UserServiceRepairCost",
         QJsonArray{QJsonObject{{"MaterialName", "阀门"}, {"Number", 2}, {"MaterialPrice", 3.5}}}},
        {"LaborCost", 30},
        {"TotalCost", 37}};
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", QJsonArray{detail}}};
}

class PaintWatcher : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double openDetail(FixtureServer& server, int replies)
{
    // Sent as plain bytes, which the local server does not compress: its compression of a large body would
    // otherwise outweigh the app's own work that is measured here.
    server.setReply("services/GetServiceReply.ashx",
                    FixtureReply::bytes(QJsonDocument(repliesReply(replies)).toJson(QJsonDocument::Compact),
                                        "application/octet-stream"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    MainWindow window;
    auto* nav = new NavigationController(new Screen);
    window.setRootViewController(nav);
    window.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    auto* screen = new MyRepairReportDetailViewController;
    screen->setReportInfo(QJsonObject{{"ServiceID", 31}, {"ServiceState", 6}, {"Satisfied", 1}});
    nav->push(screen, false);
    PaintWatcher watcher;
    screen->tableView()->viewport()->installEventFilter(&watcher);
    QElapsedTimer cap;
    cap.start();
    // Loaded: the thread and the detail's cost rows are in, and the list has painted since.
    while (cap.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (screen->replysArray().size() == replies && !screen->materialArray().isEmpty()) {
            if (watcher.painted)
                break;
        } else {
            watcher.painted = false;
        }
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!watcher.painted)
        std::fprintf(stderr, "the detail never finished loading\n");
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The network layer logs every reply body at debug level for development; that is not the screen's cost.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false"));
    FixtureServer server;
    server.setJsonReply("services/GetServiceRepairDetail.ashx", detailReply());
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
    ModelsManager::sharedInstance()->setUserType(10);

    for (int i = 0; i < 3; ++i) {
        openDetail(server, kFewReplies);
        openDetail(server, kManyReplies);
    }
    std::vector<double> many;
    std::vector<double> few;
    for (int i = 0; i < kRepetitions; ++i) {
        many.push_back(openDetail(server, kManyReplies));
        few.push_back(openDetail(server, kFewReplies));
    }
    BenchStats::printSamples("2000 replies", many);
    BenchStats::printSamples("20 replies", few);
    const double manyMedian = median(many);
    const double fewMedian = median(few);
    std::printf("median time to the loaded detail's paint: 2000 replies %.3f ms, 20 replies %.3f ms (%d "
                "repetitions)\n",
                manyMedian, fewMedian, kRepetitions);
    std::printf("ratio %.3f\n", manyMedian / fewMedian);
    return 0;
}
