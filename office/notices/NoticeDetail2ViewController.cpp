#include "office/notices/NoticeDetail2ViewController.h"

#include "Common/FunctionManager.h"
#include "platform/BuildSettings.h"
#include "platform/WebModule.h"
#include "platform/WebView.h"

#include <QUrl>

NoticeDetail2ViewController::NoticeDetail2ViewController(QWidget* parent) : SuperViewController(parent) {}

QString NoticeDetail2ViewController::fullUrl() const
{
    return FunctionManager::fullPathWithUrl(m_url);
}

WebView* NoticeDetail2ViewController::webView() const
{
    return m_webWidget ? m_webView : nullptr;
}

QString NoticeDetail2ViewController::addressTooLongText()
{
    return QStringLiteral("网页地址过长，无法显示");
}

void NoticeDetail2ViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    // The engine would open no page at such an address: the screen says so, and makes no view for it.
    if (BuildSettings::serverBaseURL().size() + m_url.size() > WebView::kMaxAddressLength) {
        showTipWithStr(addressTooLongText());
        return;
    }
    m_webView = WebModule::createWebView(this);
    if (!m_webView)
        return;
    m_webWidget = m_webView->widget();
    m_webWidget->setGeometry(rect());
    m_webWidget->show();
    // A path that would lead off the server gives no address, and the view stays blank.
    const QString address = fullUrl();
    if (!address.isEmpty())
        m_webView->load(QUrl(address));
}

void NoticeDetail2ViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (m_webWidget)
        m_webWidget->setGeometry(rect());
}
