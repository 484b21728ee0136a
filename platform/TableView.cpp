#include "platform/TableView.h"

#include "platform/Application.h"
#include "platform/FocusChain.h"
#include "platform/FocusRing.h"
#include "platform/Palette.h"
#include "platform/Screen.h"
#include "platform/TableViewCell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <optional>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcTableView, "kestrune.platform")

namespace {
constexpr int kSeparatorInset = 15;
// Cells beyond this many waiting under one identifier are deleted rather than kept.
constexpr int kReuseQueueLimit = 64;
constexpr int kIndicatorWidth = 5;
constexpr int kMinDeleteButtonWidth = 74;
const QColor kDefaultSeparatorColor(200, 199, 204);
const QColor kGroupedBackground(239, 239, 244);
const QColor kHighlightColor(217, 217, 217); // as a highlighted cell paints itself
const QString kDefaultDeleteTitle = QStringLiteral("删除");

using RowKey = std::pair<int, int>;
RowKey keyOf(const IndexPath& indexPath)
{
    return {indexPath.section, indexPath.row};
}
IndexPath pathOf(const RowKey& key)
{
    return {key.first, key.second};
}
constexpr IndexPath kNoRow{-1, -1};

// A content height in points to whole pixels: rows tile without gaps even with fractional heights.
int pixel(double y)
{
    return int(std::floor(y + 1e-6));
}

struct SectionLayout
{
    int rows = 0;
    double top = 0; // below the table header view
    double headerHeight = 0;
    double footerHeight = 0;
    double uniformHeight = 0;
    // Row tops relative to the first row, rows + 1 entries; empty while every row has uniformHeight, so a
    // long list of equal rows costs nothing per row.
    std::vector<double> rowTops;

    double rowsTop() const { return top + headerHeight; }
    double rowY(int row) const { return rowTops.empty() ? row * uniformHeight : rowTops[size_t(row)]; }
    double rowsHeight() const { return rowY(rows); }
    double rowsBottom() const { return rowsTop() + rowsHeight(); }
    double bottom() const { return rowsBottom() + footerHeight; }
    // The row whose band holds y (relative to the first row), clamped to the rows.
    int rowAt(double y) const
    {
        if (rows == 0)
            return 0;
        int row = 0;
        if (rowTops.empty())
            row = uniformHeight > 0 ? int(y / uniformHeight) : 0;
        else
            row = int(std::upper_bound(rowTops.begin(), rowTops.end(), y) - rowTops.begin()) - 1;
        return std::clamp(row, 0, rows - 1);
    }
};

struct SectionView
{
    QPointer<QWidget> view;
    bool asked = false; // the delegate was asked (and may have answered none)
};
} // namespace

struct TableView::Private
{
    explicit Private(TableView* table) : q(table) {}

    TableView* q;

    // The model: counts and heights as the data source and delegate last gave them.
    std::vector<SectionLayout> sections;
    double sectionsHeight = 0;
    bool modelValid = false;

    int offset = 0; // content y at the top of the viewport
    QMargins inset;
    QColor separatorColor = kDefaultSeparatorColor;
    QColor backgroundColor;
    bool showsVertical = true;
    bool showsHorizontal = true;
    bool scrollEnabled = true;

    // Cells: the ones on screen by row, queues of hidden ones by identifier, and every one alive.
    std::map<RowKey, TableViewCell*> visible;
    QHash<TableViewCell*, IndexPath> indexOfCell;
    QHash<QString, QList<TableViewCell*>> reuseQueues;
    QHash<QString, std::function<TableViewCell*()>> factories;
    QSet<TableViewCell*> allCells;
    QList<QPointer<TableViewCell>> handedOut; // dequeued since the last layout
    std::map<int, SectionView> sectionHeaders;
    std::map<int, SectionView> sectionFooters;

    bool inLayout = false;
    bool layoutAgain = false;
    bool reloadPending = false;
    bool layoutScheduled = false;
    bool offsetMoved = false;
    bool syncingScrollBar = false;
    QScrollBar* indicator = nullptr;
    // As on a phone, the indicator shows while the list moves and goes a moment after it stops.
    QTimer* indicatorHideTimer = nullptr;
    std::optional<int> indicatorOffset; // the offset when the indicator was last synced

    IndexPath selected = kNoRow;
    // The row the keyboard is on while the list has the focus; it carries the focus ring.
    IndexPath focusRow = kNoRow;
    bool focusEntering = false; // the focus just came: the ring starts on a row in view

    // The gesture of the left mouse button, seen for the viewport and everything inside it.
    enum class Gesture { None, Pending, Scrolling, Swiping, Swallowed, PassThrough };
    Gesture gesture = Gesture::None;
    QPoint pressGlobal;
    QPointer<QWidget> pressTarget;
    bool tapCandidate = false;
    IndexPath pressedRow = kNoRow;
    int anchorOffset = 0;
    int anchorGlobalY = 0;
    QEvent::Type lastType = QEvent::None;
    quint64 lastTimestamp = 0;
    QPointF lastGlobal;
    bool sendingCancel = false;

    // Swipe to delete: the row slid to the left, how far, and whether it stays open.
    IndexPath editRow = kNoRow;
    int editShift = 0;
    bool editRevealed = false;
    QPushButton* deleteButton = nullptr;

    // --- model -------------------------------------------------------------------------------------------
    void ensureModel()
    {
        if (modelValid)
            return;
        modelValid = true;
        sections.clear();
        sectionsHeight = 0;
        TableViewDataSource* source = q->m_dataSource;
        TableViewDelegate* delegate = q->m_delegate;
        const int count = source ? qMax(0, source->numberOfSectionsInTableView(q)) : 0;
        sections.resize(size_t(count));
        double y = 0;
        const double rowHeight = qMax<qreal>(0, q->m_rowHeight);
        for (int s = 0; s < count; ++s) {
            SectionLayout& section = sections[size_t(s)];
            section.top = y;
            section.rows = qMax(0, source->numberOfRowsInSection(q, s));
            const qreal header = delegate ? delegate->heightForHeaderInSection(q, s) : -1;
            section.headerHeight = header >= 0 ? header : qMax<qreal>(0, q->m_sectionHeaderHeight);
            const qreal footer = delegate ? delegate->heightForFooterInSection(q, s) : -1;
            section.footerHeight = footer >= 0 ? footer : qMax<qreal>(0, q->m_sectionFooterHeight);
            section.uniformHeight = rowHeight;
            if (delegate) {
                for (int r = 0; r < section.rows; ++r) {
                    qreal h = delegate->heightForRowAtIndexPath(q, {s, r});
                    h = h < 0 ? rowHeight : h;
                    if (section.rowTops.empty() && h != rowHeight) {
                        section.rowTops.resize(size_t(section.rows) + 1);
                        for (int i = 0; i <= r; ++i)
                            section.rowTops[size_t(i)] = i * rowHeight;
                    }
                    if (!section.rowTops.empty())
                        section.rowTops[size_t(r) + 1] = section.rowTops[size_t(r)] + h;
                }
            }
            y = section.bottom();
        }
        sectionsHeight = y;
    }

