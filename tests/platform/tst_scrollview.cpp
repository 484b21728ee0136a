/*
 * Qt Test suite for `ScrollView`: paging, taps and double taps, drags that begin on a child
 * button, clamping of the offset, animated scrolling, zooming, and a zoomable page nested in a
 * pager. `RecordingDelegate` counts the delegate callbacks and hands out the view to zoom, while
 * `drag` simulates a finger moving in five steps. Each slot builds its own view, sets its content
 * size before scrolling, and checks `contentOffset` afterwards.
 */
#include "platform/ScrollView.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Counts each drag and scroll callback and returns `zoomView`, whatever it holds, as the view to
// zoom.
class RecordingDelegate : public ScrollViewDelegate
{
public:
    int scrolls = 0;
    int beganDrags = 0;
    int endedDrags = 0;
    QWidget* zoomView = nullptr;
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView*) override { ++beganDrags; }
    void scrollViewDidEndDragging(ScrollView*) override { ++endedDrags; }
    QWidget* viewForZoomingInScrollView(ScrollView*) override { return zoomView; }
};

// A finger drag from `from` to `to` (in the target's coordinates at the start). The finger moves over the
// screen, not with the target, so each step is mapped from the screen again.
void drag(QWidget* target, QPoint from, QPoint to)
{
    // Both ends are fixed on the screen first, because the target may scroll away under the finger
    // during the drag.
    const QPoint globalFrom = target->mapToGlobal(from);
    const QPoint globalTo = target->mapToGlobal(to);
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    const int steps = 5;
    // Each step moves another fifth of the way. From (250,50) to (190,50) the finger passes 238,
    // 226, 214, 202, 190, and each point is mapped into the target as it now lies.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(target, target->mapFromGlobal(globalFrom + (globalTo - globalFrom) * i / steps));
    // The release lands at the final screen point, mapped through the target's current position.
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(globalTo));
}
} // namespace

