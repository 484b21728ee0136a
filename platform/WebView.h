#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// A browser view, provided by the web module (Qt WebEngine), which is loaded only when the first web view
// is made (WebModule). This interface is all the rest of the app sees of it, so nothing else links the
// browser engine. The view is a widget (widget()); end it with dispose() (deleting the widget while a page
// dialog is waiting for its answer would pull the engine's call out from under it).
//
// The engine's own error page is never shown: a main-frame load that fails leaves the view blank and is
// reported to the load handler, so the screen can say so in its own words.
//
// Pages only reach file: addresses that they may never read: the view refuses to navigate any frame to
// anything but http, https, about, data and blob addresses.
class WebView
{
public:
    virtual ~WebView() = default;

    // The longest address the app opens (in characters, as sent). The engine's browser side runs on the main
    // thread and copies an address over and over while it navigates (about a second of the main thread per
    // MiB of address), so a longer one is refused before it is parsed; a server's page address is a few KiB.
    static constexpr qsizetype kMaxAddressLength = 64 * 1024;

    virtual QWidget* widget() = 0;

    virtual void load(const QUrl& url) = 0;
    // The address of the page in the main frame (empty before the first load).
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    virtual void reload() = 0;
    // Called after every finished load of the main frame, links followed inside the view included: `ok`
    // false when the page could not be loaded. A load cut short by the next one is not reported.
    virtual void setLoadFinishedHandler(std::function<void(bool ok)> handler) = 0;

    // The page's own alert(), confirm() and prompt(), and the question a page may ask before it is left
    // (beforeunload; accepted: leave) (the bridge's calls never come here). The page waits for the answer:
    // `answer(accepted, text)` once, from the event loop; `text` counts for prompts only. Without a handler
    // the page gets no dialog (alert returns, confirm false, prompt null, the page is left).
    // `origin` is the security origin of the frame that asks (empty for sandboxed and data: frames), so a
    // frame of another site can be named or refused; `pageUrl` the address of the page in the main frame.
    struct Dialog
    {
        enum class Kind { Alert, Confirm, Prompt, BeforeUnload };
        Kind kind = Kind::Alert;
        QString message;
        QString defaultText;
        QUrl origin;
        QUrl pageUrl;
    };
    using DialogAnswer = std::function<void(bool accepted, const QString& text)>;
    using DialogHandler = std::function<void(const Dialog& dialog, DialogAnswer answer)>;
    virtual void setDialogHandler(DialogHandler handler) = 0;
    // Whether a page dialog is waiting for its answer.
    virtual bool hasOpenDialog() const = 0;

    // Ends the view: a waiting page dialog is answered as cancelled, and the view is deleted once the
    // engine's call has returned (at once when none is waiting). The view is not used afterwards.
    virtual void dispose() = 0;

    // The native object offered to the page scripts of the main frame under `objectName`, for every page the
    // view loads. Each name of `functions` becomes a function of that object; a call reaches `handler`
    // synchronously, on the main thread, with the call's arguments (as the page passed them, in JSON form)
    // and the security origin of the frame whose script made it (empty for sandboxed and data: frames).
    // The handler's text becomes the function's return value; std::nullopt returns undefined. Nothing
    // else of the app is reachable from the pages. Set it before the first load.
    using BridgeHandler = std::function<std::optional<QString>(
        const QString& function, const QJsonArray& arguments, const QUrl& callerOrigin)>;
    virtual void setBridge(const QString& objectName, const QStringList& functions,
                           BridgeHandler handler) = 0;

    // Runs a script in the page's main frame (the world of the page's own scripts); `done` gets its result.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done = {}) = 0;
};
