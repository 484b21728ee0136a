#include "platform/WebModule.h"

#include "platform/PluginModule.h"
#include "platform/WebViewFactory.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>

// Exported by Qt GUI (and used by the browser engine itself) without a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
PluginModule& module()
{
    static PluginModule m("KESTRUNE_WEB_MODULE", "kestrune_web", "web module");
    return m;
}

// The browser engine draws through a context shared with the app's windows. Applications that link it
// have Qt create that context with the application object (Qt::AA_ShareOpenGLContexts); we create it
// only now, before the engine loads, so that launching pays nothing for it.
void prepareSharedContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create(); // may fail without a display (offscreen): the engine then draws in software
    qt_gl_set_global_share_context(context);
}

WebViewFactory* factory()
{
    if (!module().isLoaded())
        prepareSharedContext();
    return qobject_cast<WebViewFactory*>(module().instance());
}
} // namespace

WebView* WebModule::createWebView(QWidget* parent)
{
    WebViewFactory* f = factory();
    return f ? f->createWebView(parent) : nullptr;
}

bool WebModule::isLoaded()
{
    return module().isLoaded();
}

QString WebModule::errorString()
{
    return module().errorString();
}

QString WebModule::fileName()
{
    return module().fileName();
}
