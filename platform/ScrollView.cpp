/*
 * A widget that shows part of a larger content view by placing that view at the negative of the
 * content offset, and moves it by mouse drags, the wheel, paging keys, animations and zoom. Every
 * offset change goes through applyOffset, which relays out the content view and tells the
 * delegate. A drag runs in order: press, a move past the threshold, dragTargetFor picks this view
 * or an enclosing one, beginDrag, dragTo for each move, and endDrag on release, which snaps to a
 * page when paging. The mouse handlers and the event filter on content descendants share the press
 * and drag state.
 */
#include "platform/ScrollView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <optional>

namespace {
// How far a finger moves before a press becomes a drag.
constexpr int dragThreshold = 8;
// How far a paging drag must go to turn to the neighbouring page.
constexpr int pageTurnDistance = 40;
// One notch of a mouse wheel, in eighths of a degree, and how far it scrolls (three lines of 20 points).
constexpr int wheelNotch = 120;
// Used when a wheel event gives no pixel delta: a turn of 240 eighths of a degree scrolls 240 * 60
// / 120 = 120 points.
constexpr int wheelNotchDistance = 60;
} // namespace

// The defaults let a delegate override only the callbacks it needs.
void ScrollViewDelegate::scrollViewDidScroll(ScrollView*) {}
void ScrollViewDelegate::scrollViewWillBeginDragging(ScrollView*) {}
void ScrollViewDelegate::scrollViewDidEndDragging(ScrollView*) {}
QWidget* ScrollViewDelegate::viewForZoomingInScrollView(ScrollView*)
{
    // No view turns zooming off: applyZoom then returns without changing anything.
    return nullptr;
}
void ScrollViewDelegate::scrollViewDidZoom(ScrollView*) {}

// The filter on the content view reports ChildAdded, so children added later are watched and
// counted in the layout.
ScrollView::ScrollView(QWidget* parent) : QWidget(parent), m_contentView(new QWidget(this))
{
    m_contentView->installEventFilter(this);
}

