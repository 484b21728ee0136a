#pragma once

#include "platform/WebView.h"

#include <QWebEnginePage>

#include <functional>
#include <memory>

// The page behind a web view: it offers the native bridge object to the main frame's scripts and keeps
// frames away from local files.
//
// Pages use the bridge's return values directly, so a call must be answered synchronously, which the web
// channel cannot do. The bridge object is therefore a frozen object defined by a script injected at
// document creation in the main frame; its functions call the prompt function saved before any page script
// ran, with a marker as the message and the JSON of the call as the default value. javaScriptPrompt answers
// the prompts that carry the marker; every other prompt is the page's own dialog. The marker is random
// per page and lives only inside the injected script's closure, so scripts of other frames cannot forge a
// call; the handler still gets the calling frame's security origin to decide what it may answer.
//
// The page's own dialogs go to the dialog handler. The engine asks for their answer synchronously, so the
// page waits in a local event loop until the handler answers or the view is disposed (cancelDialog).
class BridgePage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit BridgePage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setBridge(const QString& objectName, const QStringList& functions, WebView::BridgeHandler handler);

    void setDialogHandler(WebView::DialogHandler handler) { m_dialogHandler = std::move(handler); }
    bool hasOpenDialog() const { return m_openDialog != nullptr; }
    // Answers a waiting dialog as cancelled; no further dialog is shown.
    void cancelDialog();
    // Called each time a dialog's wait has ended and the engine's call is about to return.
    void setDialogEndedHandler(std::function<void()> handler) { m_dialogEnded = std::move(handler); }

    // Schemes a frame may navigate to.
    static bool isAllowedScheme(const QString& scheme);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    struct OpenDialog;
    bool runDialog(const WebView::Dialog& dialog, QString* text);

    QString m_marker;
    QStringList m_functions;
    WebView::BridgeHandler m_handler;
    WebView::DialogHandler m_dialogHandler;
    std::shared_ptr<OpenDialog> m_openDialog;
    std::function<void()> m_dialogEnded;
    bool m_dialogsCancelled = false;
};
