#include "WebPageOpener.h"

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
