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
    // Starts the browser engine without making a view, so that the first view costs less on its own.
    virtual void startEngine() = 0;
};

#define KestruneWebViewFactory_iid "org.kestrune.WebViewFactory/1.0"
Q_DECLARE_INTERFACE(WebViewFactory, KestruneWebViewFactory_iid)
