#include "Common/web/WebViewController.h"

#include "platform/WebModule.h"
#include "platform/WebView.h"

#include <QResizeEvent>

WebViewController::WebViewController(QWidget* parent) : SuperViewController(parent) {}

WebView* WebViewController::webView() const
{
    return m_webWidget ? m_webView : nullptr;
}

void WebViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    m_webView = WebModule::createWebView(this);
    if (!m_webView)
        return;
    m_webWidget = m_webView->widget();
    m_webWidget->setGeometry(rect());
    m_webWidget->show();
    if (!m_url.isEmpty())
        m_webView->load(QUrl(m_url));
}

void WebViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (m_webWidget)
        m_webWidget->setGeometry(rect());
}
