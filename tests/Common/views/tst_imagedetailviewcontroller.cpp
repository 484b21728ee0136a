/*
 * Tests the full-screen viewer for in-memory photos: opening on a given index, swiping between
 * pages, deleting through the navigation bar's right button, and zooming within a page. Each
 * generated photo has its own colour and number, so a page's colour shows which photo it holds.
 * `open` builds the viewer, records every delete callback in an `Opened`, and pushes it through
 * `ScreenTest`. The tests then read the bar's one-based "n/m" counter, the pager's content offset
 * and the pages' colours.
 */
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/PhotoPageView.h"
#include "platform/ImageView.h"
#include "platform/MainScreen.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "tests/support/ScreenTest.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {
// Photos cycle through these by `i % size`. `colourOf` samples pixel (5, 5), a corner the centred
// digit does not reach, so it reads the fill colour.
const QList<QColor> colours = {QColor(214, 69, 65), QColor(46, 134, 193), QColor(39, 174, 96),
                               QColor(241, 196, 15), QColor(142, 68, 173)};

// Photos told apart by colour, each with its number drawn on it.
QList<QImage> photos(int count)
{
    QList<QImage> list;
    for (int i = 0; i < count; ++i) {
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(colours.at(i % colours.size()));
        QPainter p(&image);
        p.setPen(Qt::white);
        QFont font;
        font.setPixelSize(120);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
        p.end();
        list << image;
    }
    return list;
}

QColor colourOf(PhotoPageView* page)
{
    return page->imageView()->image().pixelColor(5, 5);
}

QString barTitle(const ScreenTest& t)
{
    return t.nav()->navigationBar()->titleText();
}

// A finger drag over the screen, from and to points of `target` as it was at the start.
void drag(QWidget* target, QPoint from, QPoint to)
{
    // Both ends are mapped to global points once. Each later point is mapped back through the
    // target's current position, so the finger keeps its path on screen even if the target moves
    // while the pager scrolls.
    const QPoint globalFrom = target->mapToGlobal(from);
    const QPoint globalTo = target->mapToGlobal(to);
    QTest::mousePress(target, Qt::LeftButton, {}, from);
    // Five moves in equal fifths. For example, from x 280 to 100 the steps are 244, 208, 172, 136
    // and 100.
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(target, target->mapFromGlobal(globalFrom + (globalTo - globalFrom) * i / 5));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFromGlobal(globalTo));
}

struct Opened
{
    // A guarded pointer, so it reads null once the viewer has been deleted.
    QPointer<ImageDetailViewController> viewer;
    QList<int> deleted;
    QList<int> pagesWhenTold; // how many pages the viewer still had when it told the opener
};

void open(ScreenTest& t, Opened& opened, int count, int index, bool notDel = false)
{
    auto* viewer = new ImageDetailViewController;
    viewer->setImageArray(photos(count));
    viewer->setCurrentIndex(index);
    viewer->setNotDel(notDel);
    // With deleting turned off, no callback is set, so nothing is recorded.
    if (!notDel)
        viewer->setCallBlock([&opened](int i) {
            opened.deleted << i;
            opened.pagesWhenTold << int(opened.viewer->pages().size());
        });
    // Assigned before the push, because the callback reads it as soon as a delete happens.
    opened.viewer = viewer;
    t.push(viewer);
}

