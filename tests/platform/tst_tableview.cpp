/*
 * Drives TableView through a Rows object that serves as both its data source and its delegate,
 * inside a 320 wide Fixture window. Rows hands out cells dequeued under the "row" identifier,
 * whose factory the Fixture registers, and records what the table tells it: cell requests,
 * selections, deletions, drag starts and header views made. The tests cover cell reuse and widget
 * counts for long lists, row and header geometry, headers that stay at the top, tap, drag, wheel
 * and swipe-to-delete handling, the scroll indicator and insets, separators and cell styles.
 * Screenshots are saved at several points.
 */
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <map>

namespace {
// Counts how often the table hands it out again.
class RowCell : public TableViewCell
{
    Q_OBJECT
public:
    // Always uses the Default style; the identifier is the key the table dequeues by.
    explicit RowCell(const QString& identifier) : TableViewCell(Style::Default, identifier) {}
    // The table calls this when it hands out this cell widget again, so reuses counts recyclings.
    void prepareForReuse() override { ++reuses; }
    int reuses = 0;
    // Created by Rows the first time this widget is served with buttonsInCells set, then kept
    // across reuse.
    QPushButton* button = nullptr;
};

// A screen's side of a list: rows as texts per section, optional heights, editing and a record of what the
// table told it.
class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    // One QStringList per section; its length is the section's row count.
    QList<QStringList> sections;
    // Heights keyed by (section, row); rows without an entry get -1, which the tests show gives
    // the default height of 44.
    std::map<std::pair<int, int>, qreal> heights;
    // Returned for every section; the tests that show section headers set it to 22.
    qreal sectionHeaderHeight = -1;
    bool headerViews = false;
    bool buttonsInCells = false;
    QSet<int> editableRows;
    // A null string keeps the delegate's default title, while any non-null text, even empty, is
    // used as the title.
    QString deleteTitle;

    QList<IndexPath> selected;
    QList<IndexPath> deleted;
    int cellRequests = 0;
    int dragStarts = 0;
    int headerViewsMade = 0;

    // One section of texts "row 0" to "row count-1".
    static Rows numbered(int count)
    {
        Rows rows;
        QStringList texts;
        for (int i = 0; i < count; ++i)
            texts << QStringLiteral("row %1").arg(i);
        rows.sections = {texts};
        return rows;
    }

    int numberOfSectionsInTableView(TableView*) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView*, int section) override { return int(sections.at(section).size()); }
    TableViewCell* cellForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        ++cellRequests;
        // Used without a null check: the cast assumes the Fixture's factory, which only makes
        // RowCells, supplies every "row" cell.
        auto* cell = static_cast<RowCell*>(table->dequeueReusableCellWithIdentifier("row"));
        cell->textLabel()->setText(sections.at(path.section).at(path.row));
        // Adds a button only once per widget, so a reused cell keeps the button it got first.
        if (buttonsInCells && !cell->button) {
            cell->button = new QPushButton("go", cell->contentView());
            // At x 240 to 300 of the 320 wide row and y 5 to 35 of its 44 points.
            cell->button->setGeometry(240, 5, 60, 30);
            cell->button->show();
        }
        return cell;
    }
    bool canEditRowAtIndexPath(TableView*, const IndexPath& path) override
    {
        return editableRows.contains(path.row);
    }
    void commitDeleteForRowAtIndexPath(TableView* table, const IndexPath& path) override
    {
        deleted << path;
        // The row leaves the model before reloadData, so the table counts one row fewer.
        sections[path.section].removeAt(path.row);
        table->reloadData();
    }
    qreal heightForRowAtIndexPath(TableView*, const IndexPath& path) override
    {
        auto it = heights.find({path.section, path.row});
        return it == heights.end() ? -1 : it->second;
    }
    qreal heightForHeaderInSection(TableView*, int) override { return sectionHeaderHeight; }
    QWidget* viewForHeaderInSection(TableView*, int section) override
    {
        // Returning null gives the section no header view.
        if (!headerViews)
            return nullptr;
        // Counted so that a test can see a header view being asked for again.
        ++headerViewsMade;
        auto* label = new Label(QStringLiteral("section %1").arg(section));
        label->setStyleSheet("background: rgb(80, 80, 80); color: white;");
        return label;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& path) override { selected << path; }
    QString titleForDeleteConfirmationButton(TableView* table, const IndexPath& path) override
    {
        return deleteTitle.isNull() ? TableViewDelegate::titleForDeleteConfirmationButton(table, path)
                                    : deleteTitle;
    }
    void scrollViewWillBeginDragging(TableView*) override { ++dragStarts; }
};

