/*
 * Adapts a Qt WebEngine view to the app's WebView interface. The object is both the Qt widget and
 * the interface, so code holding a WebView gets the widget through widget() and drives loading,
 * the bridge, scripts and dialogs through the overrides.
 */
#pragma once

#include "platform/WebView.h"

#include <QWebEngineView>

class BridgePage;

// The web module's browser view.
class EngineWebView : public QWebEngineView, public WebView
{
    Q_OBJECT
public:
    explicit EngineWebView(QWidget* parent = nullptr);

    // Both bases belong to one object, so this returns the same view as a QWidget.
    QWidget* widget() override { return this; }
    void load(const QUrl& url) override;
    QUrl url() const override;
    QString title() const override;
    bool canGoBack() const override;
    void goBack() override;
    void reload() override;
    void setLoadFinishedHandler(std::function<void(bool ok)> handler) override;
    void setBridge(const QString& objectName, const QStringList& functions, BridgeHandler handler) override;
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override;
    void setDialogHandler(DialogHandler handler) override;
    bool hasOpenDialog() const override;
    void dispose() override;

private:
    void reportLoad(bool ok);

    BridgePage* m_page;
    int m_loadEvents = 0;
    std::function<void(bool)> m_loadFinished;
    bool m_disposed = false;
};