    bool isValidRow(const IndexPath& p) const
    {
        return p.section >= 0 && p.section < int(sections.size()) && p.row >= 0 &&
               p.row < sections[size_t(p.section)].rows;
    }

    double headerHeight() const { return q->m_tableHeaderView ? q->m_tableHeaderView->height() : 0; }
    double footerHeight() const { return q->m_tableFooterView ? q->m_tableFooterView->height() : 0; }
    double contentHeight() const { return headerHeight() + sectionsHeight + footerHeight(); }
    int viewportWidth() const { return q->viewport()->width(); }
    int viewportHeight() const { return q->viewport()->height(); }
    int minOffset() const { return -inset.top(); }
    int maxOffset() const
    {
        return qMax(minOffset(), int(std::ceil(contentHeight() - 1e-6)) + inset.bottom() - viewportHeight());
    }

    QRect rowRect(const RowKey& key) const
    {
        const SectionLayout& section = sections[size_t(key.first)];
        const double top = headerHeight() + section.rowsTop() + section.rowY(key.second);
        const double bottom = headerHeight() + section.rowsTop() + section.rowY(key.second + 1);
        return QRect(0, pixel(top), viewportWidth(), pixel(bottom) - pixel(top));
    }

    // How much of the rows of `rect`'s section (content coordinates) the section's header covers while a
    // plain list keeps it pinned at the top: a row scrolled up to the top must lie below it to be seen.
    int pinnedOver(const QRect& rect) const
    {
        const double local = rect.top() - headerHeight();
        if (q->m_style != Style::Plain || sections.empty() || local < 0)
            return 0;
        const SectionLayout& section = sections[size_t(sectionAt(local))];
        return local < section.rowsTop() ? 0 : int(std::ceil(section.headerHeight));
    }

    // Whether the row shows whole: below what is pinned over it, above what covers the list's bottom.
    bool inSight(const RowKey& key) const
    {
        const QRect r = rowRect(key);
        return r.top() >= offset + inset.top() + pinnedOver(r) &&
               r.bottom() + 1 <= offset + viewportHeight() - coveredAtBottom();
    }

    // After a page: the focused row that went out of sight gives the focus to the first row in sight (the
    // last, going up), so that the ring stays where the user looks. Where no row is whole in sight (a header
    // taller than the list), the page goes only as far as shows the row nearest to what it showed.
    void keepFocusedRowInSight(bool down)
    {
        layout();
        if (!isValidRow(focusRow) || inSight(keyOf(focusRow)) || visible.empty())
            return;
        std::optional<RowKey> pick;
        for (const auto& [key, cell] : visible) {
            if (!inSight(key))
                continue;
            pick = key;
            if (down)
                break;
        }
        if (pick) {
            focusRow = pathOf(*pick);
            layout();
            return;
        }
        focusOn(pathOf(down ? visible.rbegin()->first : visible.begin()->first));
    }

    // The section whose band holds y (below the table header view), clamped to the sections.
    int sectionAt(double y) const
    {
        if (sections.empty())
            return 0;
        auto it = std::upper_bound(sections.begin(), sections.end(), y,
                                   [](double value, const SectionLayout& s) { return value < s.top; });
        return std::clamp(int(it - sections.begin()) - 1, 0, int(sections.size()) - 1);
    }

    IndexPath rowAtContentY(double y) const
    {
        const double local = y - headerHeight();
        if (sections.empty() || local < 0)
            return kNoRow;
        const int s = sectionAt(local);
        const SectionLayout& section = sections[size_t(s)];
        const double inRows = local - section.rowsTop();
        if (inRows < 0 || inRows >= section.rowsHeight())
            return kNoRow;
        return {s, section.rowAt(inRows)};
    }

    // Rows with a height that meet the content band [top, bottom), in order.
    std::vector<RowKey> rowsBetween(double top, double bottom) const
    {
        std::vector<RowKey> rows;
        const double from = top - headerHeight();
        const double to = bottom - headerHeight();
        for (int s = sectionAt(qMax(0.0, from)); s < int(sections.size()); ++s) {
            const SectionLayout& section = sections[size_t(s)];
            if (section.top >= to)
                break;
            const double start = qMax(from, section.rowsTop()) - section.rowsTop();
            const double end = qMin(to, section.rowsBottom()) - section.rowsTop();
            if (end <= start)
                continue;
            for (int r = section.rowAt(start); r < section.rows && section.rowY(r) < end; ++r) {
                if (pixel(section.rowsTop() + section.rowY(r + 1)) >
                    pixel(section.rowsTop() + section.rowY(r)))
                    rows.push_back({s, r});
            }
        }
        return rows;
    }

    // --- cells -------------------------------------------------------------------------------------------
    void adopt(TableViewCell* cell)
    {
        if (!allCells.contains(cell)) {
            allCells.insert(cell);
            QObject::connect(cell, &QObject::destroyed, q, [this, cell] { forget(cell); });
        }
        if (cell->parentWidget() != q->viewport())
            cell->setParent(q->viewport());
    }

    void forget(TableViewCell* cell)
    {
        allCells.remove(cell);
        if (indexOfCell.contains(cell))
            visible.erase(keyOf(indexOfCell.take(cell)));
        for (QList<TableViewCell*>& queue : reuseQueues)
            queue.removeAll(cell);
    }

    void enqueue(TableViewCell* cell)
    {
        cell->hide();
        const QString identifier = cell->reuseIdentifier();
        QList<TableViewCell*>& queue = reuseQueues[identifier];
        if (identifier.isEmpty() || queue.size() >= kReuseQueueLimit) {
            cell->deleteLater();
            return;
        }
        if (!queue.contains(cell))
            queue.append(cell);
    }

