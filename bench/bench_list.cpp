// Opening a list from its reply: the time from asking for the rows until the list has painted them, both
// sides from a shown window and the same local HTTP server with a reply of 10,000 rows. The app goes its
// own way: its server client (bytes over HTTP, one parse with the null rewrite), the paged list and its
// table (row widgets only for what is shown). The baseline is a bare Qt program doing the same work as a Qt
// engineer would write it: QNetworkAccessManager, QJsonDocument, and a QListView (rows of one height) on a
// small QAbstractListModel over the parsed array, which reads a row's texts only when the view asks for
// them. Alternated in the same run; the ratio is the median of the pairwise ratios (goal: at most 1.1).
#include "Common/net/NetDataManager.h"
#include "Common/views/PagedList.h"
#include "Common/views/UITableViewCus.h"
#include "bench/BenchProbes.h"
#include "bench/BenchStats.h"
#include "platform/BuildSettings.h"
#include "platform/TableViewCell.h"
#include "tests/support/FixtureServer.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kRepetitions = 21;
constexpr int kRows = 10000;
constexpr int kCapMs = 20000;
// The office's request list.
constexpr int kListAct = 64;

QByteArray listReply()
{
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i)
        rows << QJsonObject{{"ServiceID", i + 1},
                            {"ServiceContent", QStringLiteral("厨房水管漏水 %1").arg(i + 1)},
                            {"UserSubmitTime", "2026-12-01 09:30"},
                            {"Remark", QJsonValue::Null}};
    return QJsonDocument(QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", rows}})
        .toJson(QJsonDocument::Compact);
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer cap;
    cap.start();
    while (!done() && cap.elapsed() < kCapMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

TableViewCell* cellFor(TableView* table, const PagedRow& row, int)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier("row");
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "row");
        cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    }
    cell->textLabel()->setText(row.data.value("ServiceContent").toString());
    cell->detailTextLabel()->setText(row.data.value("UserSubmitTime").toString());
    return cell;
}

class Taps : public TableViewDelegate
{
public:
    void didSelectRowAtIndexPath(TableView*, const IndexPath&) override {}
};

double openAppList()
{
    settle();
    Taps taps;
    QWidget window;
    window.resize(320, 568);
    auto* table = new UITableViewCus(QRect(0, 0, 320, 568), TableView::Style::Plain, &window);
    table->setRowHeight(60);
    table->setDelegate(&taps);
    PagedList list(
        nullptr, table, QStringLiteral("暂无"),
        [](qint64, qint64, CallbackRequest::CallBackBlock back) {
            return NetDataManager::sharedInstance()->fetchWYServiceListWithServiceId(0, 1, 0,
                                                                                     std::move(back));
        },
        &cellFor);
    window.show();
    settle();
    BenchProbes::PaintWatcher watcher;
    table->viewport()->installEventFilter(&watcher);

    QElapsedTimer timer;
    timer.start();
    list.reload();
    const bool shown = waitFor([&] {
        watcher.rowsIn = watcher.rowsIn || list.count() == kRows;
        return watcher.painted;
    });
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!shown)
        std::fprintf(stderr, "the app's list never showed its rows\n");
    return ms;
}

// The bare program's model: the rows as parsed, each shown as its two texts.
class RowsModel : public QAbstractListModel
{
public:
    void setRows(QJsonArray rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const QJsonObject row = m_rows.at(index.row()).toObject();
        return row.value(QLatin1String("ServiceContent")).toString() + QLatin1Char('\n') +
               row.value(QLatin1String("UserSubmitTime")).toString();
    }

private:
    QJsonArray m_rows;
};

double openBareList(QNetworkAccessManager& manager, const QUrl& url)
{
    settle();
    // Made before the window, so that it outlives the view.
    RowsModel model;
    QWidget window;
    window.resize(320, 568);
    auto* view = new QListView(&window);
    view->setGeometry(0, 0, 320, 568);
    view->setUniformItemSizes(true);
    view->setModel(&model);
    window.show();
    settle();
    BenchProbes::PaintWatcher watcher;
    view->viewport()->installEventFilter(&watcher);

    QElapsedTimer timer;
    timer.start();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Connection", "close");
    QNetworkReply* reply = manager.post(request, QByteArray("{}"));
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] {
        model.setRows(QJsonDocument::fromJson(reply->readAll()).object().value("Data").toArray());
        watcher.rowsIn = true;
        reply->deleteLater();
    });
    const bool shown = waitFor([&] { return watcher.painted; });
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!shown || model.rowCount() != kRows)
        std::fprintf(stderr, "the bare list never showed its rows\n");
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The network layer logs every reply body at debug level for development; that is not the list's cost.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.*.debug=false"));
    FixtureServer server;
    BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
    const QUrl url(NetDataManager::urlByAct(kListAct));
    // Plain bytes, which the local server does not compress: its compression of a large body would otherwise
    // outweigh what is measured.
    server.setReply(url.path().mid(1), FixtureReply::bytes(listReply(), "application/octet-stream"));
    QNetworkAccessManager manager;

    // The network module, fonts, styles and the window system warm up first; they are not what is measured.
    for (int i = 0; i < 3; ++i) {
        openAppList();
        openBareList(manager, url);
    }
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        const double a = openAppList();
        const double b = openBareList(manager, url);
        ours.push_back(a);
        bare.push_back(b);
        ratios.push_back(a / b);
    }
    BenchStats::printSamples("app list", ours);
    BenchStats::printSamples("bare QListView on a list model", bare);
    std::printf(
        "median time from asking to the painted list of %d rows: app %.3f ms, bare %.3f ms (%d pairs); "
        "pairwise ratio quartiles %.3f to %.3f, min %.3f, max %.3f (goal <= 1.1)\n",
        kRows, median(ours), median(bare), kRepetitions, BenchStats::quantile(ratios, 0.25),
        BenchStats::quantile(ratios, 0.75), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()));
    std::printf("ratio %.3f\n", median(ratios));
    return 0;
}
