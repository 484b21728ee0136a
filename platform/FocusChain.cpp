#include "platform/FocusChain.h"

#include "platform/ScrollView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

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

// The scroll area (a QScrollArea: an alert's long list of choices) whose content `widget` is, or nullptr.
QScrollArea* scrollAreaOfContent(const QWidget* widget)
{
    const QWidget* viewport = widget->parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && area->widget() == widget ? area : nullptr;
}

// Scrolls `area` until `rect` (content coordinates) shows, moving as little as possible.
void show(QScrollArea* area, const QRect& rect)
{
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    const QSize shown = area->viewport()->size();
    across->setValue(offsetShowing(across->value(), rect.left(), rect.right() + 1, shown.width(),
                                   across->maximum(), false));
    down->setValue(
        offsetShowing(down->value(), rect.top(), rect.bottom() + 1, shown.height(), down->maximum(), false));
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

} // namespace

namespace FocusChain {

QRect shownRect(const QWidget* widget)
{
    if (!widget || widget->isWindow())
        return widget ? widget->rect() : QRect();
    QRect area = widget->rect();
    for (const QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (const ScrollView* view = scrollViewOfContent(child))
            area.translate(-offsetShowing(view, area));
        else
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
    QWidget* window = within->window();
    QWidget* start = from && from->window() == window ? from : within;
    for (QWidget* widget = forward ? start->nextInFocusChain() : start->previousInFocusChain();
         widget && widget != start;
         widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (within->isAncestorOf(widget) && isStop(widget))
            return widget;
    }
    return nullptr;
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
