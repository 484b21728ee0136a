#pragma once

#include <QJsonValue>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcNet)

// What the server client writes to the log. Session tokens and passwords never reach it: their values are
// replaced at any depth before anything is written.
namespace NetLog {

// True for the keys whose values are secret: "Session", "UserPwd", "oldPwd" and any other password key.
bool isSecretKey(const QString& key);

// The value with every secret member's value replaced by a mark, at any depth.
QJsonValue redacted(const QJsonValue& value);

// Compact JSON text of the redacted value, for one log line.
QString textForLog(const QJsonValue& value);

} // namespace NetLog
