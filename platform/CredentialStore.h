#pragma once

#include <QString>

#include <functional>

class QObject;

// Secrets (passwords, the session token) in the platform's keychain: the Secret Service on Linux. Calls are
// synchronous over the keychain's jobs and always end within the time-out. A failure is reported to the
// caller; nothing is ever written anywhere in plain text instead.
class CredentialStore
{
public:
    struct Result
    {
        bool ok = false;
        bool notFound = false; // read/remove of a key that holds nothing (ok stays false on read)
        bool timedOut = false; // the keychain did not answer within the time-out
        QString value;         // the secret, on a successful read
        QString error;         // what went wrong, never containing the secret
    };

    static CredentialStore& shared();

    Result read(const QString& key);
    // The same read without waiting: `done` runs later on this thread with the result (a time-out
    // included), unless `context` has been destroyed by then. It never runs inside this call.
    void readAsync(const QString& key, QObject* context, std::function<void(const Result&)> done);
    Result write(const QString& key, const QString& secret);
    Result remove(const QString& key);

    // Keychain service name of the items (a build setting by default).
    void setServiceName(const QString& name) { m_service = name; }
    QString serviceName() const { return m_service; }
    // Longest wait for one keychain call, in milliseconds.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

private:
    CredentialStore();
    QString m_service;
    int m_timeoutMs = 5000;
};
