#pragma once

#include "Common/views/SuperViewController.h"

#include <QPointer>

class WebPageView;
class WebView;

// The plain web screen: loads one address, exactly as given, in a web view as large as the view. The
// opener sets url and the title before pushing it. The browser engine is loaded when the first web screen
// loads its view, never before, and off the main thread (WebPageView).
class WebViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit WebViewController(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // nullptr until the browser view exists (or when the web module is missing).
    WebView* webView() const;
    // What the screen shows; nullptr before the view has loaded.
    WebPageView* pageView() const;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    // Screens that do more with their pages: set-up of the new browser view before its first load, and
    // each finished main-frame load.
    virtual void configureWebView(WebView*) {}
    virtual void pageDidFinishLoad(bool) {}

private:
    QString m_url;
    QPointer<WebPageView> m_pageView;
};
