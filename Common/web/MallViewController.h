#pragma once

#include "Common/web/WebViewController.h"

#include <QPointer>

class JsClass;

// The web screen of the property service's and the mall's pages. Its pages reach the app through the
// "WebApp" object (JsClass). Once a page has finished loading, the bar's left side follows the page
// history: with pages to go back to, a back arrow for the history and "关闭 " to leave the screen; else the
// back arrow leaves the screen. The browser engine is loaded when the screen loads its view.
class MallViewController : public WebViewController
{
    Q_OBJECT
public:
    explicit MallViewController(QWidget* parent = nullptr);

    // The bridge object of the screen's pages; it lives as long as the web view (nullptr before).
    JsClass* jsClass() const;

    // Each finished page load.
    void webViewDidFinishLoad();
    void updateLeftBtn();
    // One page back in the history; leaves the screen when there is none.
    void webGoBack();
    // Loads the shown page again.
    void reloadPage();

protected:
    void configureWebView(WebView* view) override;
    void pageDidFinishLoad(bool ok) override;

private:
    QPointer<JsClass> m_jsClass;
};