// Only a paging, scrollable view of nonzero size handles keys, and only with no modifier other
// than the keypad's; every other press goes to QWidget, so it can travel on to the parent.
void ScrollView::keyPressEvent(QKeyEvent* event)
{
    const QPoint last = maximumContentOffset();
    if (!m_pagingEnabled || !m_scrollEnabled || width() <= 0 || height() <= 0 ||
        (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Pages sideways when there is horizontal room, and also when there is no vertical room; if
    // the content fits both ways the target clamps back to 0 and nothing moves.
    const bool sideways = last.x() > 0 || last.y() <= 0;
    const QPoint page = sideways ? QPoint(width(), 0) : QPoint(0, height());
    // From the page being turned to, so that a key pressed again turns on from there.
    QPoint now = m_offsetAnimation && m_offsetAnimation->state() == QAbstractAnimation::Running
                     ? m_offsetAnimation->endValue().toPoint()
                     : m_contentOffset;
    // Snaps to a whole page: with a width of 300 and an x of 430, 430 / 300 rounds to 1, giving
    // 300.
    now = QPoint(qRound(qreal(now.x()) / width()) * width(), qRound(qreal(now.y()) / height()) * height());
    std::optional<QPoint> to;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Left turns only a sideways pager and Up only a vertical one, since each key's test must
        // match sideways; the other axis's arrow is left for the parent.
        if ((event->key() == Qt::Key_Left) == sideways)
            to = now - page;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if ((event->key() == Qt::Key_Right) == sideways)
            to = now + page;
        break;
    case Qt::Key_PageUp:
        to = now - page;
        break;
    case Qt::Key_PageDown:
        to = now + page;
        break;
    case Qt::Key_Home:
        to = QPoint(0, 0);
        break;
    case Qt::Key_End:
        to = last;
        break;
    default:
        break;
    }
    // Unhandled keys are passed on rather than accepted.
    if (!to) {
        QWidget::keyPressEvent(event);
        return;
    }
    // setContentOffset clamps, so Page Down on the last page lands where it already is and nothing
    // moves.
    setContentOffset(*to, true);
    event->accept();
}

ScrollView::ScrollView(const QRect& frame, QWidget* parent) : ScrollView(parent)
{
    setGeometry(frame);
}

ScrollView::~ScrollView()
{
    // Animations are children; stop them first so that no step reaches a half-destroyed view.
    stopAnimations();
    m_delegate = nullptr;
}

void ScrollView::setBackgroundColor(const QColor& color)
{
    // The background is filled only when the color is not fully transparent, so an alpha of 0 lets
    // the parent show through.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(color.alpha() > 0);
}

// Shrinking the content can leave the offset past the new end. For example, content 1000 tall in a
// view 400 tall at offset 600, shrunk to 800, gives a maximum of 400, so the offset moves to 400
// and the delegate is told.
void ScrollView::setContentSize(const QSize& size)
{
    m_contentSize = size;
    layoutContent();
    const QPoint clamped = clampOffset(m_contentOffset);
    if (clamped != m_contentOffset)
        applyOffset(clamped);
}

QPoint ScrollView::maximumContentOffset() const
{
    // Each axis is 0 when the content is no larger than the view, so clampOffset never gets a
    // negative upper bound.
    return QPoint(qMax(0, m_contentSize.width() - width()), qMax(0, m_contentSize.height() - height()));
}

QPoint ScrollView::clampOffset(const QPoint& offset) const
{
    const QPoint max = maximumContentOffset();
    return QPoint(qBound(0, offset.x(), max.x()), qBound(0, offset.y(), max.y()));
}

bool ScrollView::isAnimating() const
{
    return (m_offsetAnimation && m_offsetAnimation->state() == QAbstractAnimation::Running) ||
           (m_zoomAnimation && m_zoomAnimation->state() == QAbstractAnimation::Running);
}

void ScrollView::stopAnimations()
{
    if (m_offsetAnimation)
        m_offsetAnimation->stop();
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
}

void ScrollView::setContentOffset(const QPoint& offset, bool animated)
{
    // A new call replaces a running scroll, so the old animation's later values never arrive.
    if (m_offsetAnimation)
        m_offsetAnimation->stop();
    const QPoint target = clampOffset(offset);
    // Applies at once when the move is not animated, when there is no duration, or when the view
    // is already at the target.
    if (!animated || m_animationDuration <= 0 || target == m_contentOffset) {
        applyOffset(target);
        return;
    }
    if (!m_offsetAnimation) {
        // Created on first use as a child of this view and reused afterwards; the easing curve and
        // the connection are set up only once.
        m_offsetAnimation = new QVariantAnimation(this);
        m_offsetAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_offsetAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { applyOffset(clampOffset(value.toPoint())); });
    }
    m_offsetAnimation->setDuration(m_animationDuration);
    m_offsetAnimation->setStartValue(m_contentOffset);
    m_offsetAnimation->setEndValue(target);
    m_offsetAnimation->start();
}

// The only place the offset is stored. An unchanged offset returns early, so the delegate hears
// only of real moves.
void ScrollView::applyOffset(const QPoint& offset)
{
    if (offset == m_contentOffset)
        return;
    m_contentOffset = offset;
    layoutContent();
    if (m_delegate)
        m_delegate->scrollViewDidScroll(this);
}

// The content view is at least as large as the view itself, so its background fills the view even
// when the content is smaller.
void ScrollView::layoutContent()
{
    // The content view also covers children that reach past the content size, so they are not cut off.
    QSize size = m_contentSize.expandedTo(QWidget::size());
    const QRect children = m_contentView->childrenRect();
    if (children.isValid())
        size = size.expandedTo(QSize(children.right() + 1, children.bottom() + 1));
    m_contentView->setGeometry(-m_contentOffset.x(), -m_contentOffset.y(), size.width(), size.height());
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void ScrollView::setZoomScale(qreal scale, bool animated)
{
    // When the maximum is below the minimum, the minimum wins and the scale is pinned to it.
    const qreal target = qBound(m_minimumZoomScale, scale, qMax(m_minimumZoomScale, m_maximumZoomScale));
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
    if (!animated || m_animationDuration <= 0 || qFuzzyCompare(target, m_zoomScale)) {
        applyZoom(target);
        return;
    }
    if (!m_zoomAnimation) {
        m_zoomAnimation = new QVariantAnimation(this);
        m_zoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { applyZoom(value.toReal()); });
    }
    m_zoomAnimation->setDuration(m_animationDuration);
    m_zoomAnimation->setStartValue(m_zoomScale);
    m_zoomAnimation->setEndValue(target);
    m_zoomAnimation->start();
}

