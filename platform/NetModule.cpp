#include "platform/NetModule.h"

#include "platform/CachingHttpChannel.h"
#include "platform/CachingHttpChannelFactory.h"
#include "platform/HttpChannel.h"
#include "platform/HttpChannelFactory.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/PluginModule.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace {
// Channels are made on the main thread and on the image loader's transfer thread.
QMutex& moduleLock()
{
    static QMutex lock;
    return lock;
}

PluginModule& module()
{
    static PluginModule m("KESTRUNE_NET_MODULE", "kestrune_net", "network module");
    return m;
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
    const QMutexLocker locker(&moduleLock());
    // The module's objects belong to the application, so it is loaded on the application's thread only; a
    // channel made elsewhere uses it once it is there.
    QCoreApplication* app = QCoreApplication::instance();
    const bool mayLoad = !app || QThread::currentThread() == app->thread();
    if (!mayLoad && !module().isLoaded()) {
        // Why the main thread's load failed, when it did.
        const QString reason = module().errorString();
        return std::make_unique<UnavailableChannel>(
            reason.isEmpty() ? QStringLiteral("The network module is not loaded yet (it loads on the main thread)")
                             : reason);
    }
    if (auto* factory = qobject_cast<HttpChannelFactory*>(module().instance()))
        return std::unique_ptr<HttpChannel>(factory->createChannel());
    return std::make_unique<UnavailableChannel>(module().errorString());
}

std::unique_ptr<CachingHttpChannel> NetModule::createCachingChannel(const QString& directory,
                                                                    qint64 maximumBytes)
{
    const QMutexLocker locker(&moduleLock());
    QCoreApplication* app = QCoreApplication::instance();
    const bool mayLoad = !app || QThread::currentThread() == app->thread();
    if (!mayLoad && !module().isLoaded())
        return nullptr;
    if (auto* factory = qobject_cast<CachingHttpChannelFactory*>(module().instance()))
        return std::unique_ptr<CachingHttpChannel>(factory->createCachingChannel(directory, maximumBytes));
    return nullptr;
}

bool NetModule::load()
{
    const QMutexLocker locker(&moduleLock());
    return module().instance() != nullptr;
}

bool NetModule::isLoaded()
{
    const QMutexLocker locker(&moduleLock());
    return module().isLoaded();
}

QString NetModule::errorString()
{
    const QMutexLocker locker(&moduleLock());
    return module().errorString();
}

QString NetModule::fileName()
{
    return module().fileName();
}
