#include "platform/FocusChain.h"

#include "platform/FocusRing.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace {

// The offset along one axis at which `start`..`end` (content coordinates) shows in a view of `length`,
// moving as little as possible from `offset`; a paging view turns to the page where it starts.
int offsetShowing(int offset, int start, int end, int length, int maximum, bool paging)
{
    if (length <= 0 || (start >= offset && end <= offset + length))
        return offset;
    int wanted = start < offset || end - start > length ? start : end - length;
    if (paging)
        wanted = start / length * length;
    return std::clamp(wanted, 0, std::max(0, maximum));
}

// The offset at which `area` (content coordinates) shows in `view`.
QPoint offsetShowing(const ScrollView* view, const QRect& area)
{
    const QPoint now = view->contentOffset();
    const QPoint maximum = view->maximumContentOffset();
    const bool paging = view->isPagingEnabled();
    return {offsetShowing(now.x(), area.left(), area.right() + 1, view->width(), maximum.x(), paging),
            offsetShowing(now.y(), area.top(), area.bottom() + 1, view->height(), maximum.y(), paging)};
}

// The scroll view whose content `widget` is, or nullptr.
ScrollView* scrollViewOfContent(const QWidget* widget)
{
    auto* view = qobject_cast<ScrollView*>(widget->parentWidget());
    return view && view->contentView() == widget ? view : nullptr;
}

// The list whose viewport holds `widget` (a row, a section's or the table's header or footer), or nullptr.
TableView* listOfViewportChild(const QWidget* widget)
{
    const QWidget* viewport = widget->parentWidget();
    auto* list = viewport ? qobject_cast<TableView*>(viewport->parentWidget()) : nullptr;
    return list && list->viewport() == viewport ? list : nullptr;
}

// The scroll area (a QScrollArea: an alert's long list of choices) whose content `widget` is, or nullptr.
QScrollArea* scrollAreaOfContent(const QWidget* widget)
{
    const QWidget* viewport = widget->parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && area->widget() == widget ? area : nullptr;
}

// The offsets of `area`'s bars at which `rect` (content coordinates) shows.
QPoint offsetShowing(const QScrollArea* area, const QRect& rect)
{
    const QScrollBar* across = area->horizontalScrollBar();
    const QScrollBar* down = area->verticalScrollBar();
    const QSize shown = area->viewport()->size();
    return {
        offsetShowing(across->value(), rect.left(), rect.right() + 1, shown.width(), across->maximum(),
                      false),
        offsetShowing(down->value(), rect.top(), rect.bottom() + 1, shown.height(), down->maximum(), false)};
}

// Scrolls `area` until `rect` (content coordinates) shows, moving as little as possible.
void show(QScrollArea* area, const QRect& rect)
{
    const QPoint offset = offsetShowing(area, rect);
    area->horizontalScrollBar()->setValue(offset.x());
    area->verticalScrollBar()->setValue(offset.y());
}

// Whether something laid over `widget` in its parent covers the middle of `area` (parent coordinates): a
// later sibling that is shown and takes taps there (a mask, a panel, a screen pushed over it).
bool coveredInParent(const QWidget* widget, const QRect& area)
{
    const QObjectList& siblings = widget->parentWidget()->children();
    const QPoint middle = area.center();
    for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
        if (sibling && !sibling->isHidden() && !sibling->isWindow() &&
            !sibling->testAttribute(Qt::WA_TransparentForMouseEvents) && sibling->geometry().contains(middle))
            return true;
    }
    return false;
}

// Whether the whole of `widget` shows in its window where it is now (no scroll view moved for it).
bool wholeInSight(const QWidget* widget)
{
    QRect area = widget->rect();
    for (const QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        area.translate(child->pos());
        if (area != (area & child->parentWidget()->rect()) || coveredInParent(child, area))
            return false;
    }
    return true;
}

// A widget, or a list's rows, where they read among their siblings (parent coordinates).
struct Placed
{
    QWidget* widget;
    QRect rect;
    bool rowsOfList = false;
};

// Whether two boxes read as one row: the middle of each lies within the height of the other.
bool oneRow(const QRect& a, const QRect& b)
{
    const int aMiddle = a.top() + a.height() / 2;
    const int bMiddle = b.top() + b.height() / 2;
    return aMiddle >= b.top() && aMiddle <= b.bottom() && bMiddle >= a.top() && bMiddle <= a.bottom();
}

