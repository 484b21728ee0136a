#pragma once

#include "Common/views/SuperViewController.h"

#include <QPointer>

class WebView;

// The plain web screen: loads one address, exactly as given, in a web view as large as the view. The
// opener sets url and the title before pushing it. The browser engine is loaded when the first web screen
// loads its view, never before.
class WebViewController : public SuperViewController
{
    Q_OBJECT
public:
    explicit WebViewController(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }

    // nullptr before the view has loaded (or when the web module is missing).
    WebView* webView() const;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_url;
    WebView* m_webView = nullptr;
    QPointer<QWidget> m_webWidget; // the view's widget, which owns the view
};
