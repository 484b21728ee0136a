#pragma once

#include "platform/Alert.h"
#include "platform/WebView.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class ActivityIndicatorView;
class QLabel;

// What a web screen shows: the browser view once the web module is ready, and until its page has loaded a
// white cover with a spinner, so the screen comes up at once while the engine loads off the main thread. A
// page that cannot be loaded leaves our own short message in place of the engine's. The page's alert, confirm
// and prompt appear as the app's alerts over the page alone, so the bar's back button leaves the screen
// whatever the page does; a frame that is not the page's own on the app's own sites is named by its origin
// (dialogTitle), one without an origin gets none, and a page that keeps opening them can be stopped. Deleting
// this view ends the browser view safely, an open page dialog included.
class WebPageView : public QWidget
{
    Q_OBJECT
public:
    explicit WebPageView(QWidget* parent = nullptr);
    ~WebPageView() override;

    // Set-up for the browser view once it exists, before its first load (the bridge, for one).
    void setConfigure(std::function<void(WebView*)> configure) { m_configure = std::move(configure); }
    // Every finished main-frame load, after this view has updated itself.
    void setLoadFinishedHandler(std::function<void(bool ok)> handler) { m_loadFinished = std::move(handler); }

    // Makes the browser view (loading the module first when needed) and loads `url` in it, exactly as
    // given; an empty address loads nothing.
    void start(const QString& url);

    // nullptr until the browser view exists (or when the web module cannot be loaded).
    WebView* webView() const { return m_webWidget ? m_webView : nullptr; }
    // Whether the spinner is up: the module or the first page is still loading.
    bool isBusy() const;
    // The message shown when a page cannot be loaded (hidden otherwise).
    QLabel* messageLabel() const { return m_message; }
    // The page dialog shown, if any.
    Alert* pageDialog() const;

    static QString loadFailedText();
    // The button that a page's third dialog in a short while offers: no more dialogs from this page.
    static QString stopDialogsTitle();
    // The title of a page dialog: the app's "提示" for the frames of the app's own sites on their own page,
    // else the frame's origin.
    static QString dialogTitle(const WebView::Dialog& dialog);
    // Tests: the clock (milliseconds) that spaces page dialogs; the default is a monotonic timer.
    static void setClock(std::function<qint64()> clock);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeWebView();
    void pageLoaded(bool ok);
    // Takes the cover away, or leaves it with the message when the page could not be loaded.
    void showMessage(bool failed);
    void showDialog(const WebView::Dialog& dialog, WebView::DialogAnswer answer);
    void layoutChildren();

    std::function<void(WebView*)> m_configure;
    std::function<void(bool)> m_loadFinished;
    QString m_url;
    WebView* m_webView = nullptr;
    QPointer<QWidget> m_webWidget; // the view's widget, which owns the view
    QWidget* m_cover = nullptr;
    ActivityIndicatorView* m_spinner = nullptr;
    QLabel* m_message = nullptr;
    QPointer<Alert> m_dialog;
    QElapsedTimer m_dialogTimer;
    QList<qint64> m_dialogTimes; // of the recent dialogs, by the clock
    bool m_dialogsStopped = false;

    static std::function<qint64()>& dialogClock();
};
