#include "Common/net/JsonNullRewrite.h"

#include <QJsonArray>

namespace JsonNullRewrite {

QJsonObject replacingNulls(const QJsonObject& object)
{
    QJsonObject result = object;
    for (auto it = result.begin(); it != result.end(); ++it) {
        const QJsonValue member = it.value();
        if (member.isNull() || member.isArray() || member.isObject())
            it.value() = replacingNulls(member);
    }
    return result;
}

QJsonValue replacingNulls(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QJsonValue(QString(QLatin1String("")));
    case QJsonValue::Object:
        return replacingNulls(value.toObject());
    case QJsonValue::Array: {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (element.isNull() || element.isArray() || element.isObject())
                array.replace(i, replacingNulls(element));
        }
        return array;
    }
    default:
        return value;
    }
}

} // namespace JsonNullRewrite
