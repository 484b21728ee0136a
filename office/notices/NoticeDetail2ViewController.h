#pragma once

#include "Common/views/SuperViewController.h"

#include <QPointer>

class WebView;

// A server page (a notice, a community service) in a web view as large as the view. The opener sets url,
// the page's path on the server, and the title. The page gets no native bridge.
class NoticeDetail2ViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit NoticeDetail2ViewController(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // The address loaded: the server's base followed by url; empty when the path would leave the server
    // (nothing is loaded then).
    QString fullUrl() const;

    // What the screen says in place of a page whose address is longer than the engine loads (no view is made
    // for it).
    static QString addressTooLongText();

    // nullptr before the view has loaded (or when the web module is missing or the address too long).
    WebView* webView() const;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_url;
    WebView* m_webView = nullptr;
    QPointer<QWidget> m_webWidget; // owns the view
};
