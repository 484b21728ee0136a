/*
 * Passes the repair lists' banner to AdBanner with advertisement type 2, and its taps to
 * AdBanner::open.
 */
#include "service/shared/RepairListBanner.h"

#include "Common/views/AdBanner.h"

namespace RepairListBanner {

BannerView* addTo(QWidget* screen, BannerSelectDelegate* delegate)
{
    return AdBanner::addAtBottom(screen, delegate, 2);
}

void open(NavigationController* nav, const QJsonObject& advertisement)
{
    AdBanner::open(nav, advertisement);
}

} // namespace RepairListBanner
