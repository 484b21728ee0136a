#include "platform/web/WebEnginePlugin.h"

#include "platform/web/EngineWebView.h"

#include <QWebEngineProfile>

WebView* WebEnginePlugin::createWebView(QWidget* parent)
{
    return new EngineWebView(parent);
}

void WebEnginePlugin::startEngine()
{
    // The default profile brings up the engine's context.
    QWebEngineProfile::defaultProfile();
}
