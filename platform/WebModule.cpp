#include "platform/WebModule.h"

#include "platform/PluginModule.h"
#include "platform/WebViewFactory.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QList>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

// Exported by Qt GUI (and used by the browser engine itself) without a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
Q_LOGGING_CATEGORY(lcWebModule, "kestrune.web")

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

void prepareLoad()
{
    if (module().isLoaded())
        return;
    WebModule::prepareEngineStart(::geteuid());
    prepareSharedContext();
}

WebViewFactory* factory()
{
    prepareLoad();
    return qobject_cast<WebViewFactory*>(module().instance());
}

struct Waiter
{
    QPointer<QObject> context;
    std::function<void(bool)> ready;
};

QList<Waiter>& waiters()
{
    static QList<Waiter> list;
    return list;
}

void callLater(QObject* context, std::function<void(bool)> ready, bool ok)
{
    QMetaObject::invokeMethod(
        context, [ready = std::move(ready), ok] { ready(ok); }, Qt::QueuedConnection);
}
} // namespace

WebView* WebModule::createWebView(QWidget* parent)
{
    WebViewFactory* f = factory();
    return f ? f->createWebView(parent) : nullptr;
}

void WebModule::load(QObject* context, std::function<void(bool ok)> ready)
{
    if (!context || !ready)
        return;
    if (module().isLoaded()) {
        callLater(context, std::move(ready), true);
        return;
    }
    waiters().append({context, std::move(ready)});
    if (waiters().size() > 1)
        return; // a load is under way

    prepareLoad();
    // Mapping the engine's libraries and running their initialisers is most of the load: a worker thread
    // does that, and the plugin object is then made on the main thread from the library already mapped.
    const QString path = module().existingPath();
    QThread* thread = QThread::create([path] {
        if (path.isEmpty())
            return;
        QLibrary library(path);
        // Stays mapped after the QLibrary object is gone (no unload()).
        if (!library.load())
            qCWarning(lcWebModule).noquote() << "web module not mapped:" << library.errorString();
    });
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), [thread] {
        thread->deleteLater();
        // The plugin object in this turn; the engine and the waiters' views in the next, so the window
        // draws once between them. The views are made in the engine's own turn: the engine posts its
        // start-up work as it starts, and a view made after that work waits for it, where a page asked
        // for before it loads alongside it (about 5 ms sooner to the page's first frame).
        WebViewFactory* f = factory();
        QTimer::singleShot(0, QCoreApplication::instance(), [f] {
            if (f)
                f->startEngine();
            const QList<Waiter> list = std::exchange(waiters(), {});
            for (const Waiter& w : list) {
                if (w.context)
                    w.ready(f != nullptr);
            }
        });
    });
    thread->start();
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

bool WebModule::prepareEngineStart(unsigned int effectiveUserId)
{
    if (effectiveUserId != 0)
        return false;
    static bool warned = false;
    if (!warned) {
        warned = true;
        qCWarning(lcWebModule) << "running as root: the web engine starts without its sandbox";
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}
