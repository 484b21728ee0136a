#pragma once

#include "Common/views/SuperViewController.h"

#include <QPointer>

class JsClass;
class WebView;

// The web screen of the property service's and the mall's pages. Its pages reach the app through the
// "WebApp" object (JsClass). Once a page has finished loading, the bar's left side follows the page
// history: with pages to go back to, a back arrow for the history and "关闭 " to leave the screen; else the
// back arrow leaves the screen. The browser engine is loaded when the screen loads its view.
class MallViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit MallViewController(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // nullptr before the view has loaded (or when the web module is missing).
    WebView* webView() const;
    // The bridge object of the screen's pages; it lives as long as the web view.
    JsClass* jsClass() const { return m_jsClass; }

    // Each finished page load.
    void webViewDidFinishLoad();
    void updateLeftBtn();
    // One page back in the history; leaves the screen when there is none.
    void webGoBack();
    // Loads the shown page again.
    void reloadPage();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_url;
    WebView* m_webView = nullptr;
    QPointer<QWidget> m_webWidget; // the view's widget, which owns the view and the bridge object
    QPointer<JsClass> m_jsClass;
};
