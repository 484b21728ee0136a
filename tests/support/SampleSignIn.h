#pragma once

#include <QJsonObject>
#include <QString>

// Signing in at the sample server over HTTP, as the app does (its sign-in action with a JSON body), for the
// tests that need an account's session without going through the login screen. The server issues a new
// session for every sign-in, so this is how a test gets one.
namespace SampleSignIn {

enum class Kind { Resident, Staff };

// The sign-in's reply from the sample server on 127.0.0.1:`port`; an empty object when none came.
QJsonObject reply(quint16 port, const QString& phone, Kind kind,
                  const QString& password = QStringLiteral("123456"));
// The session the server issued for the account; an empty text when it refused the sign-in.
QString session(quint16 port, const QString& phone, Kind kind,
                const QString& password = QStringLiteral("123456"));

} // namespace SampleSignIn
