#include "platform/web/WebEnginePlugin.h"

#include "platform/web/EngineWebView.h"

WebView* WebEnginePlugin::createWebView(QWidget* parent)
{
    return new EngineWebView(parent);
}
