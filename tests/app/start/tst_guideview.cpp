/*
 * Tests GuideView on its own: three pictures on a four-page horizontal scroll view, the dot
 * indicator, the rule that maps a content offset to a page, and the two ways the guide removes
 * itself. A tap on the last picture fades it at once, while reaching the empty fourth page sets a
 * pending removal that starts the fade after the removal delay. Delay and fade are static
 * settings, so init restores them before each test. Layout and page-rule tests build a guide on
 * the stack, and the interactive ones lay it on a ScreenTest navigation controller over
 * BehindScreen, so childAt and screenshots have something below.
 */
#include "app/start/GuideView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PageControl.h"
#include "platform/Screen.h"
#include "tests/support/ScreenTest.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// A screen with something to see behind the guide.
class BehindScreen : public Screen
{
protected:
    // A filled light background and a centred label give the screen something that shows through
    // the empty page and remains after removal.
    void viewDidLoad() override
    {
        setTitle("登录");
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(240, 240, 240));
        setPalette(pal);
        setAutoFillBackground(true);
        auto* label = new Label("下面的界面", this);
        label->setGeometry(0, 200, 320, 40);
        label->setAlignment(Qt::AlignCenter);
    }
};

// Direct children of the content view, in creation order, which the tests take as page order.
QList<ImageView*> pictures(GuideView* guide)
{
    return guide->scrollView()->contentView()->findChildren<ImageView*>(Qt::FindDirectChildrenOnly);
}

// A finger drag across the guide, from one x to another, at mid height.
void drag(GuideView* guide, int fromX, int toX)
{
    // The innermost widget under the start point receives every event, as it would under a finger.
    QWidget* target = guide->childAt(fromX, 300);
    QVERIFY(target);
    const QPoint start = target->mapFrom(guide, QPoint(fromX, 300));
    QTest::mousePress(target, Qt::LeftButton, {}, start);
    // Eight moves in equal steps; for 260 to 60 the x values are 235, 210, and so on down to 60.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = target->mapFrom(guide, QPoint(fromX + (toX - fromX) * i / steps, 300));
        // No button changes on a move, but the left button stays held, as during a real drag.
        QMouseEvent move(QEvent::MouseMove, p, target->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(guide, QPoint(toX, 300)));
}
} // namespace

// The welcome guide: pictures, the page rule, the indicator and the removal.
class TestGuideView : public QObject
{
    Q_OBJECT

private slots:
    // Static settings outlive a test, so each test starts from these values.
    void init()
    {
        GuideView::setRemovalDelayMs(300);
        GuideView::setFadeDurationMs(250);
    }

    void buildsThreePicturesAndAnEmptyFourthPage()
    {
        GuideView guide(QRect(0, 0, 320, 568));
        QCOMPARE(guide.totalPage(), 3);
        QCOMPARE(guide.currentPage(), 0);
        QCOMPARE(guide.scrollView()->geometry(), QRect(0, 0, 320, 568));
        // 1280 is four widths of 320: three pictures and the empty fourth page.
        QCOMPARE(guide.scrollView()->contentSize(), QSize(1280, 568));
        QVERIFY(guide.scrollView()->isPagingEnabled());
        const QList<ImageView*> list = pictures(&guide);
        QCOMPARE(list.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list.at(i)->geometry(), QRect(i * 320, 0, 320, 568));
            // On failure the message names the picture that page should show.
            QVERIFY2(!list.at(i)->image().isNull(), qPrintable(QString("wel_1_%1").arg(i + 1)));
        }
        // Only the last picture carries the button, over all of it.
        QCOMPARE(guide.closeButton()->parentWidget(), list.at(2));
        QCOMPARE(guide.closeButton()->geometry(), list.at(2)->rect());
        // Nothing paints a background: the screen below shows through the fourth page.
        QVERIFY(!guide.autoFillBackground());
        QVERIFY(!guide.scrollView()->autoFillBackground());
        QVERIFY(!guide.scrollView()->contentView()->autoFillBackground());

