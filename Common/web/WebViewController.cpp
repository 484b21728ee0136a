/*
 * Hosts a WebPageView that fills the screen; it is made in viewDidLoad and started with the
 * address set at that moment, so a later setUrl loads nothing.
 */
#include "Common/web/WebViewController.h"

#include "Common/web/WebPageView.h"

#include <QResizeEvent>

WebViewController::WebViewController(QWidget* parent) : SuperViewController(parent) {}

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
    // Both hooks hold a guarded pointer, so a page view that outlives the screen never calls into
    // it.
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