    TableViewCell* obtainCell(const RowKey& key)
    {
        TableViewCell* cell =
            q->m_dataSource ? q->m_dataSource->cellForRowAtIndexPath(q, pathOf(key)) : nullptr;
        if (!cell) {
            qCWarning(lcTableView) << "no cell for row" << key.first << key.second
                                   << "- showing an empty one";
            cell = new TableViewCell;
        }
        if (indexOfCell.contains(cell)) {
            // Handed out for another row as well: it moves here.
            visible.erase(keyOf(indexOfCell.take(cell)));
        }
        for (QList<TableViewCell*>& queue : reuseQueues)
            queue.removeAll(cell);
        adopt(cell);
        return cell;
    }

    // --- layout ------------------------------------------------------------------------------------------
    void scheduleLayout()
    {
        if (layoutScheduled)
            return;
        layoutScheduled = true;
        QTimer::singleShot(0, q, [this] {
            layoutScheduled = false;
            layout();
        });
    }

    void layout()
    {
        if (inLayout) {
            layoutAgain = true;
            return;
        }
        inLayout = true;
        for (int round = 0; round < 4; ++round) {
            layoutAgain = false;
            if (reloadPending)
                dropEverything();
            layoutOnce();
            if (!layoutAgain)
                break;
        }
        inLayout = false;
        followFocus();
        if (offsetMoved) {
            offsetMoved = false;
            notifyScrolled();
        }
    }

    // --- keyboard ----------------------------------------------------------------------------------------
    // The rows take the focus from the keyboard (Tab; not a click, which taps a row) while there is one to
    // select; the ring goes on the focused row's cell, wherever the rows have scrolled.
    void followFocus()
    {
        const bool selectable = q->m_allowsSelection && firstRow().isValid();
        q->setFocusPolicy(selectable ? Qt::TabFocus : Qt::NoFocus);
        // A screen opened by a key waits for its rows to put the focus on them.
        if (selectable && !q->hasFocus() && q->isVisible())
            Screen::offerFocus(q);
        if (!q->hasFocus())
            return;
        const bool entering = focusEntering && q->isVisible();
        if (entering) {
            focusEntering = false;
            if (!visible.count(keyOf(focusRow)))
                focusRow = entryRow();
        }
        if (!isValidRow(focusRow))
            focusRow = selectable ? lastRowUpTo(focusRow) : kNoRow;
        auto it = visible.find(keyOf(focusRow));
        FocusRing::setTarget(q, it == visible.end() ? nullptr : it->second, true);
        // Tab came to a row that is not wholly in view (all lie below the fold, under a tall header, or the
        // first one is cut by the list's edge): it scrolls into view, as any stop does, once this layout is
        // done.
        const bool whole = it != visible.end() && q->viewport()->rect().contains(it->second->geometry());
        if (entering && !whole && isValidRow(focusRow))
            QMetaObject::invokeMethod(
                q,
                [table = QPointer<TableView>(q), row = focusRow] {
                    if (table && table->hasFocus() && table->focusedRow() == row)
                        table->scrollToRowAtIndexPath(row);
                },
                Qt::QueuedConnection);
    }

    IndexPath firstRow() const { return stepRow({0, -1}, 1); }

    // The row `step` rows (1 or -1) from `from`, across sections; invalid past either end.
    IndexPath stepRow(IndexPath from, int step) const
    {
        int s = from.section;
        int r = from.row + step;
        while (s >= 0 && s < int(sections.size())) {
            if (r >= 0 && r < sections[size_t(s)].rows)
                return {s, r};
            s += step;
            if (s >= 0 && s < int(sections.size()))
                r = step > 0 ? 0 : sections[size_t(s)].rows - 1;
        }
        return kNoRow;
    }

    // After a reload took rows away: the last row at or before where the focus was.
    IndexPath lastRowUpTo(IndexPath at) const
    {
        IndexPath best = firstRow();
        for (IndexPath p = best; p.isValid(); p = stepRow(p, 1)) {
            if (p.section > at.section || (p.section == at.section && p.row > at.row))
                break;
            best = p;
        }
        return best;
    }

    // Where the keyboard enters the rows: the selected row when it is in view, else the first row wholly in
    // view. The list does not move for it: Qt also hands the focus on when a focused widget hides, as a row
    // scrolls out.
    IndexPath entryRow() const
    {
        const int top = offset + inset.top();
        if (isValidRow(selected) && visible.count(keyOf(selected)) && rowRect(keyOf(selected)).top() >= top)
            return selected;
        for (const auto& [key, cell] : visible) {
            if (rowRect(key).top() >= top)
                return pathOf(key);
        }
        return visible.empty() ? firstRow() : pathOf(visible.begin()->first);
    }

    // How far up from the viewport's bottom edge the screen lays a view of its own over the whole width of
    // the list (an advertisement banner, a reply bar): rows under it cannot be seen. The bottom inset is not
    // this: it is only room to scroll the last rows up from under such a view, and the screens keep it
    // whether or not the view is there.
    int coveredAtBottom() const
    {
        QWidget* parent = q->parentWidget();
        if (!parent)
            return 0;
        const QRect band(q->viewport()->mapTo(parent, QPoint(0, 0)), q->viewport()->size());
        int covered = 0;
        bool above = false;
        // A parent's children are in stacking order, the topmost last.
        for (QObject* child : parent->children()) {
            if (child == q) {
                above = true;
                continue;
            }
            auto* view = qobject_cast<QWidget*>(child);
            if (!above || !view || view->isWindow() || !view->isVisibleTo(parent))
                continue;
            const QRect over = view->geometry() & band;
            if (over.bottom() == band.bottom() && over.width() == band.width())
                covered = qMax(covered, over.height());
        }
        return covered;
    }

    void focusOn(const IndexPath& row)
    {
        focusRow = row;
        q->scrollToRowAtIndexPath(row);
        layout();
    }

    void dropEverything()
    {
        reloadPending = false;
        modelValid = false;
        selected = kNoRow;
        tapCandidate = false;
        pressedRow = kNoRow;
        resetEditing();
        for (const auto& [key, cell] : visible) {
            indexOfCell.remove(cell);
            enqueue(cell);
        }
        visible.clear();
        dropSectionViews(sectionHeaders);
        dropSectionViews(sectionFooters);
    }