// Puts siblings in reading order: rows from the top down, each row from left to right. A row is the box
// that starts highest and the boxes that read as one row with it.
void readingOrder(QList<Placed>& items)
{
    // A list's rows read before the cells that start where they do.
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return std::tuple(a.rect.top(), a.rect.left(), !a.rowsOfList) <
               std::tuple(b.rect.top(), b.rect.left(), !b.rowsOfList);
    });
    QList<Placed> rest = std::exchange(items, {});
    while (!rest.isEmpty()) {
        QList<Placed> row{rest.takeFirst()};
        const QRect anchor = row.first().rect;
        for (qsizetype i = 0; i < rest.size();) {
            if (oneRow(anchor, rest.at(i).rect))
                row << rest.takeAt(i);
            else
                ++i;
        }
        std::stable_sort(row.begin(), row.end(),
                         [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        items << row;
    }
}

// Where a child reads in its parent: the content of a scroll view (or scroll area) as it lies at rest,
// since it scrolls as a whole.
QRect placeInParent(const QWidget* widget)
{
    if (scrollViewOfContent(widget) || scrollAreaOfContent(widget))
        return QRect(QPoint(0, 0), widget->size());
    return widget->geometry();
}

// Appends the stops inside `parent` to `out` in reading order (and `extra`, where it reads, stop or not).
// `list` with `rows`: a list whose rows read at `rows` among the children of its viewport `parent`.
void collect(QWidget* parent, QList<QWidget*>& out, const QWidget* extra, TableView* list = nullptr,
             const QRect& rows = {})
{
    // What holds no stop takes no place in the order: a picture laid under a whole view would otherwise make
    // one row of everything beside its middle, and read a button at the top after photos at the bottom.
    const auto holdsStop = [extra](QWidget* widget) {
        if (widget == extra || FocusChain::isStop(widget))
            return true;
        const QList<QWidget*> inside = widget->findChildren<QWidget*>();
        return std::any_of(inside.cbegin(), inside.cend(),
                           [extra](QWidget* w) { return w == extra || FocusChain::isStop(w); });
    };
    QList<Placed> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden() && holdsStop(child))
            children << Placed{child, placeInParent(child)};
    }
    if (list)
        children << Placed{list, rows, true};
    readingOrder(children);
    for (const Placed& placed : std::as_const(children)) {
        QWidget* child = placed.widget;
        if (placed.rowsOfList) {
            out << child;
            continue;
        }
        const bool stop = child == extra || FocusChain::isStop(child);
        // A list that takes the focus reads its rows after its header and before its footer.
        if (auto* table = qobject_cast<TableView*>(child); table && stop) {
            // Where the content's rows start, as the list has scrolled them (a row taller than the list may
            // start above its top and still show).
            const QWidget* header = table->tableHeaderView();
            const int top =
                header && !header->isHidden() ? header->geometry().bottom() + 1 : -table->contentOffsetY();
            collect(table->viewport(), out, extra, table, QRect(0, top, table->viewport()->width(), 1));
            continue;
        }
        // A stop whose ring marks something else (the guide's pages, marked by their dots below the button
        // on the last page) reads after what it holds.
        if (stop && FocusRing::targetFor(child) != child) {
            collect(child, out, extra);
            out << child;
            continue;
        }
        if (stop)
            out << child;
        collect(child, out, extra);
    }
}

// The list whose row holds `widget` (a control in a row's cell), and that row; nullptr for anything else.
TableView* listRowOf(const QWidget* widget, IndexPath* row)
{
    for (const QWidget* child = widget; child && !child->isWindow(); child = child->parentWidget()) {
        if (TableView* list = listOfViewportChild(child)) {
            if (!qobject_cast<const TableViewCell*>(child))
                return nullptr;
            *row = list->indexPathForRowAtPoint(child->geometry().topLeft());
            return row->isValid() ? list : nullptr;
        }
    }
    return nullptr;
}

// The row after (before) `row` in `list`, across its sections; invalid past either end.
IndexPath stepRow(const TableView* list, IndexPath row, bool forward)
{
    row.row += forward ? 1 : -1;
    while (row.section >= 0 && row.section < list->numberOfSections()) {
        if (row.row >= 0 && row.row < list->numberOfRowsInSection(row.section))
            return row;
        row.section += forward ? 1 : -1;
        row.row = forward ? 0 : list->numberOfRowsInSection(row.section) - 1;
    }
    return {-1, -1};
}

// The stop after (before) `from` in reading order among the widgets inside `within`.
QWidget* stopAfter(QWidget* within, QWidget* from, bool forward)
{
    const bool inside = from && within->isAncestorOf(from);
    QList<QWidget*> order;
    collect(within, order, inside ? from : nullptr);
    const qsizetype count = order.size();
    const qsizetype at = inside ? order.indexOf(from) : -1;
    if (at < 0)
        return count == 0 ? nullptr : forward ? order.first() : order.last();
    for (qsizetype step = 1; step < count; ++step) {
        QWidget* widget = order.at((at + (forward ? step : count - step)) % count);
        if (widget != from)
            return widget;
    }
    return nullptr;
}

// Whether `stop` lies in a row of `list` from `row` on (up to it when not `forward`), `row` itself only
// when `sameRow`.
bool inRowFrom(QWidget* stop, const TableView* list, const IndexPath& row, bool forward, bool sameRow)
{
    IndexPath its;
    if (!stop || listRowOf(stop, &its) != list)
        return false;
    const auto order = [](const IndexPath& p) {
        return std::pair(p.section, p.row);
    };
    if (order(its) == order(row))
        return sameRow;
    return forward ? order(its) > order(row) : order(its) < order(row);
}

} // namespace

