// Opening a list: the time from building a list in a shown window until its rows have painted once, with
// 10,000 rows against 20 rows (the baseline) in the same run. Only the rows on screen get widgets, so the
// two should cost about the same.
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UITableViewCus.h"
#include "bench/BenchStats.h"
#include "platform/TableViewCell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using BenchStats::median;
constexpr int kRepetitions = 31;
constexpr int kManyRows = 10000;
constexpr int kFewRows = 20;

class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    explicit Rows(int count) : m_count(count) {}
    int numberOfRowsInSection(TableView*, int) override { return m_count; }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier("cell");
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Subtitle, "cell");
            cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
        }
        cell->textLabel()->setText(QStringLiteral("报修单 %1").arg(path.row + 1));
        cell->detailTextLabel()->setText(QStringLiteral("2024-05-01 09:30"));
        return cell;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath&) override {}

private:
    int m_count;
};

// Notes the first paint of the list's rows.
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

struct Sample
{
    double ms = 0;
    int widgets = 0;
};

Sample openList(int rowCount)
{
    // Leftovers of the previous window (deferred deletes, posted events) are not this one's cost.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    window.resize(320, 568);
    auto* table = new UITableViewCus(QRect(0, 0, 320, 568), TableView::Style::Plain, &window);
    Rows rows(rowCount);
    table->setRowHeight(60);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    setEmptyFooterView(table);
    table->reloadData();
    PaintWatcher watcher;
    table->viewport()->installEventFilter(&watcher);
    window.show();
    QElapsedTimer cap;
    cap.start();
    while (!watcher.painted && cap.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    Sample sample;
    sample.ms = timer.nsecsElapsed() / 1e6;
    sample.widgets = table->cellWidgetCount();
    if (!watcher.painted)
        std::fprintf(stderr, "the list never painted\n");
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Fonts, styles and the window system warm up on the first windows; they are not what is measured.
    for (int i = 0; i < 5; ++i) {
        openList(kFewRows);
        openList(kManyRows);
    }
    std::vector<double> many;
    std::vector<double> few;
    int manyWidgets = 0;
    int fewWidgets = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        const Sample a = openList(kManyRows);
        const Sample b = openList(kFewRows);
        many.push_back(a.ms);
        few.push_back(b.ms);
        manyWidgets = qMax(manyWidgets, a.widgets);
        fewWidgets = qMax(fewWidgets, b.widgets);
    }
    BenchStats::printSamples("10000 rows", many);
    BenchStats::printSamples("20 rows", few);
    const double manyMedian = median(many);
    const double fewMedian = median(few);
    std::printf("median time to first paint: 10000 rows %.3f ms, 20 rows %.3f ms (%d repetitions)\n",
                manyMedian, fewMedian, kRepetitions);
    std::printf("row widgets alive: 10000 rows %d, 20 rows %d\n", manyWidgets, fewWidgets);
    std::printf("ratio %.3f\n", manyMedian / fewMedian);
    return 0;
}