    static void dropSectionViews(std::map<int, SectionView>& views)
    {
        for (auto& [section, entry] : views) {
            if (entry.view) {
                entry.view->hide();
                entry.view->deleteLater();
            }
        }
        views.clear();
    }

    void syncScrollBars()
    {
        const int minO = minOffset();
        const int maxO = maxOffset();
        syncingScrollBar = true;
        for (QScrollBar* bar : {q->verticalScrollBar(), indicator}) {
            bar->setRange(0, maxO - minO);
            bar->setPageStep(qMax(1, viewportHeight()));
            bar->setSingleStep(20);
            bar->setValue(std::clamp(offset - minO, 0, maxO - minO));
        }
        const bool moved = indicatorOffset && *indicatorOffset != offset;
        indicatorOffset = offset;
        if (!showsVertical || maxO <= minO) {
            indicator->hide();
        } else if (moved && q->isVisible()) {
            indicator->show();
            indicator->raise();
            indicatorHideTimer->start(TableView::indicatorHideDelay());
        }
        syncingScrollBar = false;
    }

    void hideIndicatorUnlessHeld()
    {
        // Held by the mouse (dragged or pointed at), it stays.
        if (indicator->isSliderDown() || indicator->underMouse()) {
            indicatorHideTimer->start(TableView::indicatorHideDelay());
            return;
        }
        indicator->hide();
    }

    void layoutOnce()
    {
        ensureModel();
        if (gesture != Gesture::Scrolling) {
            const int clamped = std::clamp(offset, minOffset(), maxOffset());
            if (clamped != offset) {
                offset = clamped;
                offsetMoved = true;
            }
        }
        syncScrollBars();
        if (!q->isVisible())
            return; // laid out when shown, with the viewport's real size

        QWidget* viewport = q->viewport();
        const int width = viewportWidth();
        const double top = offset;
        const double bottom = offset + viewportHeight();

        if (QWidget* header = q->m_tableHeaderView)
            header->setGeometry(0, -offset, width, header->height());

        // Rows that left the band give their cells back before the new rows ask for cells.
        const std::vector<RowKey> rows = rowsBetween(top, bottom);
        for (auto it = visible.begin(); it != visible.end();) {
            if (!std::binary_search(rows.begin(), rows.end(), it->first)) {
                indexOfCell.remove(it->second);
                enqueue(it->second);
                it = visible.erase(it);
            } else {
                ++it;
            }
        }
        const bool separators = q->m_separatorStyle != SeparatorStyle::None;
        for (const RowKey& key : rows) {
            if (reloadPending)
                return;
            TableViewCell* cell = nullptr;
            bool fresh = false;
            if (auto it = visible.find(key); it != visible.end()) {
                cell = it->second;
            } else {
                cell = obtainCell(key);
                if (reloadPending || !modelValid)
                    return; // the data source changed the table while building a cell: start over
                visible[key] = cell;
                indexOfCell.insert(cell, pathOf(key));
                fresh = true;
            }
            QRect r = rowRect(key).translated(0, -offset);
            if (separators)
                r.setHeight(qMax(0, r.height() - 1));
            const int x = pathOf(key) == editRow ? editShift : 0;
            cell->setGeometry(x, r.y(), width, r.height());
            if (fresh) {
                TableView::layoutCellSubviews(cell);
                cell->setHighlighted(q->m_allowsSelection && (pathOf(key) == selected ||
                                                              (tapCandidate && pathOf(key) == pressedRow)));
                cell->show();
            }
        }
        // Cells dequeued but not used for any row go back to their queue.
        for (const QPointer<TableViewCell>& cell : std::as_const(handedOut)) {
            if (cell && !indexOfCell.contains(cell))
                enqueue(cell);
        }
        handedOut.clear();

        layoutSectionViews(top, bottom, width);
        layoutDeleteButton(width);

        if (QWidget* footer = q->m_tableFooterView) {
            const int y = pixel(headerHeight() + sectionsHeight) - offset;
            footer->setGeometry(0, y, width, footer->height());
        }
        viewport->update();
    }

    void layoutSectionViews(double top, double bottom, int width)
    {
        std::map<int, SectionView> headers;
        std::map<int, SectionView> footers;
        const double base = headerHeight();
        const bool sticky = q->m_style == Style::Plain;
        for (int s = sectionAt(qMax(0.0, top - base)); s < int(sections.size()); ++s) {
            const SectionLayout& section = sections[size_t(s)];
            if (base + section.top >= bottom)
                break;
            if (section.headerHeight > 0) {
                double y = base + section.top;
                if (sticky) {
                    // A plain list keeps the header of the section at the top in view until the section ends.
                    const double pinned =
                        qMin(double(offset + inset.top()), base + section.bottom() - section.headerHeight);
                    y = qMax(y, pinned);
                }
                if (y < bottom && y + section.headerHeight > top)
                    placeSectionView(sectionHeaders, headers, s, true, y, section.headerHeight, width);
            }
            if (section.footerHeight > 0) {
                const double y = base + section.rowsBottom();
                if (y < bottom && y + section.footerHeight > top)
                    placeSectionView(sectionFooters, footers, s, false, y, section.footerHeight, width);
            }
        }
        // Views of sections out of view are deleted; they are asked for again when the section comes back.
        dropSectionViews(sectionHeaders);
        dropSectionViews(sectionFooters);
        sectionHeaders = std::move(headers);
        sectionFooters = std::move(footers);
    }

    void placeSectionView(std::map<int, SectionView>& current, std::map<int, SectionView>& kept, int s,
                          bool header, double y, double height, int width)
    {
        SectionView entry;
        if (auto it = current.find(s); it != current.end()) {
            entry = it->second;
            current.erase(it);
        }
        if (!entry.asked) {
            entry.asked = true;
            if (TableViewDelegate* delegate = q->m_delegate)
                entry.view =
                    header ? delegate->viewForHeaderInSection(q, s) : delegate->viewForFooterInSection(q, s);
            if (entry.view && entry.view->parentWidget() != q->viewport())
                entry.view->setParent(q->viewport());
        }
        if (QWidget* view = entry.view) {
            view->setGeometry(0, pixel(y) - offset, width, pixel(y + height) - pixel(y));
            view->show();
            view->raise();
        }
        kept[s] = entry;
    }