// Each step scales from the zoom view's frame at scale 1. That frame and the content size are
// captured while the scale is 1, or when none has been recorded yet, so zoom steps never compound.
void ScrollView::applyZoom(qreal scale)
{
    QWidget* view = m_delegate ? m_delegate->viewForZoomingInScrollView(this) : nullptr;
    if (!view)
        return;
    if (qFuzzyCompare(m_zoomScale, 1.0) || m_zoomBaseFrame.isNull()) {
        m_zoomBaseFrame = view->geometry();
        m_zoomBaseContent = m_contentSize;
    }
    // Keep the middle of what is shown in the middle.
    const QPointF middle = (QPointF(m_contentOffset) + QPointF(width(), height()) / 2) / m_zoomScale;
    m_zoomScale = scale;
    view->setGeometry(qRound(m_zoomBaseFrame.x() * scale), qRound(m_zoomBaseFrame.y() * scale),
                      qRound(m_zoomBaseFrame.width() * scale), qRound(m_zoomBaseFrame.height() * scale));
    m_contentSize =
        QSize(qRound(m_zoomBaseContent.width() * scale), qRound(m_zoomBaseContent.height() * scale));
    const QPointF offset = middle * scale - QPointF(width(), height()) / 2;
    const QPoint clamped = clampOffset(offset.toPoint());
    // Lays out for the new content size before moving, because applyOffset does no layout when the
    // offset comes out unchanged.
    layoutContent();
    if (clamped != m_contentOffset)
        applyOffset(clamped);
    // The delegate hears of every applied zoom step, including one whose scale did not change.
    if (m_delegate)
        m_delegate->scrollViewDidZoom(this);
}

bool ScrollView::canScrollAlong(Qt::Orientation orientation) const
{
    if (!m_scrollEnabled)
        return false;
    // Only content strictly larger than the view scrolls: content exactly as wide as the view does
    // not.
    return orientation == Qt::Horizontal ? m_contentSize.width() > width()
                                         : m_contentSize.height() > height();
}

// Walks every ancestor. It stops at the first ScrollView with vertical room or the first
// QAbstractScrollArea whose vertical scroll bar has a range.
bool ScrollView::enclosingViewScrollsVertically() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<ScrollView*>(w); scroll && scroll->canScrollAlong(Qt::Vertical))
            return true;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w);
            area && area->verticalScrollBar()->maximum() > area->verticalScrollBar()->minimum())
            return true;
    }
    return false;
}

ScrollView* ScrollView::dragTargetFor(const QPoint& delta)
{
    // The larger component picks the axis, and a tie counts as horizontal. The first of this view
    // and its ancestors that can scroll along that axis takes the drag; nullptr means none can.
    const Qt::Orientation along = std::abs(delta.x()) >= std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
    for (QWidget* w = this; w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<ScrollView*>(w);
        if (scroll && scroll->canScrollAlong(along))
            return scroll;
    }
    return nullptr;
}

QPoint ScrollView::contentPosAt(const QPoint& localPos) const
{
    // Converts a point local to this view into content coordinates.
    return localPos + m_contentOffset;
}

void ScrollView::beginDrag(const QPoint& globalPos)
{
    // Stops animations so the drag starts from the offset that is actually shown. The start point
    // and offset are kept for dragTo and pagedOffset.
    stopAnimations();
    m_dragging = true;
    m_dragStartGlobal = globalPos;
    m_dragStartOffset = m_contentOffset;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDragging(this);
}

void ScrollView::dragTo(const QPoint& globalPos)
{
    if (!m_dragging)
        return;
    // The content follows the finger: a finger moving 50 to the right lowers the x offset by 50.
    QPoint offset = m_dragStartOffset - (globalPos - m_dragStartGlobal);
    // An axis that cannot scroll keeps its current value, even if the finger strays along it.
    if (!canScrollAlong(Qt::Horizontal))
        offset.setX(m_contentOffset.x());
    if (!canScrollAlong(Qt::Vertical))
        offset.setY(m_contentOffset.y());
    applyOffset(clampOffset(offset));
}

