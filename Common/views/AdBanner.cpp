/*
 * Builds the bottom advertisement carousel from the model's advertisements of one type, and opens
 * a tapped advertisement's checked link in a pushed web screen.
 */
#include "Common/views/AdBanner.h"

#include "Common/session/ModelsManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/UIView+Ext.h"
#include "Common/web/WebViewController.h"
#include "platform/NavigationController.h"

namespace AdBanner {

BannerView* addAtBottom(QWidget* screen, BannerSelectDelegate* delegate, qint64 adType)
{
    const QJsonArray ads = ModelsManager::sharedInstance()->adInfoWithType(adType);
    if (ads.isEmpty())
        return nullptr;
    // The banner is 0.16 of the screen width high: a 500-wide screen gets an 80-high banner whose
    // top is 80 above the screen's bottom.
    const int bannerHeight = int(::width(screen) * 0.16);
    auto* banner =
        new BannerView(QRect(0, ::height(screen) - bannerHeight, ::width(screen), bannerHeight), screen);
    banner->setDelegate(delegate);
    banner->autoRun(true);
    banner->updateWithArray(ads, QStringLiteral("ADImg"), QString());
    // Raised so that the carousel stays above siblings added to the screen earlier.
    banner->raise();
    banner->show();
    return banner;
}

void open(NavigationController* nav, const QJsonObject& advertisement)
{
    const QUrl link = BannerView::adLinkToOpen(advertisement);
    if (!link.isValid() || !nav)
        return;
    auto* page = new WebViewController;
    page->setUrl(link.toString());
    page->setTitle(QStringLiteral("详情"));
    nav->push(page, true);
}

} // namespace AdBanner