    // --- scrolling ---------------------------------------------------------------------------------------
    void setOffset(int y, bool allowOverscroll)
    {
        if (!allowOverscroll)
            y = std::clamp(y, minOffset(), maxOffset());
        if (y == offset)
            return;
        offset = y;
        offsetMoved = true;
        layout();
    }

    void notifyScrolled()
    {
        QPointer<TableView> guard(q);
        emit q->contentOffsetChanged(offset);
        if (guard && q->m_delegate)
            q->m_delegate->scrollViewDidScroll(q);
    }

    // --- taps and gestures -------------------------------------------------------------------------------
    bool filterMouse(QWidget* receiver, QMouseEvent* event)
    {
        // Hovering (moves without a gesture) is the common case: out at once.
        if (sendingCancel || (event->type() == QEvent::MouseMove && gesture == Gesture::None))
            return false;
        QWidget* viewport = q->viewport();
        if (receiver != viewport && !viewport->isAncestorOf(receiver))
            return false;
        for (QWidget* w = receiver; w && w != viewport; w = w->parentWidget()) {
            if (qobject_cast<TableView*>(w))
                return false; // a list inside a row handles its own gestures
        }
        // Qt hands a mouse event that a widget ignored on to its parents as copies: see each event once.
        if (event->type() == lastType && event->timestamp() == lastTimestamp &&
            event->globalPosition() == lastGlobal)
            return false;
        lastType = event->type();
        lastTimestamp = event->timestamp();
        lastGlobal = event->globalPosition();

        const QPoint global = event->globalPosition().toPoint();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (event->button() != Qt::LeftButton)
                return false;
            if (editRevealed) {
                if (receiver == deleteButton || deleteButton->isAncestorOf(receiver)) {
                    gesture = Gesture::PassThrough;
                    return false;
                }
                // A touch anywhere else only closes the open row.
                endEditing();
                gesture = Gesture::Swallowed;
                return true;
            }
            gesture = Gesture::Pending;
            pressGlobal = global;
            pressTarget = receiver;
            tapCandidate = false;
            pressedRow = kNoRow;
            return false;
        case QEvent::MouseMove:
            if (!(event->buttons() & Qt::LeftButton))
                return false;
            switch (gesture) {
            case Gesture::None:
            case Gesture::PassThrough:
                return false;
            case Gesture::Swallowed:
                return true;
            case Gesture::Pending: {
                const QPoint delta = global - pressGlobal;
                if (delta.manhattanLength() < QApplication::startDragDistance())
                    return false;
                const IndexPath row = q->indexPathForRowAtPoint(viewport->mapFromGlobal(pressGlobal));
                const bool leftwards = delta.x() < 0 && std::abs(delta.x()) > std::abs(delta.y());
                QPointer<TableView> guard(q);
                if (leftwards && row.isValid() && q->m_dataSource &&
                    q->m_dataSource->canEditRowAtIndexPath(q, row)) {
                    if (!guard)
                        return true;
                    beginSwipe(row);
                } else if (scrollEnabled) {
                    beginScroll(global);
                    if (!guard)
                        return true;
                } else {
                    cancelTap();
                    gesture = Gesture::PassThrough;
                    return false;
                }
                cancelPressTarget();
                break;
            }
            case Gesture::Scrolling:
            case Gesture::Swiping:
                break;
            }
            if (gesture == Gesture::Scrolling)
                dragTo(global);
            else if (gesture == Gesture::Swiping)
                swipeTo(global);
            return true;
        case QEvent::MouseButtonRelease: {
            if (event->button() != Qt::LeftButton)
                return false;
            const Gesture ended = gesture;
            gesture = Gesture::None;
            switch (ended) {
            case Gesture::Scrolling:
                endScroll();
                return true;
            case Gesture::Swiping:
                endSwipe();
                return true;
            case Gesture::Swallowed:
                return true;
            default:
                return false; // a tap goes on to the widget pressed (and to the viewport for a row)
            }
        }
        default:
            return false;
        }
    }

    // Tells the widget that took the press (a button of a row, say) that the touch became a drag, so it
    // does not click.
    void cancelPressTarget()
    {
        QWidget* target = pressTarget;
        pressTarget = nullptr;
        if (!target || target == q->viewport())
            return;
        const QPointF away(-100000, -100000);
        QMouseEvent cancel(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
        sendingCancel = true;
        QCoreApplication::sendEvent(target, &cancel);
        sendingCancel = false;
    }

    void beginTap(const QPoint& viewportPos)
    {
        QWidget* child = q->viewport()->childAt(viewportPos);
        while (child && child->parentWidget() != q->viewport())
            child = child->parentWidget();
        auto* cell = qobject_cast<TableViewCell*>(child);
        if (!cell || !indexOfCell.contains(cell))
            return;
        tapCandidate = true;
        pressedRow = indexOfCell.value(cell);
        if (q->m_allowsSelection)
            cell->setHighlighted(true);
    }

    void cancelTap()
    {
        if (tapCandidate && pressedRow != selected) {
            if (TableViewCell* cell = q->cellForRowAtIndexPath(pressedRow))
                cell->setHighlighted(false);
        }
        tapCandidate = false;
        pressedRow = kNoRow;
    }

    void finishTap()
    {
        if (!tapCandidate)
            return;
        const IndexPath row = pressedRow;
        tapCandidate = false;
        pressedRow = kNoRow;
        if (q->m_allowsSelection && visible.count(keyOf(row)))
            q->selectRowAtIndexPath(row);
    }

    void beginScroll(const QPoint& global)
    {
        cancelTap();
        endEditing();
        gesture = Gesture::Scrolling;
        anchorOffset = offset;
        anchorGlobalY = global.y();
        if (q->m_delegate)
            q->m_delegate->scrollViewWillBeginDragging(q);
    }

    void dragTo(const QPoint& global)
    {
        int y = anchorOffset - (global.y() - anchorGlobalY);
        const int minO = minOffset();
        // Pulled past the top the content follows at half the speed, as a finger feels it on a phone.
        if (y < minO)
            y = minO - (minO - y) / 2;
        y = qMin(y, maxOffset());
        setOffset(y, true);
    }

    void endScroll()
    {
        QPointer<TableView> guard(q);
        emit q->didEndDragging();
        if (guard)
            setOffset(offset, false);
    }

    QString deleteTitle(const IndexPath& row)
    {
        QString title = q->m_delegate ? q->m_delegate->titleForDeleteConfirmationButton(q, row) : QString();
        return title.isEmpty() ? kDefaultDeleteTitle : title;
    }

    void beginSwipe(const IndexPath& row)
    {
        cancelTap();
        endEditing();
        gesture = Gesture::Swiping;
        if (!deleteButton) {
            deleteButton = new QPushButton(q->viewport());
            deleteButton->setObjectName(QStringLiteral("deleteConfirmationButton"));
            deleteButton->setFocusPolicy(Qt::NoFocus);
            deleteButton->setStyleSheet(
                Palette::filledButton(Palette::kDelete, 0, Palette::kSizeBody, Palette::kDeletePressed));
            QObject::connect(deleteButton, &QPushButton::clicked, q, [this] { commitDelete(); });
        }
        deleteButton->setText(deleteTitle(row));
        const int textWidth = deleteButton->fontMetrics().horizontalAdvance(deleteButton->text());
        deleteButton->resize(qMax(kMinDeleteButtonWidth, textWidth + 30), deleteButton->height());
        editRow = row;
        editShift = 0;
        editRevealed = false;
    }

    void swipeTo(const QPoint& global)
    {
        if (!editRow.isValid())
            return; // the list reloaded under the finger
        editShift = std::clamp(global.x() - pressGlobal.x(), -deleteButton->width(), 0);
        layout();
    }

    void endSwipe()
    {
        if (editRow.isValid() && editShift <= -deleteButton->width() / 2) {
            editShift = -deleteButton->width();
            editRevealed = true;
            layout();
        } else {
            endEditing();
        }
    }

    void resetEditing()
    {
        editRow = kNoRow;
        editShift = 0;
        editRevealed = false;
        if (deleteButton)
            deleteButton->hide();
    }

    void endEditing()
    {
        if (!editRow.isValid())
            return;
        const IndexPath row = editRow;
        resetEditing();
        if (TableViewCell* cell = q->cellForRowAtIndexPath(row))
            cell->move(0, cell->y());
    }

    void layoutDeleteButton(int width)
    {
        if (!editRow.isValid() || !deleteButton)
            return;
        TableViewCell* cell = q->cellForRowAtIndexPath(editRow);
        if (!cell) {
            resetEditing(); // the row scrolled away or is gone
            return;
        }
        deleteButton->setGeometry(width - deleteButton->width(), cell->y(), deleteButton->width(),
                                  cell->height());
        deleteButton->stackUnder(cell);
        deleteButton->show();
    }

    void commitDelete()
    {
        const IndexPath row = editRow;
        endEditing();
        if (row.isValid() && q->m_dataSource)
            q->m_dataSource->commitDeleteForRowAtIndexPath(q, row);
    }
};