// A phone-sized window holding one list that fills it.
struct Fixture
{
    // The factory is registered before the data source is set, so the first layout can dequeue
    // cells; layoutIfNeeded after exposure makes the cells exist before the first check.
    explicit Fixture(Rows* rows, int height = 568)
    {
        window.resize(320, height);
        table = new TableView(&window);
        table->setGeometry(0, 0, 320, height);
        table->registerCellFactory("row", [] { return new RowCell("row"); });
        table->setDataSource(rows);
        table->setDelegate(rows);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        table->layoutIfNeeded();
    }
    QWidget window;
    TableView* table = nullptr;
};

QString textOf(TableViewCell* cell)
{
    // A missing cell gives a null string, so comparing it with a text fails instead of crashing.
    return cell ? cell->textLabel()->text() : QString();
}

// Counts only visible cells directly under the viewport; queued cells can stay as hidden children,
// so this may be less than cellWidgetCount.
int shownCellWidgets(TableView* table)
{
    int shown = 0;
    for (auto* cell : table->viewport()->findChildren<TableViewCell*>(Qt::FindDirectChildrenOnly))
        shown += cell->isVisible() ? 1 : 0;
    return shown;
}

// A drag with the left button from one point of a widget to another, in a few steps.
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 4)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}
} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private slots:
    void tenThousandRowsHaveWidgetsOnlyForVisibleRows()
    {
        Rows rows = Rows::numbered(10000);
        Fixture f(&rows);
        TableView* table = f.table;

        // 568 / 44: 13 rows fit, a 14th is cut.
        QCOMPARE(table->visibleCells().size(), 13);
        QCOMPARE(rows.cellRequests, 13);
        QCOMPARE(table->cellWidgetCount(), 13);
        // 10000 rows of 44 give 440000.
        QCOMPARE(table->contentHeight(), 440000.0);
        QCOMPARE(textOf(table->cellForRowAtIndexPath({0, 12})), QString("row 12"));
        QCOMPARE(table->cellForRowAtIndexPath({0, 13}), nullptr);

        int most = 0;
        // A step of 397 is not a multiple of 44, so offsets land inside rows across the whole
        // list.
        for (int y = 0; y < 440000; y += 397) {
            table->setContentOffsetY(y);
            most = qMax(most, table->cellWidgetCount());
            QCOMPARE(shownCellWidgets(table), int(table->visibleCells().size()));
        }
        // Cells are recycled: no offset needs more than 30 widgets.
        QVERIFY2(most <= 30, qPrintable(QString("%1 cell widgets alive").arg(most)));
        // The last step, 439876, lies past the largest offset 440000 - 568 = 439432 and is clamped
        // to it.
        QCOMPARE(table->contentOffsetY(), 440000 - 568);
        const QList<IndexPath> visible = table->indexPathsForVisibleRows();
        QCOMPARE(visible.last(), (IndexPath{0, 9999}));
        QCOMPARE(textOf(table->cellForRowAtIndexPath({0, 9999})), QString("row 9999"));
        // At offset 439432, view y 567 is content y 439999, inside row 9999.
        QCOMPARE(table->indexPathForRowAtPoint(QPoint(10, 567)), (IndexPath{0, 9999}));
        saveScreenshot(&f.window, "platform_tableview_end_of_10000_rows");
    }

    // The list's colour fills it below its last row, whatever sheet the list or a widget above it carries.
    void backgroundColourHoldsUnderASheet_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("no sheet") << "" << QColor(Qt::white);
        QTest::newRow("a sheet on the list") << "list" << QColor(Qt::white);
        QTest::newRow("a sheet on the window") << "window" << QColor(Qt::white);
        QTest::newRow("grey list, a sheet on the list") << "list" << QColor(239, 239, 244);
    }

    void backgroundColourHoldsUnderASheet()
    {
        QFETCH(QString, where);
        QFETCH(QColor, colour);
        Rows rows = Rows::numbered(2);
        Fixture f(&rows);
        TableView* table = f.table;
        table->setBackgroundColor(colour);
        // A window colour of its own, so that a lost list colour shows.
        QPalette windowPalette = f.window.palette();
        windowPalette.setColor(QPalette::Window, QColor(1, 2, 3));
        f.window.setPalette(windowPalette);
        // A rule that matches no widget, so only the presence of a sheet differs between rows.
        const QString sheet = QStringLiteral("QPushButton#nothingHere { border: none; }");
        if (where == "list")
            table->setStyleSheet(sheet);
        if (where == "window")
            f.window.setStyleSheet(sheet);
        const QImage shown = f.window.grab().toImage();
        // Two rows end at 88, so y 548 of the list lies well below them.
        const QPoint belowRows = table->mapTo(&f.window, QPoint(table->width() / 2, table->height() - 20));
        QCOMPARE(shown.pixelColor(belowRows), colour);
    }

    void scrollIndicatorShowsOnlyWhileTheListMoves()
    {
        // 14 rows of 44 in 568: the list barely overflows.
        Rows rows = Rows::numbered(14);
        Fixture f(&rows);
        // No delay, so the indicator hides as soon as movement stops; it is set back to 700
        // afterwards.
        TableView::setIndicatorHideDelay(0);
        auto* indicator = f.table->findChild<QScrollBar*>(QStringLiteral("scrollIndicator"));
        QVERIFY(indicator);
        QVERIFY(f.table->showsVerticalScrollIndicator());
        QVERIFY(!indicator->isVisible()); // at rest, none
        saveScreenshot(&f.window, "platform_tableview_barely_overflowing_at_rest");
        // A drag of 40 points up, within the 48 points of overflow.
        drag(f.table->viewport(), QPoint(100, 300), QPoint(100, 260));
        QVERIFY(f.table->contentOffsetY() > 0);
        QVERIFY(indicator->isVisible()); // while it moves
        QTRY_VERIFY(!indicator->isVisible());
        TableView::setIndicatorHideDelay(700);

        // A list that fits never shows one.
        Rows few = Rows::numbered(3);
        Fixture g(&few);
        auto* none = g.table->findChild<QScrollBar*>(QStringLiteral("scrollIndicator"));
        // Three rows take 132 of 568, so the list never overflows, whatever becomes of this
        // offset.
        g.table->setContentOffsetY(10);
        QVERIFY(!none->isVisible());
    }

    void scrolledOutCellIsHandedBackForReuse()
    {
        Rows rows = Rows::numbered(100);
        Fixture f(&rows);
        auto* first = static_cast<RowCell*>(f.table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(first);
        QCOMPARE(first->reuses, 0);

        // One row further: row 0 leaves, row 13 comes in and gets row 0's cell.
        f.table->setContentOffsetY(44);
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 0}), nullptr);
        // The recycled widget now serves row 13.
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 13}), first);
        QCOMPARE(first->reuses, 1);
        QCOMPARE(textOf(first), QString("row 13"));
        // Still 13 widgets: the row scrolled out gave its cell to the one scrolled in.
        QCOMPARE(f.table->cellWidgetCount(), 13);
    }

    void reloadDataShowsChangedRows()
    {
        Rows rows;
        rows.sections = {{"a", "b", "c", "d", "e"}};
        Fixture f(&rows);
        QCOMPARE(f.table->numberOfRowsInSection(0), 5);
        TableViewCell* fourth = f.table->cellForRowAtIndexPath({0, 3});
        QVERIFY(fourth);

        rows.sections = {{"x", "y", "z"}};
        f.table->reloadData();
        QCOMPARE(f.table->numberOfRowsInSection(0), 3);
        QCOMPARE(f.table->visibleCells().size(), 3);
        QCOMPARE(textOf(f.table->cellForRowAtIndexPath({0, 0})), QString("x"));
        QCOMPARE(textOf(f.table->cellForRowAtIndexPath({0, 2})), QString("z"));
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 3}), nullptr);
        // The old cell of row 3 is either hidden or serving one of the shown rows.
        QVERIFY(!fourth->isVisible() || f.table->visibleCells().contains(fourth));
        QCOMPARE(shownCellWidgets(f.table), 3);
        QCOMPARE(f.table->cellWidgetCount(), 5); // two wait in the queue
    }

    void variableHeightsPlaceRows_data()
    {
        QTest::addColumn<IndexPath>("path");
        QTest::addColumn<QRect>("rect");
        // Header view 100, section headers 22, rows 30 / 44 (default) / 60, then section 1.
        QTest::newRow("first row") << IndexPath{0, 0} << QRect(0, 122, 320, 30);
        QTest::newRow("default height") << IndexPath{0, 1} << QRect(0, 152, 320, 44);
        QTest::newRow("tall row") << IndexPath{0, 2} << QRect(0, 196, 320, 60);
        QTest::newRow("next section") << IndexPath{1, 0} << QRect(0, 278, 320, 44);
        // Section 1's header sits at 100 + 22 + 134 = 256, so its row 0 spans 278 to 322; row 1 is
        // 10.5 high and its QRect keeps 10.
        QTest::newRow("fractional") << IndexPath{1, 1} << QRect(0, 322, 320, 10);
    }

    void variableHeightsPlaceRows()
    {
        QFETCH(IndexPath, path);
        QFETCH(QRect, rect);
        Rows rows;
        rows.sections = {{"a", "b", "c"}, {"d", "e"}};
        rows.heights = {{{0, 0}, 30}, {{0, 2}, 60}, {{1, 1}, 10.5}};
        rows.sectionHeaderHeight = 22;
        rows.headerViews = true;
        Fixture f(&rows);
        auto* header = new QWidget;
        header->resize(320, 100);
        f.table->setTableHeaderView(header);

        QCOMPARE(f.table->rectForRowAtIndexPath(path), rect);
        QCOMPARE(f.table->rectForHeaderInSection(1), QRect(0, 256, 320, 22));
        // Section 0's rows sum to 30 + 44 + 60 = 134 and section 1's to 44 + 10.5 = 54.5.
        QCOMPARE(f.table->contentHeight(), 100 + 22 + 134 + 22 + 54.5);
        TableViewCell* cell = f.table->cellForRowAtIndexPath(path);
        QVERIFY(cell);
        // The cell stops one pixel short of its row: the separator line is drawn there.
        QCOMPARE(cell->geometry(), rect.adjusted(0, 0, 0, -1));
        // Hit testing at the row's middle finds the same path.
        QCOMPARE(f.table->indexPathForRowAtPoint(QPoint(5, rect.center().y())), path);
    }

    void headerAndFooterViewsFrameTheRows()
    {
        Rows rows = Rows::numbered(3);
        Fixture f(&rows);
        auto* header = new Label("header");
        header->resize(50, 80);
        auto* footer = new Label("footer");
        footer->resize(50, 48);
        f.table->setTableHeaderView(header);
        f.table->setTableFooterView(footer);

        // The header keeps its height but is stretched to the list's 320 width.
        QCOMPARE(header->geometry(), QRect(0, 0, 320, 80));
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 0})->y(), 80);
        // The footer follows three rows of 44 below the 80 high header.
        QCOMPARE(footer->geometry(), QRect(0, 80 + 3 * 44, 320, 48));
        QCOMPARE(f.table->contentHeight(), 80.0 + 3 * 44 + 48);

        // The rows follow a header that grows.
        header->resize(320, 120);
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 0})->y(), 120);
        QCOMPARE(footer->y(), 120 + 3 * 44);

        // Another footer replaces (and deletes) the previous one.
        QPointer<QWidget> old(footer);
        auto* empty = new QWidget;
        empty->resize(0, 0);
        f.table->setTableFooterView(empty);
        // The old footer is deleted later, so deferred deletions are flushed before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QCOMPARE(f.table->tableFooterView(), empty);
        // A zero-height footer adds nothing to the content height.
        QCOMPARE(f.table->contentHeight(), 120.0 + 3 * 44);
        saveScreenshot(&f.window, "platform_tableview_header_footer");
    }

    void sectionHeaderStaysAtTopWhileItsSectionShows()
    {
        Rows rows;
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << QString::number(i);
        rows.sections = {ten, ten};
        rows.sectionHeaderHeight = 22;
        rows.headerViews = true;
        // Two sections of ten 44 high rows, each under a 22 high header, in a 300 high list.
        Fixture f(&rows, 300);

        f.table->setContentOffsetY(100);
        auto headerAt = [&](int section) -> QWidget* {
            for (auto* label : f.table->viewport()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                if (label->isVisible() && label->text() == QString("section %1").arg(section))
                    return label;
            }
            return nullptr;
        };
        QVERIFY(headerAt(0));
        // At offset 100 the header of section 0 is pinned at the top of the view.
        QCOMPARE(headerAt(0)->y(), 0);
        // Section 0 ends at 22 + 440: its header is pushed up by section 1's.
        f.table->setContentOffsetY(450);
        // Section 1's header starts at 462, which is y 12 at offset 450, so section 0's header
        // sits just above it at y -10.
        QCOMPARE(headerAt(0)->y(), 462 - 22 - 450);
        QCOMPARE(headerAt(1)->y(), 462 - 450);
        saveScreenshot(&f.window, "platform_tableview_sections");
        // Scrolled away, the view of section 0 is gone; it is asked for again when it comes back.
        f.table->setContentOffsetY(600);
        // At offset 600 section 0 ended 138 points above the view, and its header view is gone.
        QVERIFY(!headerAt(0));
        const int made = rows.headerViewsMade;
        f.table->scrollToTop();
        QVERIFY(headerAt(0));
        QCOMPARE(rows.headerViewsMade, made + 1);
    }

    void tapSelectsTheRowUnderThePoint_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("row");
        // View y plus offset, divided by 44: the scrolled row gives 210 / 44, row 4, and the
        // bottom edge gives 767 / 44, row 17.
        QTest::newRow("top row") << 0 << 10 << 0;
        QTest::newRow("third row") << 0 << 100 << 2;
        QTest::newRow("scrolled") << 200 << 10 << 4;
        QTest::newRow("bottom edge") << 200 << 567 << 17;
    }

    void tapSelectsTheRowUnderThePoint()
    {
        QFETCH(int, offset);
        QFETCH(int, y);
        QFETCH(int, row);
        Rows rows = Rows::numbered(50);
        Fixture f(&rows);
        f.table->setContentOffsetY(offset);

        QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, QPoint(100, y));
        QCOMPARE(rows.selected, QList<IndexPath>({{0, row}}));
        QCOMPARE(f.table->indexPathForSelectedRow(), (IndexPath{0, row}));
        QVERIFY(f.table->cellForRowAtIndexPath({0, row})->isHighlighted());
        if (row == 2)
            saveScreenshot(&f.window, "platform_tableview_selected");

        f.table->deselectRowAtIndexPath({0, row}, true);
        QVERIFY(!f.table->cellForRowAtIndexPath({0, row})->isHighlighted());
        // (-1, -1) means no row is selected.
        QCOMPARE(f.table->indexPathForSelectedRow(), (IndexPath{-1, -1}));
    }

    void tapDoesNothingWhenSelectionIsOff()
    {
        Rows rows = Rows::numbered(5);
        Fixture f(&rows);
        f.table->setAllowsSelection(false);
        // y 60 is inside row 1.
        QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, QPoint(100, 60));
        QVERIFY(rows.selected.isEmpty());
        QVERIFY(!f.table->cellForRowAtIndexPath({0, 1})->isHighlighted());
        // Below the last row there is no row to tap.
        f.table->setAllowsSelection(true);
        // Five rows end at 220, so y 400 hits no row.
        QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, QPoint(100, 400));
        QVERIFY(rows.selected.isEmpty());
    }

    void dragScrollsAndDoesNotSelect()
    {
        Rows rows = Rows::numbered(50);
        Fixture f(&rows);
        QWidget* viewport = f.table->viewport();
        const QPoint start(160, 400);

        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start - QPoint(0, 20)); // past the drag distance: the drag begins
        QVERIFY(f.table->isDragging());
        // The drag has begun, so later moves are measured from this offset.
        const int began = f.table->contentOffsetY();
        QTest::mouseMove(viewport, start - QPoint(0, 120));
        QCOMPARE(f.table->contentOffsetY(), began + 100); // the content follows the finger
        QTest::mouseMove(viewport, start - QPoint(0, 170));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(0, 170));

        QVERIFY(!f.table->isDragging());
        // The finger went 170 up in all, 150 of them after the drag began.
        QCOMPARE(f.table->contentOffsetY(), began + 150);
        QCOMPARE(rows.dragStarts, 1);
        QVERIFY(rows.selected.isEmpty());
        for (TableViewCell* cell : f.table->visibleCells())
            QVERIFY(!cell->isHighlighted());
    }

    void pullPastTheTopSpringsBack()
    {
        Rows rows = Rows::numbered(50);
        Fixture f(&rows);
        f.table->setContentInset(QMargins(0, 5, 0, 50));
        // A top inset of 5 puts the resting offset at -5.
        QCOMPARE(f.table->contentOffsetY(), -5);
        int offsetAtRelease = 0;
        connect(f.table, &TableView::didEndDragging, this,
                [&] { offsetAtRelease = f.table->contentOffsetY(); });

        drag(f.table->viewport(), QPoint(160, 100), QPoint(160, 300));
        QVERIFY(offsetAtRelease < -50); // pulled down, at half the finger's speed
        QCOMPARE(f.table->contentOffsetY(), -5);

        // At the bottom the content ends 50 points above the bottom edge.
        f.table->setContentOffsetY(100000);
        // 50 rows of 44 plus the bottom inset of 50, less the 568 of the view, is the largest
        // offset, 1682.
        QCOMPARE(f.table->contentOffsetY(), 50 * 44 + 50 - 568);
    }

    void dragStartingOnAButtonScrollsWithoutClicking()
    {
        Rows rows = Rows::numbered(50);
        rows.buttonsInCells = true;
        Fixture f(&rows);
        auto* cell = static_cast<RowCell*>(f.table->cellForRowAtIndexPath({0, 5}));
        QSignalSpy clicks(cell->button, &QPushButton::clicked);

        // The press lands on the button; the moves and the release reach the list as the mouse goes on.
        QWidget* viewport = f.table->viewport();
        // The start point in viewport coordinates, so that the moves can be sent to the viewport.
        const QPoint start = cell->button->mapTo(viewport, QPoint(30, 15));
        QTest::mousePress(cell->button, Qt::LeftButton, {}, QPoint(30, 15));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(viewport, start - QPoint(0, 50 * i));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start - QPoint(0, 200));
        // The button never reports a click and is not left pressed once the list takes the drag.
        QCOMPARE(clicks.count(), 0);
        QVERIFY(!cell->button->isDown());
        QVERIFY(f.table->contentOffsetY() > 100);
        QVERIFY(rows.selected.isEmpty());
    }

    void buttonInsideACellGetsItsClick()
    {
        Rows rows = Rows::numbered(20);
        rows.buttonsInCells = true;
        Fixture f(&rows);
        auto* cell = static_cast<RowCell*>(f.table->cellForRowAtIndexPath({0, 3}));
        QSignalSpy clicks(cell->button, &QPushButton::clicked);

        QTest::mouseClick(cell->button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QVERIFY(rows.selected.isEmpty()); // the button took the touch, not the row
        QCOMPARE(f.table->contentOffsetY(), 0);
    }

    void swipeRevealsDeleteThatCommits_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // A null title leaves the delegate's default text.
        QTest::newRow("default") << QString() << QString("删除");
        QTest::newRow("own title") << QString("移除") << QString("移除");
    }

    void swipeRevealsDeleteThatCommits()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        Rows rows = Rows::numbered(6);
        rows.editableRows = {1, 2};
        rows.deleteTitle = title;
        Fixture f(&rows);
        QWidget* viewport = f.table->viewport();

        // A 130 point swipe left across row 1, with almost no vertical movement.
        drag(viewport, QPoint(250, 44 + 20), QPoint(120, 44 + 22));
        QAbstractButton* button = f.table->deleteConfirmationButton();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), shown);
        // The row slides left by the button's width, and the button ends flush with the right edge
        // at 319.
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 1})->x(), -button->width());
        QCOMPARE(button->geometry().right(), 319);
        // A sideways swipe does not scroll.
        QCOMPARE(f.table->contentOffsetY(), 0);
        saveScreenshot(&f.window, "platform_tableview_swipe_delete");

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rows.deleted, QList<IndexPath>({{0, 1}}));
        QCOMPARE(f.table->numberOfRowsInSection(0), 5);
        QCOMPARE(f.table->deleteConfirmationButton(), nullptr);
        // After the delete and reload, row 2's text moves up to index 1 and the row is back in
        // place.
        QCOMPARE(textOf(f.table->cellForRowAtIndexPath({0, 1})), QString("row 2"));
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 1})->x(), 0);
    }

    void swipeOnARowThatCannotBeEditedOrATapElsewhereDeletesNothing()
    {
        Rows rows = Rows::numbered(6);
        rows.editableRows = {1};
        Fixture f(&rows);
        QWidget* viewport = f.table->viewport();

        // Row 3 is not editable, so the swipe opens nothing.
        drag(viewport, QPoint(250, 3 * 44 + 20), QPoint(120, 3 * 44 + 20));
        QCOMPARE(f.table->deleteConfirmationButton(), nullptr);

        // Opened, then a tap on another row only closes it.
        drag(viewport, QPoint(250, 44 + 20), QPoint(120, 44 + 20));
        QVERIFY(f.table->deleteConfirmationButton());
        // y 186 lies in row 4.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(100, 4 * 44 + 10));
        QCOMPARE(f.table->deleteConfirmationButton(), nullptr);
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 1})->x(), 0);
        QVERIFY(rows.deleted.isEmpty());
        QVERIFY(rows.selected.isEmpty());
    }

    void wheelScrolls()
    {
        Rows rows = Rows::numbered(100);
        Fixture f(&rows);
        // One notch down, an angle delta of -120.
        QWheelEvent wheel(QPointF(100, 100), f.table->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.table->viewport(), &wheel);
        QVERIFY(f.table->contentOffsetY() > 0);
        // The first visible row is the one at the top of the view.
        QCOMPARE(f.table->indexPathsForVisibleRows().first(), f.table->indexPathForRowAtPoint(QPoint(0, 0)));

        f.table->setScrollEnabled(false);
        const int before = f.table->contentOffsetY();
        // With scrolling off, neither the wheel nor a drag moves the list.
        QCoreApplication::sendEvent(f.table->viewport(), &wheel);
        drag(f.table->viewport(), QPoint(100, 400), QPoint(100, 200));
        QCOMPARE(f.table->contentOffsetY(), before);
    }

    void resizeKeepsRowsLaidOut()
    {
        Rows rows = Rows::numbered(100);
        Fixture f(&rows);
        f.table->resize(200, 220);
        // 220 / 44 is exactly 5 rows, each as wide as the list.
        QCOMPARE(f.table->visibleCells().size(), 5);
        for (TableViewCell* cell : f.table->visibleCells())
            QCOMPARE(cell->width(), 200);
        // Row 4 starts at 4 * 44 = 176.
        QCOMPARE(f.table->rectForRowAtIndexPath({0, 4}), QRect(0, 176, 200, 44));
        f.table->resize(320, 568);
        QCOMPARE(f.table->visibleCells().size(), 13);
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 12})->width(), 320);
    }

    void separatorsAreInsetLinesUnlessTurnedOff()
    {
        Rows rows = Rows::numbered(3);
        Fixture f(&rows);
        f.table->setSeparatorColor(QColor(255, 0, 0));
        auto* empty = new QWidget;
        empty->resize(0, 0);
        // Any footer view, even an empty one, stops the lines of empty rows below the last row.
        f.table->setTableFooterView(empty);
        QImage image = f.table->viewport()->grab().toImage();
        // The line is the last pixel row of the first row, y 43, and starts after a left inset, so
        // x 5 still shows the cell's white.
        QCOMPARE(QColor(image.pixel(100, 43)), QColor(255, 0, 0));
        QCOMPARE(QColor(image.pixel(5, 43)), QColor(Qt::white)); // the inset shows the cell's colour
        QCOMPARE(QColor(image.pixel(100, 42)), QColor(Qt::white));
        // y 175 is where an empty fourth row's line would be.
        QCOMPARE(QColor(image.pixel(100, 4 * 44 - 1)), QColor(Qt::white)); // no lines under the last row

        // Without a footer view a plain list draws the lines of empty rows.
        f.table->setTableFooterView(nullptr);
        image = f.table->viewport()->grab().toImage();
        QCOMPARE(QColor(image.pixel(100, 4 * 44 - 1)), QColor(255, 0, 0));

        f.table->setSeparatorStyle(TableView::SeparatorStyle::None);
        // With no separators the cell fills the whole 44 points of its row.
        QCOMPARE(f.table->cellForRowAtIndexPath({0, 0})->height(), 44);
        image = f.table->viewport()->grab().toImage();
        QCOMPARE(QColor(image.pixel(100, 43)), QColor(Qt::white));
    }

    void defaultCellLooks()
    {
        QWidget window;
        window.resize(320, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(245, 245, 245));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* table = new TableView(QRect(0, 0, 320, 200), TableView::Style::Plain, &window);
        // A clear list, so the window's colour shows below its rows.
        table->setBackgroundColor(Qt::transparent);
        struct Looks : TableViewDataSource
        {
            int numberOfRowsInSection(TableView*, int) override { return 3; }
            TableViewCell* cellForRowAtIndexPath(TableView*, const IndexPath& path) override
            {
                const auto style = path.row == 0   ? TableViewCell::Style::Default
                                   : path.row == 1 ? TableViewCell::Style::Subtitle
                                                   : TableViewCell::Style::Value1;
                // A new cell with no identifier each time, so these cells are not reused.
                auto* cell = new TableViewCell(style, QString());
                cell->textLabel()->setText(QStringLiteral("标题 %1").arg(path.row));
                cell->detailTextLabel()->setText(QStringLiteral("详情"));
                cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
                return cell;
            }
        } looks;
        table->setDataSource(&looks);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        table->layoutIfNeeded();
        QCOMPARE(table->visibleCells().size(), 3);
        TableViewCell* value1 = table->cellForRowAtIndexPath({0, 2});
        QVERIFY(value1->detailTextLabel()->isVisible());
        // A Default-style cell hides its detail label even though it has text.
        QVERIFY(!table->cellForRowAtIndexPath({0, 0})->detailTextLabel()->isVisible());
        // The text stops before the chevron.
        QVERIFY(value1->textLabel()->geometry().right() < 320 - 15 - 8);
        const QImage image = table->grab().toImage();
        // Three rows end at 132, so y 150 shows the window's colour.
        QCOMPARE(QColor(image.pixel(100, 150)), QColor(245, 245, 245)); // the list is clear below its rows
        saveScreenshot(&window, "platform_tableview_cell_styles");
    }
};

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
