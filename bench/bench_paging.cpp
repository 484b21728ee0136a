// Showing a page of a paged list: the time from a page's reply until the list shows it and has painted, for
// page 100 of a list of 20-row pages (1,980 rows shown before it) against page 1 (20 rows shown before it,
// which it replaces), alternated in the same run. Both lists are in the same state apart from the rows
// already shown: scrolled to their end as after a tap on "加载更多", with that footer in place and row
// widgets to reuse. Only the rows on screen have widgets, so a page must not cost more with the rows
// already there.
#include "Common/views/PagedList.h"
#include "Common/views/UITableViewCus.h"
#include "bench/BenchStats.h"
#include "platform/TableViewCell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kRepetitions = 31;
constexpr int kPageRows = 20;
constexpr int kLastPage = 100;

QJsonObject pageReply(int page)
{
    QJsonArray rows;
    for (int i = 0; i < kPageRows; ++i) {
        const int id = (page - 1) * kPageRows + i + 1;
        rows << QJsonObject{{"ServiceID", id},
                            {"ServiceContent", QStringLiteral("厨房水管漏水 %1").arg(id)},
                            {"UserSubmitTime", "2026-12-01 09:30"}};
    }
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", rows}};
}

TableViewCell* cellFor(TableView* table, const PagedRow& row, int)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier("row");
    if (!cell)
        cell = new TableViewCell(TableViewCell::Style::Subtitle, "row");
    cell->textLabel()->setText(row.data.value("ServiceContent").toString());
    cell->detailTextLabel()->setText(row.data.value("UserSubmitTime").toString());
    return cell;
}

// As a screen answers: the table's own row height, taps ignored.
class Taps : public TableViewDelegate
{
public:
    void didSelectRowAtIndexPath(TableView*, const IndexPath&) override {}
};

// A shown window with a paged list that sends nothing: replies are handed to it directly.
struct Stage
{
    Taps taps; // outlives the window and its table
    QWidget window;
    UITableViewCus* table;
    std::unique_ptr<PagedList> list;

    Stage()
    {
        window.resize(320, 568);
        table = new UITableViewCus(QRect(0, 0, 320, 568), TableView::Style::Plain, &window);
        table->setRowHeight(60);
        table->setDelegate(&taps);
        list = std::make_unique<PagedList>(
            nullptr, table, QStringLiteral("暂无"), [](qint64, qint64, auto) { return nullptr; }, &cellFor);
        window.show();
    }

    double timeTaking(qint64 page, const QJsonObject& reply)
    {
        QElapsedTimer timer;
        timer.start();
        list->takeReply(page, 0, reply);
        table->layoutIfNeeded();
        table->viewport()->repaint();
        return timer.nsecsElapsed() / 1e6;
    }
};

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<QJsonObject> pages;
    for (int page = 1; page <= kLastPage; ++page)
        pages.push_back(pageReply(page));

    Stage longList;
    Stage shortList;
    auto appendLast = [&] {
        for (int page = 1; page < kLastPage; ++page)
            longList.list->takeReply(page, 0, pages[size_t(page - 1)]);
        longList.table->setContentOffsetY(int(longList.table->contentHeight()));
        settle();
        return longList.timeTaking(kLastPage, pages[size_t(kLastPage - 1)]);
    };
    auto appendFirst = [&] {
        shortList.list->takeReply(1, 0, pages[0]);
        shortList.table->setContentOffsetY(int(shortList.table->contentHeight()));
        settle();
        return shortList.timeTaking(1, pages[0]);
    };

    // Fonts, styles and the window system warm up first; they are not what is measured.
    for (int i = 0; i < 3; ++i) {
        appendLast();
        appendFirst();
    }
    std::vector<double> last;
    std::vector<double> first;
    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        last.push_back(appendLast());
        first.push_back(appendFirst());
        ratios.push_back(last.back() / first.back());
    }
    const int shown = longList.list->count();
    const int widgets = longList.table->cellWidgetCount();
    BenchStats::printSamples("page 100", last);
    BenchStats::printSamples("page 1", first);
    const double lastMedian = median(last);
    const double firstMedian = median(first);
    std::printf("median time to show a page: page %d (%d rows shown, %d row widgets) %.3f ms, page 1 %.3f ms "
                "(%d pairs); pairwise ratio quartiles %.3f to %.3f\n",
                kLastPage, shown, widgets, lastMedian, firstMedian, kRepetitions,
                BenchStats::quantile(ratios, 0.25), BenchStats::quantile(ratios, 0.75));
    std::printf("ratio %.3f\n", BenchStats::median(ratios));
    return 0;
}