int TableViewDataSource::numberOfSectionsInTableView(TableView*)
{
    return 1;
}
bool TableViewDataSource::canEditRowAtIndexPath(TableView*, const IndexPath&)
{
    return false;
}
void TableViewDataSource::commitDeleteForRowAtIndexPath(TableView*, const IndexPath&) {}
qreal TableViewDelegate::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return -1;
}
qreal TableViewDelegate::heightForHeaderInSection(TableView*, int)
{
    return -1;
}
qreal TableViewDelegate::heightForFooterInSection(TableView*, int)
{
    return -1;
}
QWidget* TableViewDelegate::viewForHeaderInSection(TableView*, int)
{
    return nullptr;
}
QWidget* TableViewDelegate::viewForFooterInSection(TableView*, int)
{
    return nullptr;
}
void TableViewDelegate::didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
QString TableViewDelegate::titleForDeleteConfirmationButton(TableView*, const IndexPath&)
{
    return kDefaultDeleteTitle;
}
void TableViewDelegate::scrollViewDidScroll(TableView*) {}
void TableViewDelegate::scrollViewWillBeginDragging(TableView*) {}

TableView::TableView(QWidget* parent, Style style)
    : QAbstractScrollArea(parent), d(new Private(this)), m_style(style)
{
    setFrameShape(QFrame::NoFrame);
    // Focus comes once there are rows to select; the ring marks the focused row, not the list.
    setFocusPolicy(Qt::NoFocus);
    FocusRing::setTarget(this, nullptr, true);
    // The built-in bars never take room from the rows; the thin indicator below is laid over them instead.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Window);
    setBackgroundColor(style == Style::Grouped ? kGroupedBackground : QColor(Qt::white));

    d->indicator = new QScrollBar(Qt::Vertical, this);
    d->indicator->setObjectName(QStringLiteral("scrollIndicator"));
    d->indicator->setFocusPolicy(Qt::NoFocus);
    d->indicator->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 5px; margin: 0; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(Palette::css(Palette::kScrollHandle)));
    d->indicator->hide();
    d->indicatorHideTimer = new QTimer(this);
    d->indicatorHideTimer->setSingleShot(true);
    connect(d->indicatorHideTimer, &QTimer::timeout, this, [this] {
        if (d)
            d->hideIndicatorUnlessHeld();
    });
    connect(d->indicator, &QScrollBar::valueChanged, this, [this](int value) {
        if (d && !d->syncingScrollBar) {
            d->endEditing();
            d->setOffset(value + d->minOffset(), false);
        }
    });
    // Mouse presses on widgets inside rows (buttons, labels) are watched too, so that a drag starting on them
    // scrolls the list.
    qApp->installEventFilter(this);
}

TableView::TableView(const QRect& frame, Style style, QWidget* parent) : TableView(parent, style)
{
    setGeometry(frame);
}

TableView::~TableView()
{
    qApp->removeEventFilter(this);
    for (TableViewCell* cell : std::as_const(d->allCells))
        disconnect(cell, nullptr, this, nullptr);
    delete d;
    d = nullptr;
    // The screen's rows go with the list: a reply's texts of megabytes, freed in blocks the heap keeps
    // (470 rows of 64 Ki characters left 38 MiB with the app after leaving their list).
    Application::releaseFreedMemoryWhenIdle();
}

void TableView::layoutCellSubviews(TableViewCell* cell)
{
    cell->layoutSubviews();
}

void TableView::adoptReuseIdentifier(TableViewCell* cell, const QString& identifier)
{
    if (cell->m_reuseIdentifier.isEmpty())
        cell->m_reuseIdentifier = identifier;
}

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    d->reloadPending = true;
    d->scheduleLayout();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    m_delegate = delegate;
    d->modelValid = false;
    d->scheduleLayout();
}

void TableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    d->modelValid = false;
    d->layout();
}

void TableView::setSectionHeaderHeight(qreal height)
{
    m_sectionHeaderHeight = height;
    d->modelValid = false;
    d->layout();
}

void TableView::setSectionFooterHeight(qreal height)
{
    m_sectionFooterHeight = height;
    d->modelValid = false;
    d->layout();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    d->layout();
}

void TableView::setSeparatorColor(const QColor& color)
{
    d->separatorColor = color;
    viewport()->update();
}

QColor TableView::separatorColor() const
{
    return d->separatorColor;
}

void TableView::setBackgroundColor(const QColor& color)
{
    d->backgroundColor = color;
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    viewport()->setPalette(palette);
    // Painted by paintEvent, not by the palette: a style sheet on the list or on any widget above it gives
    // the viewport the list's own palette again, which would lose this colour.
    viewport()->setAutoFillBackground(false);
    viewport()->update();
}

QColor TableView::backgroundColor() const
{
    return d->backgroundColor;
}

namespace {
int& indicatorHideDelayMs()
{
    static int ms = 700;
    return ms;
}
} // namespace

int TableView::indicatorHideDelay()
{
    return indicatorHideDelayMs();
}

void TableView::setIndicatorHideDelay(int ms)
{
    indicatorHideDelayMs() = qMax(0, ms);
}

void TableView::setShowsVerticalScrollIndicator(bool shows)
{
    d->showsVertical = shows;
    d->syncScrollBars();
}

void TableView::setShowsHorizontalScrollIndicator(bool shows)
{
    // Rows always fit the width, so there is never a horizontal bar to show.
    d->showsHorizontal = shows;
}

bool TableView::showsVerticalScrollIndicator() const
{
    return d->showsVertical;
}
bool TableView::showsHorizontalScrollIndicator() const
{
    return d->showsHorizontal;
}
void TableView::setScrollEnabled(bool enabled)
{
    d->scrollEnabled = enabled;
}
bool TableView::isScrollEnabled() const
{
    return d->scrollEnabled;
}

void TableView::setContentInset(const QMargins& inset)
{
    const bool atTop = d->offset == d->minOffset();
    d->inset = inset;
    if (atTop)
        d->offset = d->minOffset(); // a list at rest stays at rest at its new top
    d->offsetMoved = true;
    d->layout();
}

QMargins TableView::contentInset() const
{
    return d->inset;
}

void TableView::setTableHeaderView(QWidget* view)
{
    if (view != m_tableHeaderView) {
        if (QWidget* old = m_tableHeaderView) {
            old->hide();
            old->deleteLater();
        }
        m_tableHeaderView = view;
        if (view) {
            view->setParent(viewport());
            view->show();
        }
    }
    d->layout();
}

void TableView::setTableFooterView(QWidget* view)
{
    if (view != m_tableFooterView) {
        if (QWidget* old = m_tableFooterView) {
            old->hide();
            old->deleteLater();
        }
        m_tableFooterView = view;
        if (view) {
            view->setParent(viewport());
            view->show();
        }
    }
    d->layout();
}

void TableView::reloadData()
{
    d->reloadPending = true;
    if (d->inLayout) {
        d->layoutAgain = true;
        return;
    }
    d->layout();
}

void TableView::layoutIfNeeded()
{
    d->layout();
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    TableViewCell* cell = nullptr;
    auto queue = d->reuseQueues.find(identifier);
    if (queue != d->reuseQueues.end() && !queue->isEmpty()) {
        cell = queue->takeLast();
        cell->setHighlighted(false);
        cell->move(0, cell->y());
        cell->prepareForReuse();
    } else if (auto factory = d->factories.constFind(identifier);
               factory != d->factories.constEnd() && *factory) {
        cell = (*factory)();
        if (!cell)
            return nullptr;
        adoptReuseIdentifier(cell, identifier);
        d->adopt(cell);
    } else {
        return nullptr;
    }
    d->handedOut.append(cell);
    return cell;
}

void TableView::registerCellFactory(const QString& identifier, std::function<TableViewCell*()> factory)
{
    d->factories.insert(identifier, std::move(factory));
}

int TableView::numberOfSections() const
{
    d->ensureModel();
    return int(d->sections.size());
}

int TableView::numberOfRowsInSection(int section) const
{
    d->ensureModel();
    if (section < 0 || section >= int(d->sections.size()))
        return 0;
    return d->sections[size_t(section)].rows;
}

QRect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    d->ensureModel();
    if (!d->isValidRow(indexPath))
        return {};
    return d->rowRect(keyOf(indexPath));
}

QRect TableView::rectForHeaderInSection(int section) const
{
    d->ensureModel();
    if (section < 0 || section >= int(d->sections.size()))
        return {};
    const SectionLayout& s = d->sections[size_t(section)];
    const double top = d->headerHeight() + s.top;
    return QRect(0, pixel(top), d->viewportWidth(), pixel(top + s.headerHeight) - pixel(top));
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    auto it = d->visible.find(keyOf(indexPath));
    return it == d->visible.end() ? nullptr : it->second;
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> cells;
    for (const auto& [key, cell] : d->visible)
        cells.append(cell);
    return cells;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> rows;
    for (const auto& [key, cell] : d->visible)
        rows.append(pathOf(key));
    return rows;
}

IndexPath TableView::indexPathForRowAtPoint(const QPoint& viewportPoint) const
{
    d->ensureModel();
    return d->rowAtContentY(viewportPoint.y() + d->offset);
}

int TableView::cellWidgetCount() const
{
    return int(d->allCells.size());
}

qreal TableView::contentHeight() const
{
    d->ensureModel();
    return d->contentHeight();
}

int TableView::contentOffsetY() const
{
    return d->offset;
}

void TableView::setContentOffsetY(int y)
{
    d->endEditing();
    d->setOffset(y, false);
}

void TableView::scrollToTop()
{
    setContentOffsetY(d->minOffset());
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath)
{
    const QRect rect = rectForRowAtIndexPath(indexPath);
    if (!rect.isNull())
        scrollRectToVisible(rect);
}

