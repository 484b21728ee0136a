#include "NetModule.h"

#include "HttpChannel.h"
#include "HttpChannelFactory.h"
#include "HttpReply.h"
#include "HttpRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPluginLoader>

namespace {
Q_LOGGING_CATEGORY(lcNetModule, "kestrune.net")

struct ModuleState
{
    QPluginLoader* loader = nullptr;
    HttpChannelFactory* factory = nullptr;
    QString error;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

QStringList candidates()
{
    const QString env = qEnvironmentVariable("KESTRUNE_NET_MODULE");
    if (!env.isEmpty())
        return {env};
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {appDir.filePath(QStringLiteral("../modules/") + NetModule::fileName()),
            appDir.filePath(QStringLiteral("modules/") + NetModule::fileName())};
}

HttpChannelFactory* factory()
{
    ModuleState& s = state();
    if (s.factory)
        return s.factory;
    QStringList tried;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path)) {
            tried << path;
            continue;
        }
        // The loader stays for the whole run: the module is never unloaded once its channels exist.
        auto* loader = new QPluginLoader(QFileInfo(path).canonicalFilePath(), QCoreApplication::instance());
        if (auto* f = qobject_cast<HttpChannelFactory*>(loader->instance())) {
            s.loader = loader;
            s.factory = f;
            s.error.clear();
            qCInfo(lcNetModule) << "network module loaded from" << loader->fileName();
            return f;
        }
        tried << path + QStringLiteral(" (") + loader->errorString() + QLatin1Char(')');
        delete loader;
    }
    s.error = QStringLiteral("network module not found: ") + tried.join(QStringLiteral(", "));
    qCWarning(lcNetModule).noquote() << s.error << "- requests fail until it can be loaded";
    return nullptr;
}

// The reply of a channel without the module: it ends from the event loop as a transport error.
class UnsentReply : public HttpReply
{
public:
    UnsentReply(const QString& reason, QObject* parent) : HttpReply(parent)
    {
        m_hasError = true;
        m_errorString = reason;
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        if (m_finished)
            return;
        m_errorString = QStringLiteral("Operation canceled");
        finish();
    }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        emit finished();
    }
};

// What a channel is when the module cannot be loaded.
class UnavailableChannel : public HttpChannel
{
public:
    explicit UnavailableChannel(const QString& reason) : m_reason(reason) {}

    HttpReply* send(const HttpRequest& request) override
    {
        Q_UNUSED(request);
        return new UnsentReply(m_reason, &m_replies);
    }

private:
    QString m_reason;
    QObject m_replies; // the parent of the replies not yet deleted by their callers
};
} // namespace

std::unique_ptr<HttpChannel> NetModule::createChannel()
{
    if (HttpChannelFactory* f = factory())
        return std::unique_ptr<HttpChannel>(f->createChannel());
    return std::make_unique<UnavailableChannel>(state().error);
}

bool NetModule::isLoaded()
{
    return state().factory != nullptr;
}

QString NetModule::errorString()
{
    return state().error;
}

QString NetModule::fileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("kestrune_net.dll");
#else
    return QStringLiteral("libkestrune_net.so");
#endif
}
