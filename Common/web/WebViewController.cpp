#include "Common/web/WebViewController.h"

#include "Common/views/BannerView.h"
#include "Common/web/WebPageView.h"
#include "platform/NavigationController.h"

#include <QResizeEvent>

WebViewController::WebViewController(QWidget* parent) : SuperViewController(parent) {}

bool WebViewController::openAdvertisement(NavigationController* nav, const QJsonObject& advertisement)
{
    const QUrl link = BannerView::adLinkToOpen(advertisement);
    if (!link.isValid() || !nav)
        return false;
    auto* page = new WebViewController;
    page->setUrl(link.toString());
    page->setTitle(QStringLiteral("详情"));
    nav->push(page, true);
    return true;
}

WebView* WebViewController::webView() const
{
    return m_pageView ? m_pageView->webView() : nullptr;
}

WebPageView* WebViewController::pageView() const
{
    return m_pageView;
}

void WebViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    m_pageView = new WebPageView(this);
    m_pageView->setGeometry(rect());
    m_pageView->show();
    QPointer<WebViewController> self = this;
    m_pageView->setConfigure([self](WebView* view) {
        if (self)
            self->configureWebView(view);
    });
    m_pageView->setLoadFinishedHandler([self](bool ok) {
        if (self)
            self->pageDidFinishLoad(ok);
    });
    m_pageView->start(m_url);
}

void WebViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (m_pageView)
        m_pageView->setGeometry(rect());
}
