/*
 * Calls the pure functions of SharedViewRules with plain numbers and compares results, with no
 * widget built: the page index from a scroll offset, the banner carousel tick, tab strip layout
 * and scrolling, the pill under the chosen tab, double-tap zoom, the index and counter kept after
 * a deletion, and the fit width of a title. Most cases are table-driven, with a _data function
 * whose rows feed the matching test through QFETCH.
 */
#include "Common/views/SharedViewRules.h"

#include <QtTest>

using namespace SharedViewRules;

class TestSharedViewRules : public QObject
{
    Q_OBJECT

private slots:
    // The index turns 20 points before a page boundary: with width 320, 299 is still page 0 but
    // 300 is page 1, and 620 = 2 * 320 - 20 is page 2; a zero width gives 0 instead of dividing by
    // it.
    void pageIndexCountsAPage20PointsEarly_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("pageWidth");
        QTest::addColumn<int>("index");
        QTest::newRow("at rest on the first") << 0.0 << 320.0 << 0;
        QTest::newRow("21 short of the second") << 299.0 << 320.0 << 0;
        QTest::newRow("20 short of the second") << 300.0 << 320.0 << 1;
        QTest::newRow("on the second") << 320.0 << 320.0 << 1;
        QTest::newRow("21 short of the third") << 619.0 << 320.0 << 1;
        QTest::newRow("20 short of the third") << 620.0 << 320.0 << 2;
        QTest::newRow("no width") << 500.0 << 0.0 << 0;
    }
    void pageIndexCountsAPage20PointsEarly()
    {
        QFETCH(qreal, offset);
        QFETCH(qreal, pageWidth);
        QFETCH(int, index);
        QCOMPARE(pageIndexForOffset(offset, pageWidth), index);
    }

    // Feeds the returned counter and page index back in on each tick, as a repeating timer would;
    // the counter grows by 2 per tick, and on the tick after it has passed the threshold 3.5 the
    // page turns and the counter resets to 0.
    void carouselTurnsOnEveryThirdTick()
    {
        // Three advertisements, default threshold: counter 2, 4, then a turn; the turn after the last page
        // goes back to the first.
        int counter = 0;
        int index = 0;
        QList<int> counters;
        QList<int> turnsAt;
        QList<int> indices;
        // Nine ticks give three full cycles: counter 0 to 2, 2 to 4, then 4 is past 3.5 so the
        // page turns; the third turn wraps from page 2 back to 0 because there are 3 pages.
        for (int tick = 1; tick <= 9; ++tick) {
            const BannerTick result = bannerTick(counter, 3.5f, index, 3);
            counter = result.counter;
            index = result.pageIndex;
            counters << counter;
            if (result.turned) {
                turnsAt << tick;
                indices << index;
            }
        }
        QCOMPARE(counters, QList<int>({2, 4, 0, 2, 4, 0, 2, 4, 0}));
        QCOMPARE(turnsAt, QList<int>({3, 6, 9}));
        QCOMPARE(indices, QList<int>({1, 2, 0}));
    }

    // With one page a counter of 4 is still past 3.5, so the tick reports a turn and resets the
    // counter, yet the index wraps to 0, the same page.
    void singleAdvertisementTurnsToItself()
    {
        BannerTick tick{4, 0, false};
        tick = bannerTick(tick.counter, 3.5f, tick.pageIndex, 1);
        QVERIFY(tick.turned);
        QCOMPARE(tick.pageIndex, 0);
        QCOMPARE(tick.counter, 0);
    }

    // Each tab is its text width plus 10 and starts 10 after the previous one, floored to a whole
    // point; the given gap (14) is added after the last tab, so an empty strip is just the leading
    // 10 and one tab of 20 with gap 30 gives 10 + 30 + 30 = 70.
    void tabsAreLaidInWholePointsWithTheGapAfterTheLast()
    {
        const TabStripLayout layout = layoutTabs({40.5, 30.2, 50.0}, 14);
        QCOMPARE(layout.tabs.size(), 3);
        QCOMPARE(layout.tabs.at(0).x, 10);
        QCOMPARE(layout.tabs.at(0).width, 50.5);
        QCOMPARE(layout.tabs.at(1).x, 70);  // floor(10 + 50.5 + 10)
        QCOMPARE(layout.tabs.at(2).x, 120); // floor(70 + 40.2 + 10)
        QCOMPARE(layout.tabs.at(2).width, 60.0);
        QCOMPARE(layout.contentWidth, 194); // 120 + 60 + buttonInv 14
        QCOMPARE(layoutTabs({}, 14).contentWidth, 10);
        QCOMPARE(layoutTabs({20.0}, 30).contentWidth, 70);
    }

    // A left neighbour hidden past the left edge pulls the offset to its x; then a right neighbour
    // past the right edge sets the offset so its right edge 470.5 is in view, giving 151. The
    // right check runs second, so it wins when both cannot fit.
    void choosingATabBringsItsNeighboursIntoView_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("hasLeft");
        QTest::addColumn<bool>("hasRight");
        QTest::addColumn<int>("expected");
        // Neighbours at x 100..160 (left) and 400..470.5 (right), strip 320 wide.
        QTest::newRow("left hidden, right shown") << 120 << true << false << 100;
        QTest::newRow("left shown") << 100 << true << false << 100;
        QTest::newRow("right hidden") << 0 << false << true << 151; // ceil(470.5) - 320
        QTest::newRow("right shown") << 151 << false << true << 151;
        QTest::newRow("left moves first, then the right check") << 120 << true << true << 151;
        QTest::newRow("right wins when both cannot show") << 50 << true << true << 151;
        // Without neighbours the offset passes through unchanged.
        QTest::newRow("no neighbours") << 77 << false << false << 77;
    }
    void choosingATabBringsItsNeighboursIntoView()
    {
        QFETCH(int, offset);
        QFETCH(bool, hasLeft);
        QFETCH(bool, hasRight);
        QFETCH(int, expected);
        // A missing neighbour is an empty optional rather than a null rect.
        std::optional<QRectF> left;
        std::optional<QRectF> right;
        if (hasLeft)
            left = QRectF(100, 0, 60, 40);
        if (hasRight)
            right = QRectF(400, 0, 70.5, 40);
        QCOMPARE(tabStripOffsetForChoice(offset, 320, left, right), expected);
    }

    // The pill is 12 shorter than a strip of 40, so 28 high at y 6 = (40 - 28) / 2; it is 10 wider
    // than the tab, 60.5, and its centre sits 1 point left of the tab's. A strip of 41 gives a
    // pill of 29.
    void pillSitsUnderTheTab()
    {
        const QRectF pill = pillFrameForTab(QRectF(10, 0, 50.5, 40), 40);
        QCOMPARE(pill.height(), 28.0);
        QCOMPARE(pill.y(), 6.0);
        QCOMPARE(pill.width(), 60.5);
        QCOMPARE(pill.center().x(), 34.25); // 1 point left of the tab's centre 35.25
        QCOMPARE(pillFrameForTab(QRectF(0, 0, 10, 40.6), 41).height(), 29.0);
    }

    // The offset moves only as far as needed to show the whole pill, then is held within 0..500 -
    // 320 = 180: a right edge of 420 + 70.5 = 490.5 becomes 491, giving 171, a pill starting at 5
    // gives 5, and one ending at 520 would need 200 but is held at 180.
    void chosenPillIsKeptWholeInView_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<qreal>("pillLeft");
        QTest::addColumn<qreal>("pillWidth");
        QTest::addColumn<int>("expected");
        // Content 500 wide in a 320 strip: the offset runs 0..180.
        QTest::newRow("in view: unchanged") << 50 << 100.0 << 60.0 << 50;
        QTest::newRow("last tab's pill past the right border") << 160 << 420.0 << 70.5 << 171;
        QTest::newRow("first tab's pill past the left border") << 8 << 5.0 << 60.0 << 5;
        QTest::newRow("never beyond the content") << 100 << 460.0 << 60.0 << 180;
    }
    void chosenPillIsKeptWholeInView()
    {
        QFETCH(int, offset);
        QFETCH(qreal, pillLeft);
        QFETCH(qreal, pillWidth);
        QFETCH(int, expected);
        QCOMPARE(offsetShowingPill(offset, 320, 500, QRectF(pillLeft, 6, pillWidth, 28)), expected);
    }

    // A scale of 1 goes to 2, while 2 and the part-way 1.4 both go back to 1, so a partial zoom
    // resets rather than completing.
    void doubleTapTogglesBetweenOneAndTwo_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("next");
        QTest::newRow("at rest") << 1.0 << 2.0;
        QTest::newRow("zoomed in") << 2.0 << 1.0;
        QTest::newRow("part way") << 1.4 << 1.0;
    }
    void doubleTapTogglesBetweenOneAndTwo()
    {
        QFETCH(qreal, scale);
        QFETCH(qreal, next);
        QCOMPARE(zoomScaleAfterDoubleTap(scale), next);
    }

    // After a deletion the index stays unless it now points past the end, when it becomes the last
    // one: index 4 with 4 left becomes 3. pageCounterText shows it one-based over the remaining
    // count, and with nothing left the index is -1.
    void deletionKeepsTheIndexOrTakesTheLast_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("title");
        QTest::newRow("last of five") << 4 << 4 << 3 << "4/4";
        QTest::newRow("second of three") << 1 << 2 << 1 << "2/2";
        QTest::newRow("first of two") << 0 << 1 << 0 << "1/1";
    }
    void deletionKeepsTheIndexOrTakesTheLast()
    {
        QFETCH(int, index);
        QFETCH(int, remaining);
        QFETCH(int, expected);
        QFETCH(QString, title);
        const int after = indexAfterDeletion(index, remaining);
        QCOMPARE(after, expected);
        QCOMPARE(pageCounterText(after, remaining), title);
        QCOMPARE(indexAfterDeletion(0, 0), -1);
    }

    // Only relative sizes are asserted because glyph widths depend on the fonts installed; an
    // empty title still gives a width of 1, not 0.
    void fitWidthGrowsWithTheTitle()
    {
        QFont font;
        font.setPixelSize(16);
        const qreal empty = fitTitleWidth(font, QString(), 40);
        const qreal two = fitTitleWidth(font, QStringLiteral("待办"), 40);
        const qreal four = fitTitleWidth(font, QStringLiteral("待办事项"), 40);
        QCOMPARE(empty, 1.0);
        QVERIFY(two > 20);
        QVERIFY(four > two + 20);
    }
};

QTEST_MAIN(TestSharedViewRules)
#include "tst_sharedviewrules.moc"
