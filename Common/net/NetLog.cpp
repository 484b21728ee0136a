/*
 * Turns JSON values into log text with secret values masked. redacted copies the value and walks
 * objects and arrays at any depth, replacing each member whose key isSecretKey matches with
 * "<redacted>". textForLog serializes that result compactly. The category logs info and above by
 * default, so debug lines stay off unless enabled.
 */
#include "Common/net/NetLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Debug output (reply bodies, redacted) only when switched on: "kestrune.net.debug=true".
Q_LOGGING_CATEGORY(lcNet, "kestrune.net", QtInfoMsg)

namespace NetLog {

bool isSecretKey(const QString& key)
{
    // The key is lower-cased, so "Session" and "SESSION" both match. "session" and "pass" must
    // match whole, while "pwd", "password" and "passwd" may sit anywhere: "UserPwd" becomes
    // "userpwd" and matches, but "passport" does not.
    const QString k = key.toLower();
    return k == QLatin1String("session") || k.contains(QLatin1String("pwd")) ||
           k.contains(QLatin1String("password")) || k.contains(QLatin1String("passwd")) ||
           k == QLatin1String("pass");
}

QJsonValue redacted(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A secret member's value is replaced whatever its type, even an object; array
            // elements have no key, so only their nested members are checked.
            if (isSecretKey(it.key()))
                it.value() = QStringLiteral("<redacted>");
            else if (it.value().isObject() || it.value().isArray())
                it.value() = redacted(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (array.at(i).isObject() || array.at(i).isArray())
                array.replace(i, redacted(array.at(i)));
        }
        return array;
    }
    return value;
}

QString textForLog(const QJsonValue& value)
{
    const QJsonValue clean = redacted(value);
    if (clean.isObject())
        return QString::fromUtf8(QJsonDocument(clean.toObject()).toJson(QJsonDocument::Compact));
    if (clean.isArray())
        return QString::fromUtf8(QJsonDocument(clean.toArray()).toJson(QJsonDocument::Compact));
    if (clean.isString())
        return clean.toString();
    // A number, bool or null is wrapped in a one-element array, because a QJsonDocument holds only
    // an object or an array: 5 logs as "[5]".
    return QString::fromUtf8(QJsonDocument(QJsonArray{clean}).toJson(QJsonDocument::Compact));
}

} // namespace NetLog
