#include "platform/web/EngineWebView.h"

#include "platform/web/BridgePage.h"

#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>

EngineWebView::EngineWebView(QWidget* parent)
    : QWebEngineView(parent), m_page(new BridgePage(QWebEngineProfile::defaultProfile(), this))
{
    setPage(m_page);
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (m_loadFinished)
            m_loadFinished(ok);
    });
}

void EngineWebView::load(const QUrl& url)
{
    QWebEngineView::load(url);
}

QUrl EngineWebView::url() const
{
    return QWebEngineView::url();
}

QString EngineWebView::title() const
{
    return QWebEngineView::title();
}

bool EngineWebView::canGoBack() const
{
    return history()->canGoBack();
}

void EngineWebView::goBack()
{
    QWebEngineView::back();
}

void EngineWebView::reload()
{
    QWebEngineView::reload();
}

void EngineWebView::setLoadFinishedHandler(std::function<void(bool ok)> handler)
{
    m_loadFinished = std::move(handler);
}

void EngineWebView::setBridge(const QString& objectName, const QStringList& functions, BridgeHandler handler)
{
    m_page->setBridge(objectName, functions, std::move(handler));
}

void EngineWebView::runJavaScript(const QString& script, std::function<void(const QVariant&)> done)
{
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [done = std::move(done)](const QVariant& v) {
        if (done)
            done(v);
    });
}