class TestScrollView : public QObject
{
    Q_OBJECT

private slots:
    void pagingDragEndsOnAWholePage_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("page");
        // With 320-pixel pages, 30 pixels stays and 60 turns, so the turn distance lies between
        // them. 200 is past the middle at 160. Dragging right from the first page has nowhere to
        // go.
        QTest::newRow("short drag stays") << -30 << 0;
        QTest::newRow("drag past the turn distance turns") << -60 << 1;
        QTest::newRow("drag past the middle turns") << -200 << 1;
        QTest::newRow("drag backwards at the first page stays") << 120 << 0;
    }
    void pagingDragEndsOnAWholePage()
    {
        QFETCH(int, dx);
        QFETCH(int, page);
        ScrollView view(QRect(0, 0, 320, 100), nullptr);
        // A zero duration settles onto the page at once, so the offset can be compared straight
        // after the drag.
        view.setAnimationDuration(0);
        view.setPagingEnabled(true);
        view.setContentSize(QSize(3 * 320, 100));
        RecordingDelegate delegate;
        view.setDelegate(&delegate);
        view.show();
        drag(&view, QPoint(250, 50), QPoint(250 + dx, 50));
        // The offset lands on a whole page, e.g. page 1 gives (320,0).
        QCOMPARE(view.contentOffset(), QPoint(page * 320, 0));
        QCOMPARE(delegate.beganDrags, 1);
        QCOMPARE(delegate.endedDrags, 1);
        QVERIFY(!view.isDragging());
    }

    void tapIsReportedInContentCoordinates()
    {
        ScrollView view(QRect(0, 0, 320, 100), nullptr);
        view.setContentSize(QSize(640, 100));
        view.setContentOffset(QPoint(320, 0));
        view.show();
        QSignalSpy taps(&view, &ScrollView::tapped);
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 20));
        QCOMPARE(taps.size(), 1);
        // With the offset at 320, a tap at view point (10,20) is reported at content point
        // (330,20).
        QCOMPARE(taps.first().first().toPoint(), QPoint(330, 20));
    }

    void dragStartingOnAButtonScrollsAndDoesNotFire()
    {
        ScrollView view(QRect(0, 0, 200, 40), nullptr);
        view.setContentSize(QSize(600, 40));
        auto* button = new QPushButton("tab", view.contentView());
        button->setGeometry(0, 0, 100, 40);
        view.show();
        QSignalSpy clicks(button, &QPushButton::clicked);
        // Dragging 80 pixels left from a point on the button scrolls the content by 80. The button
        // gets no click and is not left pressed.
        drag(button, QPoint(90, 20), QPoint(10, 20));
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(view.contentOffset(), QPoint(80, 0));
        QVERIFY(!button->isDown());
        // A plain tap still fires.
        view.setContentOffset(QPoint(0, 0));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(clicks.size(), 1);
    }

    void offsetStaysWithinTheContent()
    {
        ScrollView view(QRect(0, 0, 320, 100), nullptr);
        view.setContentSize(QSize(500, 100));
        view.setContentOffset(QPoint(1000, 50));
        // The largest offset is the content size minus the view size: 500−320 = 180 across and
        // 100−100 = 0 down.
        QCOMPARE(view.contentOffset(), QPoint(180, 0));
        view.setContentSize(QSize(400, 100));
        // Shrinking the content clamps the offset again: 400−320 = 80.
        QCOMPARE(view.contentOffset(), QPoint(80, 0));
    }

    void animatedScrollArrives()
    {
        ScrollView view(QRect(0, 0, 320, 100), nullptr);
        view.setContentSize(QSize(960, 100));
        view.setAnimationDuration(50);
        view.setContentOffset(QPoint(640, 0), true);
        // The animated scroll is still running right after the call, and `QTRY_COMPARE` waits
        // until it reaches 640.
        QVERIFY(view.isAnimating());
        QTRY_COMPARE(view.contentOffset(), QPoint(640, 0));
    }

    void zoomScalesTheZoomViewAndPans()
    {
        ScrollView view(QRect(0, 0, 320, 400), nullptr);
        auto* image = new QWidget(view.contentView());
        image->setGeometry(0, 0, 320, 400);
        view.setContentSize(QSize(320, 400));
        view.setMinimumZoomScale(1.0);
        view.setMaximumZoomScale(2.0);
        RecordingDelegate delegate;
        delegate.zoomView = image;
        view.setDelegate(&delegate);
        view.show();

        view.setZoomScale(2.0);
        QCOMPARE(view.zoomScale(), 2.0);
        // At scale 2 the zoom view and the content size both double, from 320x400 to 640x800.
        QCOMPARE(image->size(), QSize(640, 800));
        QCOMPARE(view.contentSize(), QSize(640, 800));
        // Zoomed about the middle.
        QCOMPARE(view.contentOffset(), QPoint(160, 200));
        drag(&view, QPoint(200, 200), QPoint(100, 150));
        // The finger moves by (−100,−50), so the offset grows by (100,50): from (160,200) to
        // (260,250).
        QCOMPARE(view.contentOffset(), QPoint(260, 250));

        view.setZoomScale(5.0); // beyond the maximum
        // A scale above the maximum is clamped to 2.0.
        QCOMPARE(view.zoomScale(), 2.0);
        view.setZoomScale(1.0);
        QCOMPARE(image->size(), QSize(320, 400));
        // Back at scale 1 the content fits the view again, so the offset can only be (0,0).
        QCOMPARE(view.contentOffset(), QPoint(0, 0));
    }

    void dragThatAZoomPageCannotFollowMovesTheEnclosingPager()
    {
        ScrollView pager(QRect(0, 0, 320, 400), nullptr);
        pager.setAnimationDuration(0);
        pager.setPagingEnabled(true);
        pager.setContentSize(QSize(640, 400));
        // The inner page is a `ScrollView` inside the pager's content, with content exactly its
        // own size, so unzoomed it cannot scroll sideways.
        auto* page = new ScrollView(QRect(0, 0, 320, 400), pager.contentView());
        page->setContentSize(QSize(320, 400));
        auto* image = new QWidget(page->contentView());
        image->setGeometry(0, 0, 320, 400);
        RecordingDelegate delegate;
        delegate.zoomView = image;
        page->setDelegate(&delegate);
        page->setMaximumZoomScale(2.0);
        pager.show();

        drag(page, QPoint(300, 200), QPoint(100, 200));
        // The page cannot follow the 200-pixel drag left, so the pager takes it and turns to its
        // second page.
        QCOMPARE(pager.contentOffset(), QPoint(320, 0));

        // Zoomed in, the page pans itself and the pager stays.
        pager.setContentOffset(QPoint(0, 0));
        // Zoomed to 640 wide, the page can now pan itself, so a 50-pixel drag moves the page's
        // offset by 50 while the pager stays put.
        page->setZoomScale(2.0);
        const QPoint before = page->contentOffset();
        drag(page, QPoint(300, 200), QPoint(250, 200));
        QCOMPARE(pager.contentOffset(), QPoint(0, 0));
        QCOMPARE(page->contentOffset(), before + QPoint(50, 0));
    }

    void doubleTapIsReported()
    {
        ScrollView view(QRect(0, 0, 320, 100), nullptr);
        view.show();
        QSignalSpy doubles(&view, &ScrollView::doubleTapped);
        QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(30, 40));
        // One double click gives exactly one `doubleTapped`.
        QCOMPARE(doubles.size(), 1);
    }
};

// Runs the slots; the moc include is needed because `Q_OBJECT` is declared in this .cpp.
QTEST_MAIN(TestScrollView)
#include "tst_scrollview.moc"
