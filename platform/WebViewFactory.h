#pragma once

#include <QtPlugin>

class QWidget;
class WebView;

// The entry point of the web module (a Qt plugin), found by WebModule.
class WebViewFactory
{
public:
    virtual ~WebViewFactory() = default;
    virtual WebView* createWebView(QWidget* parent) = 0;
};

#define KestruneWebViewFactory_iid "org.kestrune.WebViewFactory/1.0"
Q_DECLARE_INTERFACE(WebViewFactory, KestruneWebViewFactory_iid)
