#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// The geometry and timing rules of the shared views (carousel, tab strip, photo viewers) as plain
// functions, so that they can be checked without gestures, animations or real seconds.
namespace SharedViewRules {

// The page counted as shown at an offset along the paging direction: a page counts as current 20 points
// before it is fully in place.
int pageIndexForOffset(qreal offset, qreal pageWidth);

// One tick of the carousel's timer. A tick without a turn raises the counter by 2, so with the default
// threshold of 3.5 the counter reads 2, 4, then passes it: the page turns on every third tick.
struct BannerTick
{
    int counter = 0;
    int pageIndex = 0;
    bool turned = false; // the carousel scrolls to pageIndex
};
BannerTick bannerTick(int counter, float duration, int pageIndex, int pageCount);

// Tabs of the tab strip laid from x 10, each as wide as its title plus 10, 10 apart, with `buttonInv`
// after the last; every next x is taken in whole points. contentWidth is the final x.
struct TabFrame
{
    int x = 0;
    qreal width = 0;
};
struct TabStripLayout
{
    QList<TabFrame> tabs;
    int contentWidth = 0;
};
TabStripLayout layoutTabs(const QList<qreal>& titleWidths, int buttonInv);

// Width of a title in a font with the height fixed, plus 1 (the measure of a label's fitted width).
qreal fitTitleWidth(const QFont& font, const QString& title, int height);

// Where the tab strip scrolls when a tab is chosen: its left neighbour's left edge is brought to the left
// border when the visible area begins right of it, then its right neighbour's right edge to the right
// border when the visible area ends left of it (the right check comes last and wins). Compared in whole
// points.
int tabStripOffsetForChoice(int offset, int visibleWidth, const std::optional<QRectF>& leftNeighbour,
                            const std::optional<QRectF>& rightNeighbour);

// The offset that also keeps a chosen tab's selection pill whole in view (it reaches past its tab), within
// what the strip can scroll.
int offsetShowingPill(int offset, int visibleWidth, int contentWidth, const QRectF& pill);

// The selection pill under a tab: 10 wider than the tab, centred 1 point left of the tab's centre, as high
// as the strip less 12 (whole points) and vertically centred.
QRectF pillFrameForTab(const QRectF& tab, int stripHeight);

// Double tap on a photo page: zoom in to 2 from scale 1 (or less), otherwise back to 1.
qreal zoomScaleAfterDoubleTap(qreal scale);

// The page shown after one was deleted: the same index, or the last page when it lies beyond; -1 when
// none is left.
int indexAfterDeletion(int index, int remainingCount);

// The page counter of the photo viewers: "n/m" with n counted from 1.
QString pageCounterText(int index, int count);

} // namespace SharedViewRules