void ScrollView::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    if (m_delegate)
        m_delegate->scrollViewDidEndDragging(this);
    // Snaps only after the delegate has heard that dragging ended.
    if (m_pagingEnabled)
        setContentOffset(pagedOffset(), true);
}

// With a width of 300 and a start of 0, a drag to 60 rounds to page 0, but 60 is past the turn
// distance of 40, so it goes to page 1 (300) and is then clamped. A drag from 300 back to 200 goes
// to page 0.
QPoint ScrollView::pagedOffset() const
{
    // Whole pages along each axis; a drag past the turn distance goes to the next page in its direction.
    auto paged = [](int start, int now, int page, int max) {
        // A view with no size along the axis keeps the current offset.
        if (page <= 0)
            return now;
        const int startPage = qRound(qreal(start) / page);
        int target = qRound(qreal(now) / page);
        if (now - start > pageTurnDistance)
            target = qMax(target, startPage + 1);
        else if (start - now > pageTurnDistance)
            target = qMin(target, startPage - 1);
        return qBound(0, target * page, max);
    };
    const QPoint max = maximumContentOffset();
    return QPoint(paged(m_dragStartOffset.x(), m_contentOffset.x(), width(), max.x()),
                  paged(m_dragStartOffset.y(), m_contentOffset.y(), height(), max.y()));
}

// Only the left button counts. A press stops any running scroll and clears the owner of the
// previous drag.
void ScrollView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_dragOwner = nullptr;
    stopAnimations();
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    const QPoint global = event->globalPosition().toPoint();
    if (!m_dragOwner) {
        // Below the threshold a move is neither a tap nor a drag; the distance is the Manhattan
        // length, so (5,4) gives 9, which is a drag.
        if ((global - m_pressGlobal).manhattanLength() < dragThreshold)
            return;
        m_dragOwner = dragTargetFor(global - m_pressGlobal);
        // When no view can follow the drag, each later move tries again; if none ever takes it,
        // the release counts as a tap.
        if (!m_dragOwner)
            return;
        // The drag starts from the press point, not the current one, so the first dragTo already
        // covers the distance moved past the threshold.
        m_dragOwner->beginDrag(m_pressGlobal);
    }
    m_dragOwner->dragTo(global);
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    // m_cancellingButton is set only while eventFilter sends its made-up release to a button.
    if (m_cancellingButton) {
        // The release sent to cancel a button's press, passed up by the button: not a tap.
        event->accept();
        return;
    }
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
    if (m_dragOwner) {
        // The owner is cleared before endDrag, so this view is idle again while the delegate
        // callbacks and the paging animation run.
        ScrollView* owner = m_dragOwner;
        m_dragOwner = nullptr;
        owner->endDrag();
        return;
    }
    emit tapped(contentPosAt(event->position().toPoint()));
}

