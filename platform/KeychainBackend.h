#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>

// What one keychain call came to.
struct KeychainOutcome
{
    enum Status { Done, NotFound, Failed };
    Status status = Failed;
    QString value; // the secret, on a successful read
    QString error; // the keychain's message, never containing the secret
    int code = 0;  // the keychain's error code, for the log
};

// The keychain behind the credential store, in the keychain module (platform/keychain) that is loaded when
// the first secret is read or written, so that launching does not map the keychain library.
class KeychainBackend
{
public:
    enum class Operation { Read, Write, Remove };
    virtual ~KeychainBackend() = default;
    // Starts one call for `key` in `service` (`secret` is what a write stores). `finished` runs once, later
    // on this thread, when the keychain answers, and never when `context` has been destroyed before that;
    // a call whose caller stopped waiting cleans up after itself when it ends.
    virtual void start(Operation operation, const QString& service, const QString& key, const QString& secret,
                       QObject* context, std::function<void(const KeychainOutcome&)> finished) = 0;
};

#define KestruneKeychainBackend_iid "org.kestrune.KeychainBackend/1.0"
Q_DECLARE_INTERFACE(KeychainBackend, KestruneKeychainBackend_iid)
