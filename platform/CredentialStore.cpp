#include "platform/CredentialStore.h"

#include "platform/BuildSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>
#include <utility>

#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcKeychain, "kestrune.keychain")

namespace {

// Waits for a keychain job on a local event loop, at most timeoutMs. Returns whether it finished. A job
// that is still running when the wait ends stays alive until it finishes: the backend's pending call holds
// a pointer to it.
bool runJob(QKeychain::Job* job, int timeoutMs)
{
    bool finished = false;
    QEventLoop loop;
    // Both connections have the loop as context, so neither can fire once this call has returned.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(qMax(0, timeoutMs), &loop, &QEventLoop::quit);
    job->start();
    // Some failures are reported from inside start().
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    return finished;
}

// The backend's message, made safe to show and log.
QString describe(const QKeychain::Job* job, const QString& secret)
{
    QString text = job->errorString();
    if (text.isEmpty())
        text = QStringLiteral("keychain error %1").arg(int(job->error()));
    // Never let the secret through, whatever the backend put in its message.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}

CredentialStore::Result timedOutResult(const char* what, const QString& key, int timeoutMs)
{
    qCWarning(lcKeychain) << what << "of" << key << "timed out after" << timeoutMs << "ms";
    CredentialStore::Result result;
    result.timedOut = true;
    result.error = QStringLiteral("The keychain did not answer within %1 ms").arg(timeoutMs);
    return result;
}

CredentialStore::Result noApplication(const char* what, const QString& key)
{
    qCWarning(lcKeychain) << what << "of" << key << "needs a running application object";
    CredentialStore::Result result;
    result.error = QStringLiteral("The keychain is not available before the application starts");
    return result;
}

// The outcome of a finished read job.
CredentialStore::Result readResult(const QKeychain::ReadPasswordJob* job, const QString& key)
{
    CredentialStore::Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.ok = true;
        result.value = job->textData();
        break;
    case QKeychain::EntryNotFound:
        result.notFound = true;
        result.error = QStringLiteral("No keychain item for this key");
        qCDebug(lcKeychain) << "read of" << key << ": no item";
        break;
    default:
        result.error = describe(job, QString());
        qCWarning(lcKeychain) << "read of" << key << "failed:" << int(job->error()) << result.error;
        break;
    }
    return result;
}

} // namespace

CredentialStore& CredentialStore::shared()
{
    static CredentialStore store;
    return store;
}

CredentialStore::CredentialStore() : m_service(BuildSettings::value(QStringLiteral("KeychainService"))) {}

QKeychain::ReadPasswordJob* CredentialStore::newReadJob(const QString& key) const
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

CredentialStore::Result CredentialStore::read(const QString& key)
{
    if (!QCoreApplication::instance())
        return noApplication("read", key);

    QKeychain::ReadPasswordJob* job = newReadJob(key);
    if (!runJob(job, m_timeoutMs))
        return timedOutResult("read", key, m_timeoutMs);
    const Result result = readResult(job, key);
    delete job;
    return result;
}

void CredentialStore::readAsync(const QString& key, QObject* context, std::function<void(const Result&)> done)
{
    if (!QCoreApplication::instance()) {
        const Result result = noApplication("read", key);
        QTimer::singleShot(0, context, [done, result] { done(result); });
        return;
    }
    QKeychain::ReadPasswordJob* job = newReadJob(key);
    // Whichever comes first, the answer or the time-out, reports; the other is then ignored. A job that
    // outlives its time-out deletes itself when it finishes (the backend's pending call points to it).
    auto reported = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, key, done, reported] {
        if (std::exchange(*reported, true))
            return;
        done(readResult(job, key));
    });
    const int timeoutMs = m_timeoutMs;
    QTimer::singleShot(qMax(0, timeoutMs), context, [key, done, reported, timeoutMs] {
        if (std::exchange(*reported, true))
            return;
        done(timedOutResult("read", key, timeoutMs));
    });
    // Some failures are reported from inside start(): queued, so that `done` never runs inside this call.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
}

CredentialStore::Result CredentialStore::write(const QString& key, const QString& secret)
{
    if (!QCoreApplication::instance())
        return noApplication("write", key);

    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    // Without a keychain the write fails; it must never end up in a plain-text settings file instead.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(secret);
    if (!runJob(job, m_timeoutMs))
        return timedOutResult("write", key, m_timeoutMs);

    Result result;
    if (job->error() == QKeychain::NoError) {
        result.ok = true;
    } else {
        result.error = describe(job, secret);
        qCWarning(lcKeychain) << "write of" << key << "failed:" << int(job->error()) << result.error;
    }
    delete job;
    return result;
}

CredentialStore::Result CredentialStore::remove(const QString& key)
{
    if (!QCoreApplication::instance())
        return noApplication("remove", key);

    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    if (!runJob(job, m_timeoutMs))
        return timedOutResult("remove", key, m_timeoutMs);

    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.ok = true;
        break;
    case QKeychain::EntryNotFound:
        // Nothing to remove: the key holds nothing afterwards, which is what the caller asked for.
        result.ok = true;
        result.notFound = true;
        break;
    default:
        result.error = describe(job, QString());
        qCWarning(lcKeychain) << "remove of" << key << "failed:" << int(job->error()) << result.error;
        break;
    }
    delete job;
    return result;
}