namespace FocusChain {

QList<QWidget*> stops(QWidget* within)
{
    QList<QWidget*> out;
    if (within)
        collect(within, out, nullptr);
    return out;
}

QRect shownRect(const QWidget* widget)
{
    if (!widget || widget->isWindow())
        return widget ? widget->rect() : QRect();
    QRect area = widget->rect();
    for (const QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (const ScrollView* view = scrollViewOfContent(child))
            area.translate(-offsetShowing(view, area));
        else if (const QScrollArea* scrollArea = scrollAreaOfContent(child))
            area.translate(-offsetShowing(scrollArea, area));
        else if (const TableView* list = listOfViewportChild(child)) {
            // What a list holds lies in its content, which scrolls as a whole (its header and footer too).
            const QRect inContent = area.translated(child->pos() + QPoint(0, list->contentOffsetY()));
            area = inContent.translated(0, -list->contentOffsetShowing(inContent));
        } else
            area.translate(child->pos());
        area &= parent->rect();
        if (area.isEmpty() || coveredInParent(child, area))
            return {};
    }
    return area;
}

bool isStop(const QWidget* widget)
{
    return widget && !widget->isWindow() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
           widget->isEnabled() && widget->isVisibleTo(widget->window()) && !shownRect(widget).isEmpty();
}

QWidget* next(QWidget* within, QWidget* from, bool forward)
{
    if (!within)
        return nullptr;
    QWidget* found = stopAfter(within, from, forward);
    // A list lays out only the rows in its view: from a control in a row, Tab goes on to the controls of the
    // rows out of view first (a questionnaire going on below the window), each row brought into view in turn
    // until one holds a stop. The list stays where it was when none does.
    IndexPath row;
    TableView* list = from && within->isAncestorOf(from) ? listRowOf(from, &row) : nullptr;
    if (!list || found == from || inRowFrom(found, list, row, forward, true))
        return found;
    const int offset = list->contentOffsetY();
    for (IndexPath other = stepRow(list, row, forward); other.row >= 0;
         other = stepRow(list, other, forward)) {
        if (list->cellForRowAtIndexPath(other))
            continue; // laid out already, and holding no stop
        list->scrollToRowAtIndexPath(other);
        list->layoutIfNeeded();
        // `from` may be out of view by now: the first stop in reading order past its row.
        QList<QWidget*> order = stops(within);
        if (!forward)
            std::reverse(order.begin(), order.end());
        for (QWidget* stop : std::as_const(order)) {
            if (inRowFrom(stop, list, row, forward, false))
                return stop;
        }
    }
    list->setContentOffsetY(offset);
    return found;
}

void keepFocusInSight(QWidget* view, bool down)
{
    QWidget* focus = QApplication::focusWidget();
    if (!view || !focus || focus == view || !view->isAncestorOf(focus) || wholeInSight(focus))
        return;
    QWidget* to = nullptr;
    for (QWidget* stop : stops(view)) {
        // A list shows its rows in sight; its own rows follow the page.
        if (!(qobject_cast<TableView*>(stop) ? wholeInSight(static_cast<TableView*>(stop)->viewport())
                                             : wholeInSight(stop)))
            continue;
        to = stop;
        if (down)
            break;
    }
    // None: a list's rows, when the view is one.
    if (!to && isStop(view))
        to = view;
    if (to)
        to->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void bringIntoView(QWidget* widget, int margin)
{
    if (!widget)
        return;
    // A paging view turns to the control's own page: its ring's margin may reach into the page before.
    QRect control = widget->rect();
    QRect ringed = control.adjusted(-margin, -margin, margin, margin);
    for (QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        ScrollView* view = scrollViewOfContent(child);
        // A row of a list (a field in it, say) that its viewport cuts: the list scrolls the row into view.
        // The list's own header and footer (a form's button below the rows, a detail's photos) scroll as far
        // as the ring needs.
        if (TableView* list = view ? nullptr : listOfViewportChild(child)) {
            const IndexPath row = list->indexPathForRowAtPoint(child->geometry().center());
            // A row taller than the list (a question of many options) shows the control, not its top.
            if (!row.isValid() || list->rectForRowAtIndexPath(row).height() > list->viewport()->height())
                list->scrollRectToVisible(
                    ringed.translated(child->pos() + QPoint(0, list->contentOffsetY())));
            else if (!list->viewport()->rect().contains(ringed.translated(child->pos())))
                list->scrollToRowAtIndexPath(row);
        }
        // A view under a finger stays where the drag holds it.
        if (view && !view->isDragging()) {
            const QPoint offset = offsetShowing(view, view->isPagingEnabled() ? control : ringed);
            if (offset != view->contentOffset())
                view->setContentOffset(offset);
        } else if (QScrollArea* area = view ? nullptr : scrollAreaOfContent(child)) {
            // Qt's scroll area moves its content as its bars change: the content's position below is the
            // scrolled one.
            show(area, ringed);
        }
        const QRect parentRect = child->parentWidget()->rect();
        const QPoint shift = view ? -view->contentOffset() : child->pos();
        control = control.translated(shift) & parentRect;
        ringed = ringed.translated(shift) & parentRect;
    }
}

} // namespace FocusChain