void pressDelete(ScreenTest& t)
{
    // The delete button is the bar's right view. The cast gives null when there is no view or it
    // is not a push button, and the `QVERIFY` then fails.
    auto* button = qobject_cast<QPushButton*>(t.nav()->navigationBar()->rightView());
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

class TestImageDetailViewController : public QObject
{
    Q_OBJECT

private slots:
    void opensOnThePageAskedFor()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 5, 2);
        ImageDetailViewController* viewer = opened.viewer;
        // Index 2 shows as "3/5" because the counter is one-based.
        QCOMPARE(barTitle(t), QString("3/5"));
        QCOMPARE(viewer->pages().size(), 5);
        QCOMPARE(viewer->pager()->geometry(),
                 QRect(0, 0, MainScreen::width, MainScreen::height - MainScreen::topBarsHeight));
        // The offset is index times page width, here 2 × 320.
        QCOMPARE(viewer->pager()->contentOffset(), QPoint(2 * MainScreen::width, 0));
        QCOMPARE(viewer->pager()->contentSize(), QSize(5 * MainScreen::width, viewer->pager()->height()));
        PhotoPageView* page = viewer->pages().at(2);
        QCOMPARE(page->x(), 2 * MainScreen::width);
        QCOMPARE(colourOf(page), colours.at(2));
        QCOMPARE(page->minimumZoomScale(), 1.0);
        QCOMPARE(page->maximumZoomScale(), 2.0);
        // Kept in proportion: 300 x 400 in a 320 x 504 page is 320 wide, centred vertically.
        const QRectF drawn = page->imageView()->imageRect();
        QCOMPARE(drawn.width(), 320.0);
        QVERIFY(drawn.top() > 0);
        QVERIFY(t.nav()->navigationBar()->rightView());
        t.shot("common_image_detail");
    }

    void swipingTurnsThePageAndTheCounter()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 5, 2);
        ImageDetailViewController* viewer = opened.viewer;
        // With no animation, the pager's offset is final by the time the drag returns.
        viewer->pager()->setAnimationDuration(0);
        // A 180-pixel drag to the left turns to the next page, offset 3 × width.
        drag(viewer->pages().at(2), QPoint(280, 200), QPoint(100, 200));
        QCOMPARE(viewer->pager()->contentOffset(), QPoint(3 * MainScreen::width, 0));
        QCOMPARE(viewer->currentIndex(), 3);
        QCOMPARE(barTitle(t), QString("4/5"));
    }

    void deletingTheLastOfFiveShowsTheFourth()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 5, 4);
        ImageDetailViewController* viewer = opened.viewer;
        pressDelete(t);
        QCOMPARE(opened.deleted, QList<int>({4}));
        QCOMPARE(opened.pagesWhenTold, QList<int>({5})); // told before the page goes
        QCOMPARE(barTitle(t), QString("4/4"));
        // Deleting the last photo moves the current index back one, from 4 to 3, shown as "4/4".
        QCOMPARE(viewer->currentIndex(), 3);
        QCOMPARE(viewer->pages().size(), 4);
        QCOMPARE(viewer->pager()->contentSize().width(), 4 * MainScreen::width);
        // Retried because the pager may still be scrolling to the new last page.
        QTRY_COMPARE(viewer->pager()->contentOffset(), QPoint(3 * MainScreen::width, 0));
        QCOMPARE(colourOf(viewer->pages().at(3)), colours.at(3));
        // The viewer's own list stays as given; the opener drops the photo.
        QCOMPARE(viewer->imageArray().size(), 5);
        // The viewer stays on top while photos remain.
        QCOMPARE(t.nav()->topViewController(), viewer);
    }

    void deletingInTheMiddleRelaysTheRest()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 3, 1);
        ImageDetailViewController* viewer = opened.viewer;
        pressDelete(t);
        QCOMPARE(opened.deleted, QList<int>({1}));
        QCOMPARE(barTitle(t), QString("2/2"));
        QCOMPARE(viewer->pages().size(), 2);
        // The pages after the deleted one are laid out again. The second page now sits at one
        // width, and colours 0 and 2 show that photo 1 is gone.
        QCOMPARE(viewer->pages().at(1)->x(), MainScreen::width);
        QCOMPARE(colourOf(viewer->pages().at(0)), colours.at(0));
        QCOMPARE(colourOf(viewer->pages().at(1)), colours.at(2));
    }

    void deletingTheOnlyPhotoCloses()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 1, 0);
        QCOMPARE(barTitle(t), QString("1/1"));
        pressDelete(t);
        QCOMPARE(opened.deleted, QList<int>({0}));
        // The viewer is popped when its only photo goes, leaving one controller.
        QCOMPARE(t.nav()->count(), 1);
        // The viewer is freed through a deferred delete, so those events are flushed before the
        // guarded pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(opened.viewer.isNull());
    }

    void zoomAndPanInsideAPageKeepTheCounter()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 3, 1);
        ImageDetailViewController* viewer = opened.viewer;
        PhotoPageView* page = viewer->pages().at(1);
        // A double click near the page's centre zooms it to the maximum scale of 2.
        QTest::mouseDClick(page, Qt::LeftButton, {}, QPoint(160, 250));
        QTRY_COMPARE(page->zoomScale(), 2.0);
        // At scale 2 the image view is twice the page: 640 wide and double the height.
        QCOMPARE(page->imageView()->size(), QSize(640, 2 * page->height()));
        const QPoint pagerBefore = viewer->pager()->contentOffset();
        const QPoint panBefore = page->contentOffset();
        // Dragging by (-80, -70) pans the zoomed page's content by (80, 70). The pager does not
        // move, so the page and counter stay.
        drag(page, QPoint(200, 250), QPoint(120, 180));
        QCOMPARE(page->contentOffset(), panBefore + QPoint(80, 70));
        QCOMPARE(viewer->pager()->contentOffset(), pagerBefore);
        QCOMPARE(barTitle(t), QString("2/3"));
        QCOMPARE(viewer->currentIndex(), 1);

        pressDelete(t);
        QCOMPARE(opened.deleted, QList<int>({1}));
        QCOMPARE(viewer->pages().size(), 2);
        // The page that was zoomed and panned is the one removed.
        QVERIFY(!viewer->pages().contains(page));
    }

    void doubleTapOnAZoomedPageReturnsToOne()
    {
        ScreenTest t;
        Opened opened;
        open(t, opened, 2, 0);
        PhotoPageView* page = opened.viewer->pages().at(0);
        // Calling the handler directly zooms the page the same way a double tap does.
        opened.viewer->handleDoubleTapGesture(page);
        QTRY_COMPARE(page->zoomScale(), 2.0);
        QTest::mouseDClick(page, Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_COMPARE(page->zoomScale(), 1.0);
        QCOMPARE(page->imageView()->size(), page->size());
        // Only a page's image view zooms; the pager gets none, so it never scales as a whole.
        QCOMPARE(opened.viewer->viewForZoomingInScrollView(page), page->imageView());
        QCOMPARE(opened.viewer->viewForZoomingInScrollView(opened.viewer->pager()), nullptr);
    }

    void withoutDeletingThereIsNoDeleteButton()
    {
        ScreenTest t;
        Opened opened;
        // Opened with deleting turned off.
        open(t, opened, 2, 1, true);
        QCOMPARE(t.nav()->navigationBar()->rightView(), nullptr);
        QCOMPARE(barTitle(t), QString("2/2"));
    }
};

QTEST_MAIN(TestImageDetailViewController)
#include "tst_imagedetailviewcontroller.moc"