int TableView::contentOffsetShowing(const QRect& rect) const
{
    // Only as far as the rectangle needs to be seen: one already in sight moves nothing, so a walk down rows
    // that fit never leaves the first one cut under the bar.
    // A row goes below its section's header that a plain list pins at the top.
    const int covered = d->coveredAtBottom();
    const int pinned = d->pinnedOver(rect);
    const int visibleTop = d->offset + d->inset.top() + pinned;
    const int visibleBottom = d->offset + d->viewportHeight() - covered;
    int offset = d->offset;
    if (rect.height() > visibleBottom - visibleTop) {
        // Taller than what the list shows (a row of a long text): in sight while it fills the view, else its
        // top comes to the top. Showing its end instead would move the top out again, and back and forth.
        if (rect.top() > visibleTop || rect.bottom() + 1 < visibleBottom)
            offset = rect.top() - d->inset.top() - pinned;
    } else if (rect.top() < visibleTop) {
        offset = rect.top() - d->inset.top() - pinned;
    } else if (rect.bottom() + 1 > visibleBottom) {
        offset = rect.bottom() + 1 - d->viewportHeight() + covered;
    }
    return std::clamp(offset, d->minOffset(), d->maxOffset());
}

void TableView::scrollRectToVisible(const QRect& rect)
{
    const int offset = contentOffsetShowing(rect);
    if (offset != d->offset)
        setContentOffsetY(offset);
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath)
{
    d->ensureModel();
    if (!m_allowsSelection || !d->isValidRow(indexPath))
        return;
    if (d->selected != indexPath) {
        if (TableViewCell* old = cellForRowAtIndexPath(d->selected))
            old->setHighlighted(false);
    }
    d->selected = indexPath;
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setHighlighted(true);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, indexPath);
}

void TableView::setAllowsSelection(bool allows)
{
    m_allowsSelection = allows;
    d->followFocus();
}

IndexPath TableView::focusedRow() const
{
    return hasFocus() ? d->focusRow : kNoRow;
}

void TableView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The row is chosen once the rows on screen are laid out (this may come in the middle of a layout).
    d->focusEntering = true;
    d->layout();
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    const bool plain = !(event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier));
    switch (plain ? event->key() : Qt::Key_unknown) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Up and Down walk the rows; the list holds the focus at either end.
        const IndexPath next = d->stepRow(d->focusRow, event->key() == Qt::Key_Down ? 1 : -1);
        if (next.isValid())
            d->focusOn(next);
        event->accept();
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page of the list; the focus stays in sight: on a row in view, or on a control of its header or
        // footer in view.
        const bool down = event->key() == Qt::Key_PageDown;
        verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                : QAbstractSlider::SliderPageStepSub);
        if (hasFocus())
            d->keepFocusedRowInSight(down);
        else
            FocusChain::keepFocusInSight(this, down);
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a tap on the row.
        if (d->isValidRow(d->focusRow))
            selectRowAtIndexPath(d->focusRow);
        event->accept();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    Q_UNUSED(animated);
    if (d->selected != indexPath)
        return;
    d->selected = kNoRow;
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setHighlighted(false);
}

IndexPath TableView::indexPathForSelectedRow() const
{
    return d->selected;
}

QAbstractButton* TableView::deleteConfirmationButton() const
{
    return d->editRevealed ? d->deleteButton : nullptr;
}

bool TableView::isDragging() const
{
    return d->gesture == Private::Gesture::Scrolling;
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!d)
        return;
    d->indicator->setGeometry(width() - kIndicatorWidth - 1, 2, kIndicatorWidth, qMax(0, height() - 4));
    d->indicator->raise();
    d->layout();
}

void TableView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    d->layout();
}

void TableView::paintEvent(QPaintEvent* event)
{
    if (!d)
        return;
    QPainter painter(viewport());
    if (d->backgroundColor.alpha() > 0)
        painter.fillRect(event->rect(), d->backgroundColor);
    if (m_separatorStyle == SeparatorStyle::None)
        return;
    const int width = d->viewportWidth();
    // The rows' cells stop one pixel short of their row; the line is drawn in that gap, inset at the left
    // where the cell's own colour continues.
    for (const auto& [key, cell] : d->visible) {
        const QRect r = d->rowRect(key).translated(0, -d->offset);
        if (r.height() <= 0)
            continue;
        const bool grey =
            cell->isHighlighted() && cell->selectionStyle() == TableViewCell::SelectionStyle::Gray;
        const QColor cellColor = grey ? kHighlightColor : cell->backgroundColor();
        if (cellColor.alpha() > 0)
            painter.fillRect(QRect(0, r.bottom(), kSeparatorInset, 1), cellColor);
        painter.fillRect(QRect(kSeparatorInset, r.bottom(), width - kSeparatorInset, 1), d->separatorColor);
    }
    // A plain list without a footer view shows empty rows' lines below its last row.
    if (m_style == Style::Plain && !m_tableFooterView && m_rowHeight >= 1) {
        const double end = d->contentHeight() - d->offset;
        for (double y = end + m_rowHeight; y <= viewport()->height() + m_rowHeight; y += m_rowHeight) {
            if (y - 1 >= 0)
                painter.fillRect(QRect(kSeparatorInset, pixel(y) - 1, width - kSeparatorInset, 1),
                                 d->separatorColor);
        }
    }
}

void TableView::scrollContentsBy(int, int)
{
    // Wheel and keys move the built-in bar; the rows follow its value.
    if (!d || d->syncingScrollBar)
        return;
    d->endEditing();
    d->setOffset(verticalScrollBar()->value() + d->minOffset(), false);
}

bool TableView::viewportEvent(QEvent* event)
{
    if (!d)
        return QAbstractScrollArea::viewportEvent(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Reaching the viewport means no widget of the row took the press: it may be a tap on the row.
        if (mouse->button() == Qt::LeftButton && d->gesture == Private::Gesture::Pending)
            d->beginTap(mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        return true; // dragging is handled as the events arrive, whichever widget of the list they are for
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            d->finishTap();
        return true;
    case QEvent::Wheel:
        if (!d->scrollEnabled) {
            event->ignore();
            return false;
        }
        d->endEditing();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TableView::eventFilter(QObject* watched, QEvent* event)
{
    if (d) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (watched->isWidgetType())
                return d->filterMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Resize:
            // The header and footer views may change their height at any time: the rows below follow.
            if ((watched == m_tableHeaderView || watched == m_tableFooterView) && !d->inLayout)
                d->layout();
            break;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
