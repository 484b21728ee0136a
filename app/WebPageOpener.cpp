/*
 * Opens a web address or an advertisement's link as a new screen, pushed with animation onto a
 * navigation stack. openAdvertisement asks BannerView which link the advertisement opens and, if
 * that link is valid, hands it to openWebPage as a plain page titled "详情". openWebPage picks the
 * screen class from the kind.
 */
#include "WebPageOpener.h"

#include "BannerView.h"
#include "JsClass.h"
#include "MallViewController.h"
#include "NavigationController.h"
#include "WebViewController.h"

bool WebPageOpener::openWebPage(NavigationController* nav, const QString& url, const QString& title,
                                Kind kind)
{
    // An address refused by the server-path rules arrives null: nothing opens.
    if (!nav || url.isEmpty())
        return false;
    // Kind::WithBridge gets a MallViewController and any other kind a WebViewController; both get
    // the same address and title.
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
    // An advertisement with no link to open gives an invalid QUrl, so this returns false without
    // touching the stack.
    if (!link.isValid())
        return false;
    return openWebPage(nav, link.toString(), QStringLiteral("详情"), Kind::Plain);
}
