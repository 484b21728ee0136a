/*
 * Turns the keychain plugin's asynchronous jobs into blocking read, write and remove calls, plus
 * one read that does not wait. Each call first checks for a QCoreApplication, then for a loaded
 * KeychainBackend. A missing one becomes a failed Result and a logged warning. runCall starts the
 * job and runs a local event loop until the job's callback or a timer quits it. The shared store
 * reads its service name from the KeychainService build setting once, when it is first built.
 */
#include "platform/CredentialStore.h"

#include "platform/BuildSettings.h"
#include "platform/KeychainBackend.h"
#include "platform/PluginModule.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcKeychain, "kestrune.keychain")

namespace {

PluginModule& module()
{
    static PluginModule m("KESTRUNE_KEYCHAIN_MODULE", "kestrune_keychain", "keychain module");
    return m;
}

KeychainBackend* backend()
{
    // A loaded plugin that does not implement KeychainBackend also yields nullptr, which callers
    // report the same way as a missing module.
    QObject* instance = module().instance();
    return instance ? qobject_cast<KeychainBackend*>(instance) : nullptr;
}

// Runs one keychain call and waits for it on a local event loop, at most timeoutMs. Empty when the wait
// ended first: the call, still running, is then dropped by the keychain module when it ends (the loop it
// reports to is gone).
std::optional<KeychainOutcome> runCall(KeychainBackend* keychain, KeychainBackend::Operation operation,
                                       const QString& service, const QString& key, const QString& secret,
                                       int timeoutMs)
{
    std::optional<KeychainOutcome> outcome;
    QEventLoop loop;
    // outcome and loop are captured by reference and live only while this function runs. The loop
    // is passed as the job's context so that the answer's receiver ends with this call.
    keychain->start(operation, service, key, secret, &loop, [&outcome, &loop](const KeychainOutcome& o) {
        outcome = o;
        loop.quit();
    });
    // A negative time-out is clamped to zero. The timer is tied to the loop, so it cannot fire
    // after this call has returned.
    QTimer::singleShot(qMax(0, timeoutMs), &loop, &QEventLoop::quit);
    // Clicks and keys are held back until the call ends, but timers and other events still run
    // during the wait, so other code may run inside this call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

// Only the operation, the key and the time-out reach the log and the error text; the secret is
// never passed to these helpers.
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

CredentialStore::Result noModule(const char* what, const QString& key)
{
    qCWarning(lcKeychain) << what << "of" << key << "failed: no keychain module:" << module().errorString();
    CredentialStore::Result result;
    result.error = QStringLiteral("The keychain module cannot be loaded");
    return result;
}

// The outcome of a finished read.
CredentialStore::Result readResult(const KeychainOutcome& outcome, const QString& key)
{
    CredentialStore::Result result;
    switch (outcome.status) {
    // Done gives ok with the stored value. NotFound leaves ok false here, unlike remove, so a read
    // of a missing key counts as a failure.
    case KeychainOutcome::Done:
        result.ok = true;
        result.value = outcome.value;
        break;
    case KeychainOutcome::NotFound:
        result.notFound = true;
        result.error = QStringLiteral("No keychain item for this key");
        qCDebug(lcKeychain) << "read of" << key << ": no item";
        break;
    case KeychainOutcome::Failed:
        result.error = outcome.error;
        qCWarning(lcKeychain) << "read of" << key << "failed:" << outcome.code << result.error;
        break;
    }
    return result;
}

} // namespace

CredentialStore& CredentialStore::shared()
{
    // Built on first call, so a KeychainService override set before the first shared() decides the
    // service name, and later overrides do not.
    static CredentialStore store;
    return store;
}

CredentialStore::CredentialStore() : m_service(BuildSettings::value(QStringLiteral("KeychainService"))) {}

CredentialStore::Result CredentialStore::read(const QString& key)
{
    // Without an application object no event loop can run, so the call fails at once.
    if (!QCoreApplication::instance())
        return noApplication("read", key);
    KeychainBackend* keychain = backend();
    if (!keychain)
        return noModule("read", key);
    const std::optional<KeychainOutcome> outcome =
        runCall(keychain, KeychainBackend::Operation::Read, m_service, key, QString(), m_timeoutMs);
    if (!outcome)
        return timedOutResult("read", key, m_timeoutMs);
    return readResult(*outcome, key);
}

void CredentialStore::readAsync(const QString& key, QObject* context, std::function<void(const Result&)> done)
{
    if (!QCoreApplication::instance()) {
        // Early failures still go through a zero timer, so done never runs inside this call. If
        // context is destroyed first, the timer is dropped and done never runs.
        const Result result = noApplication("read", key);
        QTimer::singleShot(0, context, [done, result] { done(result); });
        return;
    }
    KeychainBackend* keychain = backend();
    if (!keychain) {
        const Result result = noModule("read", key);
        QTimer::singleShot(0, context, [done, result] { done(result); });
        return;
    }
    // Whichever comes first, the answer or the time-out, reports; the other is then ignored.
    auto reported = std::make_shared<bool>(false);
    keychain->start(KeychainBackend::Operation::Read, m_service, key, QString(), context,
                    [key, done, reported](const KeychainOutcome& outcome) {
                        if (std::exchange(*reported, true))
                            return;
                        done(readResult(outcome, key));
                    });
    // Copied into the lambda so the message names the time-out this read used, even if setTimeout
    // changes it meanwhile.
    const int timeoutMs = m_timeoutMs;
    QTimer::singleShot(qMax(0, timeoutMs), context, [key, done, reported, timeoutMs] {
        if (std::exchange(*reported, true))
            return;
        done(timedOutResult("read", key, timeoutMs));
    });
}

CredentialStore::Result CredentialStore::write(const QString& key, const QString& secret)
{
    if (!QCoreApplication::instance())
        return noApplication("write", key);
    KeychainBackend* keychain = backend();
    if (!keychain)
        return noModule("write", key);
    // Without a keychain the write fails; it must never end up in a plain-text settings file instead.
    const std::optional<KeychainOutcome> outcome =
        runCall(keychain, KeychainBackend::Operation::Write, m_service, key, secret, m_timeoutMs);
    if (!outcome)
        return timedOutResult("write", key, m_timeoutMs);

    Result result;
    // For a write, NotFound counts as a failure just as Failed does.
    if (outcome->status == KeychainOutcome::Done) {
        result.ok = true;
    } else {
        result.error = outcome->error;
        qCWarning(lcKeychain) << "write of" << key << "failed:" << outcome->code << result.error;
    }
    return result;
}

CredentialStore::Result CredentialStore::remove(const QString& key)
{
    if (!QCoreApplication::instance())
        return noApplication("remove", key);
    KeychainBackend* keychain = backend();
    if (!keychain)
        return noModule("remove", key);
    const std::optional<KeychainOutcome> outcome =
        runCall(keychain, KeychainBackend::Operation::Remove, m_service, key, QString(), m_timeoutMs);
    if (!outcome)
        return timedOutResult("remove", key, m_timeoutMs);

    Result result;
    switch (outcome->status) {
    case KeychainOutcome::Done:
        result.ok = true;
        break;
    case KeychainOutcome::NotFound:
        // Nothing to remove: the key holds nothing afterwards, which is what the caller asked for.
        result.ok = true;
        // notFound is still set, so a caller can tell that nothing had been stored.
        result.notFound = true;
        break;
    case KeychainOutcome::Failed:
        result.error = outcome->error;
        qCWarning(lcKeychain) << "remove of" << key << "failed:" << outcome->code << result.error;
        break;
    }
    return result;
}
