#pragma once

#include "platform/WebViewFactory.h"

#include <QObject>

// The web module's entry point: makes the browser views.
class WebEnginePlugin : public QObject, public WebViewFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestruneWebViewFactory_iid)
    Q_INTERFACES(WebViewFactory)
public:
    WebView* createWebView(QWidget* parent) override;
    void startEngine() override;
};
