#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QVariantAnimation;
class ScrollView;

// What a scroll view tells its owner. Every method has a default that does nothing.
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;
    // The offset changed: by a drag, an animation, a zoom or a call.
    virtual void scrollViewDidScroll(ScrollView* scrollView);
    virtual void scrollViewWillBeginDragging(ScrollView* scrollView);
    virtual void scrollViewDidEndDragging(ScrollView* scrollView);
    // The view that zooming scales; none: the scroll view does not zoom.
    virtual QWidget* viewForZoomingInScrollView(ScrollView* scrollView);
    virtual void scrollViewDidZoom(ScrollView* scrollView);
};

// A view that shows a part of a larger content view and moves it by finger (mouse) drags, with optional
// paging (a drag ends on a whole page) and zooming of one content view. Children go into contentView(), in
// content coordinates. A drag that this view cannot follow (its content fits along the drag) passes to the
// nearest enclosing scroll view that can, so a zoom page inside a pager pages until it is zoomed in.
// Drags that start on a button of the content scroll too; the button then does not fire. A press and
// release without a drag is a tap. The mouse wheel (or a touchpad) scrolls as well: a paging view turns one
// page per notch, and a vertical wheel over a view that only scrolls sideways turns it unless an enclosing
// view scrolls vertically. A wheel turn this view cannot follow passes to the enclosing views. No scroll
// indicators are drawn.
//
// The keyboard scrolls it too. A control inside that takes the focus while the keyboard leads (Tab, say) is
// scrolled into view by the focus ring (FocusChain::bringIntoView), on its page when paging, unless a finger
// is dragging this view. A paging view that holds the focus itself (its owner gives it a focus policy) turns
// a page with Left and Right (Up and Down when it pages vertically) and Page Up and Page Down, and goes to
// the first or the last page with Home and End.
class ScrollView : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ScrollView(const QRect& frame, QWidget* parent);
    ~ScrollView() override;

    QWidget* contentView() const { return m_contentView; }

    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }
    ScrollViewDelegate* delegate() const { return m_delegate; }

    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize& size);

    QPoint contentOffset() const { return m_contentOffset; }
    // The offset is kept within the content (0 up to content size - bounds size).
    void setContentOffset(const QPoint& offset, bool animated = false);
    QPoint maximumContentOffset() const;

    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }

    void setBackgroundColor(const QColor& color);

    qreal zoomScale() const { return m_zoomScale; }
    qreal minimumZoomScale() const { return m_minimumZoomScale; }
    qreal maximumZoomScale() const { return m_maximumZoomScale; }
    void setMinimumZoomScale(qreal scale) { m_minimumZoomScale = scale; }
    void setMaximumZoomScale(qreal scale) { m_maximumZoomScale = scale; }
    // Scales the delegate's zoom view about the middle of what is shown, within the minimum and maximum.
    void setZoomScale(qreal scale, bool animated = false);

    bool isDragging() const { return m_dragging; }
    bool isAnimating() const;

    // Length of animated scrolls and zooms in milliseconds (0: they happen at once).
    int animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(int ms) { m_animationDuration = ms; }

    // A drag as a finger would make it, in global coordinates; used for drags handed on by a nested scroll
    // view and by tests.
    void beginDrag(const QPoint& globalPos);
    void dragTo(const QPoint& globalPos);
    void endDrag();

signals:
    // A press and release without a drag, in content coordinates.
    void tapped(const QPoint& contentPos);
    void doubleTapped(const QPoint& contentPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOffset(const QPoint& offset);
    void applyZoom(qreal scale);
    void layoutContent();
    void stopAnimations();
    void watchChildren(QObject* object);
    ScrollView* dragTargetFor(const QPoint& delta);
    bool canScrollAlong(Qt::Orientation orientation) const;
    bool enclosingViewScrollsVertically() const;
    QPoint contentPosAt(const QPoint& localPos) const;
    QPoint clampOffset(const QPoint& offset) const;
    QPoint pagedOffset() const;

    QWidget* m_contentView;
    ScrollViewDelegate* m_delegate = nullptr;
    QSize m_contentSize;
    QPoint m_contentOffset;
    bool m_pagingEnabled = false;
    bool m_scrollEnabled = true;

    qreal m_zoomScale = 1.0;
    qreal m_minimumZoomScale = 1.0;
    qreal m_maximumZoomScale = 1.0;
    QRect m_zoomBaseFrame;   // the zoom view's frame at scale 1
    QSize m_zoomBaseContent; // the content size at scale 1

    // Finger tracking: a press, then either a tap or a drag owned by this view or an enclosing one.
    bool m_pressed = false;
    QPoint m_pressGlobal;
    QPointer<ScrollView> m_dragOwner;
    bool m_cancellingButton = false;
    bool m_dragging = false;
    QPoint m_dragStartGlobal;
    QPoint m_dragStartOffset;

    int m_wheelPageTurn = 0; // wheel turn gathered towards the next page, in eighths of a degree

    QVariantAnimation* m_offsetAnimation = nullptr;
    QVariantAnimation* m_zoomAnimation = nullptr;
    int m_animationDuration = 300;
};
