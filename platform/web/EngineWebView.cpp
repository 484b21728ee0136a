/*
 * Puts a web engine view around a BridgePage, forwarding the WebView calls to the view or the
 * page. Every loading event reports its outcome through reportLoad, at most once per event, and
 * nothing is reported after dispose. dispose deletes the view at once, or, while the page waits
 * inside the engine's dialog call, hides and detaches it, cancels the dialog and lets the page's
 * ended handler queue its deletion.
 */
#include "platform/web/EngineWebView.h"

#include "platform/web/BridgePage.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>

EngineWebView::EngineWebView(QWidget* parent)
    : QWebEngineView(parent), m_page(new BridgePage(QWebEngineProfile::defaultProfile(), this))
{
    setPage(m_page);
    // Each loading event gets a serial; a stopped load is reported as failed only if no later
    // event came before the queued check runs, so a stop at serial 3 followed by a start at serial
    // 4 reports nothing.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        const int serial = ++m_loadEvents;
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            reportLoad(true);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            reportLoad(false);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // A load stopped by the next one is no failure (the next one reports); one that nothing
            // follows (a refused address) is.
            QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    if (serial == m_loadEvents)
                        reportLoad(false);
                },
                Qt::QueuedConnection);
            break;
        case QWebEngineLoadingInfo::LoadStartedStatus:
            break;
        }
    });
    // dispose leaves a view with an open dialog alive; this handler finishes the job once the
    // dialog's wait has ended.
    m_page->setDialogEndedHandler([this] {
        // The engine's call returns right after this; the deferred delete runs once it has.
        if (m_disposed)
            deleteLater();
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
    // Runs in the main world, where the injected bridge object is defined; a null callback is
    // skipped rather than called.
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [done = std::move(done)](const QVariant& v) {
        if (done)
            done(v);
    });
}

void EngineWebView::setDialogHandler(DialogHandler handler)
{
    m_page->setDialogHandler(std::move(handler));
}

bool EngineWebView::hasOpenDialog() const
{
    return m_page->hasOpenDialog();
}

// A second call does nothing; the load handler is dropped first so that no report reaches the
// caller afterwards.
void EngineWebView::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_loadFinished = nullptr;
    // Without an open dialog the view is deleted at once, and the caller must not use it after
    // dispose returns.
    if (!m_page->hasOpenDialog()) {
        delete this;
        return;
    }
    // The page is inside the engine's dialog call: leave the screen now, die when the call has returned.
    hide();
    // Detached so that deleting the former parent does not delete this view while the engine's
    // dialog call is still running.
    setParent(nullptr);
    // Answers the waiting dialog, which quits its loop; the page's ended handler then queues
    // deleteLater.
    m_page->cancelDialog();
}

// Reports are dropped after dispose, including one from a queued stopped-load check.
void EngineWebView::reportLoad(bool ok)
{
    if (m_loadFinished && !m_disposed)
        m_loadFinished(ok);
}