        PageControl* dots = guide.pageControl();
        // The y of 520 is the value pageControlY gives for a 568 screen.
        QCOMPARE(dots->geometry(), QRect(0, 520, 320, 20));
        QCOMPARE(dots->numberOfPages(), 3);
        QCOMPARE(dots->currentPage(), 0);
        QCOMPARE(dots->pageIndicatorTintColor(), QColor(Qt::darkGray));
        QCOMPARE(dots->currentPageIndicatorTintColor(), QColor(242, 102, 10));
    }

    void indicatorHeightByScreen_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("y");
        // 568 is the only height in the table that gives 520; every other one gives 408.
        QTest::newRow("568") << 568 << 520;
        QTest::newRow("480") << 480 << 408;
        QTest::newRow("667") << 667 << 408;
        QTest::newRow("736") << 736 << 408;
    }

    void indicatorHeightByScreen()
    {
        QFETCH(int, screenHeight);
        QFETCH(int, y);
        QCOMPARE(GuideView::pageControlY(screenHeight), y);
    }

    // Each row sets the offsets in turn. The expected pages all agree with floor((offset + 20) /
    // 320), e.g. 279 gives 0, 300 gives 1, 319 gives 1 and 940 gives 3.
    void pageRule_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("indicator");
        QTest::addColumn<bool>("removal");
        QTest::newRow("start") << QList<int>{0} << 0 << 0 << false;
        QTest::newRow("21 short of page 2") << QList<int>{279} << 0 << 0 << false;
        QTest::newRow("20 short of page 2") << QList<int>{300} << 1 << 1 << false;
        QTest::newRow("on page 2") << QList<int>{320} << 1 << 1 << false;
        QTest::newRow("21 short of page 3") << QList<int>{599} << 1 << 1 << false;
        QTest::newRow("20 short of page 3") << QList<int>{620} << 2 << 2 << false;
        QTest::newRow("21 short of the empty page") << QList<int>{919} << 2 << 2 << false;
        // Page 3 is the empty page: the indicator, which has three dots, stays on the last picture
        // while a removal becomes pending.
        QTest::newRow("20 short of the empty page") << QList<int>{640, 940} << 3 << 2 << true;
        QTest::newRow("on the empty page") << QList<int>{640, 960} << 3 << 2 << true;
        QTest::newRow("back from page 2 to page 1") << QList<int>{320, 0} << 0 << 0 << false;
        QTest::newRow("back from page 3 to page 2") << QList<int>{640, 319} << 1 << 1 << false;
        // Coming back to the last picture after reaching the empty page leaves the removal
        // pending.
        QTest::newRow("past the end and back") << QList<int>{640, 960, 640} << 2 << 2 << true;
        // A jump past the end leaves the indicator where it was.
        QTest::newRow("jump from page 1 past the end") << QList<int>{960} << 3 << 0 << true;
    }

    void pageRule()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, currentPage);
        QFETCH(int, indicator);
        QFETCH(bool, removal);
        // With a one-minute delay a pending removal cannot fire while the row runs.
        GuideView::setRemovalDelayMs(60000);
        GuideView guide(QRect(0, 0, 320, 568));
        for (int x : offsets)
            guide.scrollView()->setContentOffset(QPoint(x, 0));
        QCOMPARE(guide.currentPage(), currentPage);
        QCOMPARE(guide.pageControl()->currentPage(), indicator);
        QCOMPARE(guide.isRemovalPending(), removal);
        // The removal waits: nothing fades yet.
        QCoreApplication::processEvents();
        QVERIFY(!guide.isFading());
    }

    void draggingTurnsPages()
    {
        ScreenTest t(new BehindScreen);
        auto* guide = new GuideView(QRect(0, 0, 320, 568), t.nav());
        guide->show();
        // A zero duration makes the snap to a page finish within the drag, so offsets can be
        // compared right after it.
        guide->scrollView()->setAnimationDuration(0);
        drag(guide, 260, 60);
        // A 200 pixel drag to the left from page 0 snaps to the next page at 320.
        QCOMPARE(guide->scrollView()->contentOffset(), QPoint(320, 0));
        QCOMPARE(guide->pageControl()->currentPage(), 1);
        drag(guide, 60, 260);
        QCOMPARE(guide->scrollView()->contentOffset(), QPoint(0, 0));
        QCOMPARE(guide->pageControl()->currentPage(), 0);
    }

    void tappingTheFirstTwoPicturesDoesNothing()
    {
        ScreenTest t(new BehindScreen);
        QPointer<GuideView> guide = new GuideView(QRect(0, 0, 320, 568), t.nav());
        guide->show();
        QSignalSpy fades(guide.data(), &GuideView::fadeStarted);
        for (int page : {0, 1}) {
            guide->scrollView()->setContentOffset(QPoint(page * 320, 0));
            // The tap lands in the middle of whatever picture is showing.
            QTest::mouseClick(guide->childAt(160, 300), Qt::LeftButton, {}, QPoint(160, 300));
            QCoreApplication::processEvents();
        }
        // No fade started and the guide is still alive and visible after both taps.
        QCOMPARE(fades.size(), 0);
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
    }

    void tappingTheThirdPictureFadesAtOnce()
    {
        GuideView::setFadeDurationMs(40);
        ScreenTest t(new BehindScreen);
        QPointer<GuideView> guide = new GuideView(QRect(0, 0, 320, 568), t.nav());
        guide->show();
        guide->scrollView()->setContentOffset(QPoint(640, 0));
        QWidget* target = guide->childAt(100, 40);
        // The button covers the whole last picture, so any point on that page hits it.
        QCOMPARE(target, guide->closeButton());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(guide.data(), QPoint(100, 40)));
        // The fade starts inside the click, with no pending wait, and the guide deletes itself
        // once the 40 ms fade ends.
        QVERIFY(guide->isFading());
        QVERIFY(!guide->isRemovalPending());
        QTRY_VERIFY(!guide);
        QCOMPARE(t.nav()->findChildren<GuideView*>().size(), 0);
    }

    void pagingPastTheLastPictureRemovesTheGuideAfterAWait()
    {
        GuideView::setRemovalDelayMs(60);
        GuideView::setFadeDurationMs(60);
        ScreenTest t(new BehindScreen);
        QPointer<GuideView> guide = new GuideView(QRect(0, 0, 320, 568), t.nav());
        guide->show();
        guide->scrollView()->setAnimationDuration(0);
        guide->scrollView()->setContentOffset(QPoint(640, 0));
        // A 220 pixel drag to the left from the last picture snaps to 960, the empty page.
        drag(guide, 260, 40);
        QCOMPARE(guide->scrollView()->contentOffset(), QPoint(960, 0));
        QCOMPARE(guide->currentPage(), 3);
        QVERIFY(guide->isRemovalPending());
        QVERIFY(!guide->isFading());
        // After the 60 ms delay the fade starts, and after the 60 ms fade the guide is gone.
        QTRY_VERIFY(guide && guide->isFading());
        QTRY_VERIFY(!guide);
        // What is left is the screen below.
        QVERIFY(qobject_cast<QLabel*>(t.window()->childAt(160, 284)));
    }

    void aTapDuringTheWaitFadesOnce()
    {
        GuideView::setRemovalDelayMs(60);
        GuideView::setFadeDurationMs(200);
        ScreenTest t(new BehindScreen);
        QPointer<GuideView> guide = new GuideView(QRect(0, 0, 320, 568), t.nav());
        guide->show();
        QSignalSpy fades(guide.data(), &GuideView::fadeStarted);
        // 940 is within 20 of the empty page, so the 60 ms wait starts here.
        guide->scrollView()->setContentOffset(QPoint(940, 0));
        guide->deleteSelf();
        QTRY_VERIFY(!guide);
        // The tap during the wait and the expiring delay together start only one fade, although
        // the 200 ms fade is still running when the delay ends.
        QCOMPARE(fades.size(), 1);
    }

    void screenshots()
    {
        ScreenTest t(new BehindScreen);
        // A one-minute delay keeps the guide up for every screenshot.
        GuideView::setRemovalDelayMs(60000);
        auto* guide = new GuideView(QRect(0, 0, 320, 568), t.nav());
        guide->show();
        // Raised so that it lies above the screen in the shots.
        guide->raise();
        for (int page = 0; page < 3; ++page) {
            guide->scrollView()->setContentOffset(QPoint(page * 320, 0));
            QVERIFY(!t.shot(QString("app_guide_page%1").arg(page + 1)).isEmpty());
        }
        // Half way onto the empty page the screen below shows through.
        guide->scrollView()->setContentOffset(QPoint(800, 0));
        QVERIFY(!t.shot("app_guide_past_the_end").isEmpty());
    }
};

// Builds the application object and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestGuideView)
#include "tst_guideview.moc"
