#include "platform/keychain/KeychainPlugin.h"

#include <qt6keychain/keychain.h>

namespace {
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
} // namespace

void KeychainPlugin::start(Operation operation, const QString& service, const QString& key,
                           const QString& secret, QObject* context,
                           std::function<void(const KeychainOutcome&)> finished)
{
    QKeychain::Job* job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Operation::Write: {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(secret);
        job = write;
        break;
    }
    case Operation::Remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    // The job deletes itself once it has reported, also when nobody waits for it any more (the backend's
    // pending call points to it until then).
    job->setAutoDelete(true);
    // Without a keychain a write fails; it must never end up in a plain-text settings file instead.
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, operation, secret, finished] {
        KeychainOutcome outcome;
        outcome.code = int(job->error());
        switch (job->error()) {
        case QKeychain::NoError:
            outcome.status = KeychainOutcome::Done;
            if (operation == Operation::Read)
                outcome.value = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
            break;
        case QKeychain::EntryNotFound:
            outcome.status = KeychainOutcome::NotFound;
            break;
        default:
            outcome.status = KeychainOutcome::Failed;
            outcome.error = describe(job, secret);
            break;
        }
        finished(outcome);
    });
    // Some failures are reported from inside start(): queued, so that `finished` never runs inside this call.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
}
