#include "WebEnginePlugin.h"

#include "EngineWebView.h"

WebView* WebEnginePlugin::createWebView(QWidget* parent)
{
    return new EngineWebView(parent);
}
