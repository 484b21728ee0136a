#include "app/home/WebPageOpener.h"

#include "Common/views/BannerView.h"
#include "Common/web/JsClass.h"
#include "Common/web/MallViewController.h"
#include "Common/web/WebViewController.h"
#include "platform/NavigationController.h"

bool WebPageOpener::openWebPage(NavigationController* nav, const QString& url, const QString& title,
                                Kind kind)
{
    // An address refused by the server-path rules arrives null: nothing opens.
    if (!nav || url.isEmpty())
        return false;
    if (kind == Kind::WithBridge) {
        auto* page = new MallViewController;
        page->setUrl(url);
        page->setTitle(title);
        nav->push(page, true);
    } else {
        auto* page = new WebViewController;
        page->setUrl(url);
        page->setTitle(title);
        nav->push(page, true);
    }
    return true;
}

bool WebPageOpener::openAdvertisement(NavigationController* nav, const QJsonObject& advertisement)
{
    const QUrl link = BannerView::adLinkToOpen(advertisement);
    if (!link.isValid())
        return false;
    return openWebPage(nav, link.toString(), QStringLiteral("详情"), Kind::Plain);
}
