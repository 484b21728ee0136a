#pragma once

#include "platform/KeychainBackend.h"

#include <QObject>

// The keychain module's entry point: QtKeychain's jobs (the Secret Service on Linux), never its plain-text
// fallback.
class KeychainPlugin : public QObject, public KeychainBackend
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestruneKeychainBackend_iid)
    Q_INTERFACES(KeychainBackend)
public:
    void start(Operation operation, const QString& service, const QString& key, const QString& secret,
               QObject* context, std::function<void(const KeychainOutcome&)> finished) override;
};
