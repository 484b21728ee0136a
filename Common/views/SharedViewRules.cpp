/*
 * Pure arithmetic for the shared views: the page index from an offset, carousel ticks, tab and
 * pill placement, zoom toggling, the index after a deletion and the counter text. Only
 * fitTitleWidth measures a real label.
 */
#include "Common/views/SharedViewRules.h"

#include "Common/FunctionManager.h"
#include "platform/Label.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace SharedViewRules {

int pageIndexForOffset(qreal offset, qreal pageWidth)
{
    if (pageWidth <= 0)
        return 0;
    // With width 320, offset 300 gives floor(320 / 320) = 1, so page 1 counts from 300 on.
    return int(std::floor(std::abs(offset + 20) / pageWidth));
}

BannerTick bannerTick(int counter, float duration, int pageIndex, int pageCount)
{
    // With duration 3.5 and counter 0, the counter goes 1, then +1 = 2; the next tick gives 4; the
    // next gives 5 > 3.5, which resets to 0 and turns, wrapping from the last page to 0.
    BannerTick tick{counter + 1, pageIndex, false};
    if (float(tick.counter) > duration) {
        tick.counter = 0;
        tick.pageIndex = pageIndex + 1;
        if (tick.pageIndex >= pageCount)
            tick.pageIndex = 0;
        tick.turned = true;
    } else {
        tick.counter += 1;
    }
    return tick;
}

TabStripLayout layoutTabs(const QList<qreal>& titleWidths, int buttonInv)
{
    TabStripLayout layout;
    int x = 10;
    for (qsizetype i = 0; i < titleWidths.size(); ++i) {
        const qreal width = titleWidths.at(i) + 10;
        layout.tabs.append({x, width});
        const int gap = i + 1 == titleWidths.size() ? buttonInv : 10;
        // Widths 30.4 and 40 with buttonInv 50 give tabs at 10 (40.4 wide) and floor(60.4) = 60
        // (50 wide), and contentWidth floor(160) = 160.
        x = int(std::floor(x + width + gap));
    }
    layout.contentWidth = x;
    return layout;
}

qreal fitTitleWidth(const QFont& font, const QString& title, int height)
{
    // Measured as the tab's title label is: one line, the height fixed, the width found.
    Label label(title);
    label.setFont(font);
    // The label is made wide enough that its one line is not cut before it is measured.
    label.resize(999, height);
    return FunctionManager::getFitSizeWithLabel(&label, 1).width();
}

int tabStripOffsetForChoice(int offset, int visibleWidth, const std::optional<QRectF>& leftNeighbour,
                            const std::optional<QRectF>& rightNeighbour)
{
    if (leftNeighbour && offset > int(leftNeighbour->x()))
        offset = int(leftNeighbour->x());
    if (rightNeighbour && offset + visibleWidth < int(rightNeighbour->right()))
        offset = int(std::ceil(rightNeighbour->right())) - visibleWidth;
    return offset;
}

int offsetShowingPill(int offset, int visibleWidth, int contentWidth, const QRectF& pill)
{
    if (offset + visibleWidth < int(std::ceil(pill.right())))
        offset = int(std::ceil(pill.right())) - visibleWidth;
    if (offset > int(std::floor(pill.left())))
        offset = int(std::floor(pill.left()));
    // A strip whose content is no wider than the visible area always ends at 0.
    return std::clamp(offset, 0, std::max(0, contentWidth - visibleWidth));
}

QRectF pillFrameForTab(const QRectF& tab, int stripHeight)
{
    const qreal height = std::floor(stripHeight - 12.0);
    const qreal width = tab.width() + 10;
    const qreal centreX = tab.center().x() - 1;
    // A tab at 10, 40.4 wide, on a 44-high strip gives height 32, width 50.4 and centre 29.2, so x
    // is 4 and y is 6.
    return QRectF(centreX - width / 2, (stripHeight - height) / 2, width, height);
}

qreal zoomScaleAfterDoubleTap(qreal scale)
{
    return scale <= 1.0 ? 2.0 : 1.0;
}

int indexAfterDeletion(int index, int remainingCount)
{
    // Index 3 with 3 pages left gives 2; with none left it gives -1.
    return index > remainingCount - 1 ? remainingCount - 1 : index;
}

QString pageCounterText(int index, int count)
{
    return QStringLiteral("%1/%2").arg(index + 1).arg(count);
}

} // namespace SharedViewRules
