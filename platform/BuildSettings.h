#pragma once

#include <QString>
#include <QStringList>

// The fixed settings of the build (server addresses, service keys, store lookup). Values come from the
// CMake cache; tests and the demo launcher may override one for the rest of the run.
namespace BuildSettings {

QString value(const QString& name);
bool isKnown(const QString& name);
QStringList names();

// Replaces a setting for the rest of the run (tests, the demo's server address).
void setOverride(const QString& name, const QString& value);
void clearOverride(const QString& name);
void clearOverrides();

// Reads overrides from the environment: KESTRUNE_<NAME> in upper snake case, e.g. KESTRUNE_SERVER_BASE_URL.
void applyEnvironmentOverrides();

inline QString serverBaseURL() { return value(QStringLiteral("ServerBaseURL")); }
inline QString mallBaseURL() { return value(QStringLiteral("MallBaseURL")); }
// A code that registration accepts without asking the SMS service; empty (the default) lets no code skip it.
inline QString masterVerifyCode() { return value(QStringLiteral("MasterVerifyCode")); }

} // namespace BuildSettings