void ScrollView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Clears the press, so the release after a double click is ignored and adds no second tap.
    m_pressed = false;
    emit doubleTapped(contentPosAt(event->position().toPoint()));
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    // angleDelta is in eighths of a degree, and pixelDelta is nonzero mainly for touchpads.
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    // The larger axis wins, and a tie goes to vertical.
    Qt::Orientation along = std::abs(angle.x()) > std::abs(angle.y()) ? Qt::Horizontal : Qt::Vertical;
    int turn = along == Qt::Horizontal ? angle.x() : angle.y();
    int distance = along == Qt::Horizontal ? pixels.x() : pixels.y();
    if (distance == 0)
        distance = turn * wheelNotchDistance / wheelNotch;
    // A sideways pager on its own (the guide) turns with the ordinary wheel; inside a vertical list the
    // wheel is the list's.
    if (along == Qt::Vertical && !canScrollAlong(Qt::Vertical) && canScrollAlong(Qt::Horizontal) &&
        !enclosingViewScrollsVertically())
        along = Qt::Horizontal;
    // A finger drag swallows the wheel. Without room along the axis, or with no turn at all, the
    // event is ignored and goes up to the parents.
    if (m_dragging || !canScrollAlong(along) || (turn == 0 && distance == 0)) {
        event->setAccepted(m_dragging);
        return;
    }

    QPoint target = m_contentOffset;
    // A reference into target, so the branches below change only the chosen axis.
    int& coordinate = along == Qt::Horizontal ? target.rx() : target.ry();
    if (m_pagingEnabled) {
        // Whole pages: one per notch, gathered from finer turns (touchpads).
        m_wheelPageTurn += turn != 0 ? turn : distance;
        const int pages = m_wheelPageTurn / wheelNotch;
        if (pages == 0) {
            event->accept();
            return;
        }
        // Keeps the remainder with its sign, as integer division truncates: -130 gives pages -1
        // and leaves -10.
        m_wheelPageTurn -= pages * wheelNotch;
        const int page = along == Qt::Horizontal ? width() : height();
        // Counts from the page being animated to, so quick notches add up instead of repeating the
        // same page.
        const int animatedTo = m_offsetAnimation && m_offsetAnimation->state() == QAbstractAnimation::Running
                                   ? (along == Qt::Horizontal ? m_offsetAnimation->endValue().toPoint().x()
                                                              : m_offsetAnimation->endValue().toPoint().y())
                                   : coordinate;
        // With a height of 400, an animated end of 800 and one page: (2 - 1) * 400 = 400.
        coordinate = (qRound(qreal(animatedTo) / page) - pages) * page;
    } else {
        // A positive distance (scrolling up) lowers the offset.
        coordinate -= distance;
    }
    target = clampOffset(target);
    const QPoint current = m_offsetAnimation && m_offsetAnimation->state() == QAbstractAnimation::Running
                               ? m_offsetAnimation->endValue().toPoint()
                               : m_contentOffset;
    if (target == current) {
        // At the end already: the enclosing views may go on.
        m_wheelPageTurn = 0;
        event->ignore();
        return;
    }
    // Only paging animates; free scrolling follows the wheel at once.
    setContentOffset(target, m_pagingEnabled);
    event->accept();
}

// Every widget below the content view is filtered, so the buttons within it and the geometry of
// its children are seen.
void ScrollView::watchChildren(QObject* object)
{
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        widget->installEventFilter(this);
        for (QObject* child : widget->children())
            watchChildren(child);
    }
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        // A subtree added anywhere is watched. A widget added straight to the content view also
        // relays it out, so the content grows to cover the child.
        watchChildren(static_cast<QChildEvent*>(event)->child());
        if (watched == m_contentView)
            layoutContent();
        return false;
    }
    const bool geometryEvent =
        event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show;
    // Only direct children of the content view affect its size, so moves deeper down are not
    // watched for layout.
    if (geometryEvent && watched != m_contentView && watched->parent() == m_contentView) {
        layoutContent();
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // Keeps out of the way while the made-up release is being sent, and leaves events of widgets
    // that are not buttons alone.
    if (!button || m_cancellingButton)
        return false;
    // Presses on buttons go to the button; once the finger moves far enough they become a drag of the
    // content, and the button is released away from itself so that it does not fire.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Mirrors mousePressEvent, but returns false so the button still gets the press and shows
        // itself pressed.
        if (me->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressGlobal = me->globalPosition().toPoint();
            m_dragOwner = nullptr;
            stopAnimations();
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint global = me->globalPosition().toPoint();
        if (!m_dragOwner) {
            if ((global - m_pressGlobal).manhattanLength() < dragThreshold)
                return false;
            m_dragOwner = dragTargetFor(global - m_pressGlobal);
            if (!m_dragOwner)
                return false;
            m_cancellingButton = true;
            // The release lands far outside the button, so it ends the press without a click.
            const QPointF away(-100000, -100000);
            QMouseEvent release(QEvent::MouseButtonRelease, away, button->mapToGlobal(away), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(button, &release);
            m_cancellingButton = false;
            m_dragOwner->beginDrag(m_pressGlobal);
        }
        m_dragOwner->dragTo(global);
        // Returning true eats the move, so the button does not react to the drag.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!m_pressed || me->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        // Without a drag the release reaches the button, which clicks as usual.
        if (!m_dragOwner)
            return false;
        ScrollView* owner = m_dragOwner;
        m_dragOwner = nullptr;
        owner->endDrag();
        // After a drag the release is eaten, so the button stays quiet.
        return true;
    }
    default:
        return false;
    }
}
