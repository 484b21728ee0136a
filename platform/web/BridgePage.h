#pragma once

#include "platform/WebView.h"

#include <QWebEnginePage>

// The page behind a web view: it offers the native bridge object to the main frame's scripts and keeps
// frames away from local files.
//
// Pages use the bridge's return values directly, so a call must be answered synchronously, which the web
// channel cannot do. The bridge object is therefore a frozen object defined by a script injected at
// document creation in the main frame; its functions call the prompt function saved before any page script
// ran, with a marker as the message and the JSON of the call as the default value. javaScriptPrompt answers
// the prompts that carry the marker and refuses every other prompt without a dialog. The marker is random
// per page and lives only inside the injected script's closure, so scripts of other frames cannot forge a
// call; the handler still gets the calling frame's security origin to decide what it may answer.
class BridgePage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit BridgePage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setBridge(const QString& objectName, const QStringList& functions, WebView::BridgeHandler handler);

    // Schemes a frame may navigate to.
    static bool isAllowedScheme(const QString& scheme);

protected:
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QString m_marker;
    QStringList m_functions;
    WebView::BridgeHandler m_handler;
};
