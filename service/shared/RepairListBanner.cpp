#include "service/shared/RepairListBanner.h"

#include "Common/session/ModelsManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/UIView+Ext.h"
#include "Common/web/WebViewController.h"
#include "platform/NavigationController.h"

namespace RepairListBanner {

BannerView* addTo(QWidget* screen, BannerSelectDelegate* delegate)
{
    const QJsonArray ads = ModelsManager::sharedInstance()->adInfoWithType(2);
    if (ads.isEmpty())
        return nullptr;
    const int bannerHeight = int(::width(screen) * 0.16);
    auto* banner =
        new BannerView(QRect(0, ::height(screen) - bannerHeight, ::width(screen), bannerHeight), screen);
    banner->setDelegate(delegate);
    banner->updateWithArray(ads, QStringLiteral("ADImg"), QString());
    banner->autoRun(true);
    banner->show();
    banner->raise();
    return banner;
}

void open(NavigationController* nav, const QJsonObject& advertisement)
{
    const QUrl link = BannerView::adLinkToOpen(advertisement);
    if (!link.isValid() || !nav)
        return;
    auto* web = new WebViewController;
    web->setUrl(link.toString());
    web->setTitle(QStringLiteral("详情"));
    nav->push(web, true);
}

} // namespace RepairListBanner
