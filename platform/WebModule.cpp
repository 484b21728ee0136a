#include "WebModule.h"

#include "WebViewFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPluginLoader>

// Exported by Qt GUI (and used by the browser engine itself) without a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
Q_LOGGING_CATEGORY(lcWeb, "kestrune.web")

struct ModuleState
{
    QPluginLoader* loader = nullptr;
    WebViewFactory* factory = nullptr;
    QString error;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

QStringList candidates()
{
    const QString env = qEnvironmentVariable("KESTRUNE_WEB_MODULE");
    if (!env.isEmpty())
        return {env};
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {appDir.filePath(QStringLiteral("../modules/") + WebModule::fileName()),
            appDir.filePath(QStringLiteral("modules/") + WebModule::fileName())};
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
    ModuleState& s = state();
    if (s.factory)
        return s.factory;
    prepareSharedContext();
    QStringList tried;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path)) {
            tried << path;
            continue;
        }
        // The loader stays for the whole run: the module is never unloaded once its views exist.
        auto* loader = new QPluginLoader(QFileInfo(path).canonicalFilePath(), QCoreApplication::instance());
        if (auto* f = qobject_cast<WebViewFactory*>(loader->instance())) {
            s.loader = loader;
            s.factory = f;
            s.error.clear();
            qCInfo(lcWeb) << "web module loaded from" << loader->fileName();
            return f;
        }
        tried << path + QStringLiteral(" (") + loader->errorString() + QLatin1Char(')');
        delete loader;
    }
    s.error = QStringLiteral("web module not found: ") + tried.join(QStringLiteral(", "));
    qCWarning(lcWeb).noquote() << s.error;
    return nullptr;
}
} // namespace

WebView* WebModule::createWebView(QWidget* parent)
{
    WebViewFactory* f = factory();
    return f ? f->createWebView(parent) : nullptr;
}

bool WebModule::isLoaded()
{
    return state().factory != nullptr;
}

QString WebModule::errorString()
{
    return state().error;
}

QString WebModule::fileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("kestrune_web.dll");
#else
    return QStringLiteral("libkestrune_web.so");
#endif
}
