#pragma once

#include <QString>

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
    // A new web view, a child of `parent`; nullptr (logged) when the module cannot be loaded.
    static WebView* createWebView(QWidget* parent);

    // Whether the module has been loaded into the process.
    static bool isLoaded();
    // Why the last load failed (empty when it did not).
    static QString errorString();
    // The file name of the module on this platform.
    static QString fileName();
};
