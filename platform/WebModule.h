#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;
class WebView;

// The web module (Qt WebEngine behind the WebView interface) is a plugin loaded on the first web view:
// the browser engine doubles the start time and the memory of the app when merely linked, and most
// sessions never open a web page.
//
// The module is looked for at $KESTRUNE_WEB_MODULE (a file) when set, else as "modules/<file>" next to the
// executable's folder or inside it.
class WebModule
{
public:
    // A new web view, a child of `parent`; nullptr (logged) when the module cannot be loaded. Loads the
    // module now when it is not loaded yet, which holds the main thread for a while: screens use load().
    static WebView* createWebView(QWidget* parent);

    // Loads the module's libraries off the main thread, so the window keeps drawing meanwhile, then calls
    // `ready` on the main thread (false when the module cannot be loaded) unless `context` is gone by then.
    // Always calls from the event loop, never from inside this call.
    static void load(QObject* context, std::function<void(bool ok)> ready);

    // Whether the module has been loaded into the process.
    static bool isLoaded();
    // Why the last load failed (empty when it did not).
    static QString errorString();
    // The file name of the module on this platform.
    static QString fileName();

    // Readies the engine's start for a process of the given effective user id, before the engine loads.
    // The engine's sandbox cannot run as root and the engine then ends the process, so for root the
    // sandbox is switched off (QTWEBENGINE_DISABLE_SANDBOX) with one warning per process. Returns whether
    // the engine starts without its sandbox.
    static bool prepareEngineStart(unsigned int effectiveUserId);
};
