#include "Common/net/JsonNullRewrite.h"

#include <QJsonArray>

#include <optional>

namespace {
// The rewritten value, or nothing when the value holds no null at any depth. Only the containers on the
// way to a null are copied; everything else keeps sharing the parsed data, so a reply without nulls costs
// one read-only walk.
std::optional<QJsonValue> rewritten(const QJsonValue& value);

std::optional<QJsonObject> rewrittenObject(const QJsonObject& object)
{
    std::optional<QJsonObject> result;
    qsizetype index = 0;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++index) {
        std::optional<QJsonValue> member = rewritten(it.value());
        if (!member)
            continue;
        if (!result)
            result = object;
        (result->begin() + index).value() = *member;
    }
    return result;
}

std::optional<QJsonArray> rewrittenArray(const QJsonArray& array)
{
    std::optional<QJsonArray> result;
    for (qsizetype i = 0; i < array.size(); ++i) {
        std::optional<QJsonValue> element = rewritten(array.at(i));
        if (!element)
            continue;
        if (!result)
            result = array;
        result->replace(i, *element);
    }
    return result;
}

std::optional<QJsonValue> rewritten(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QJsonValue(QString(QLatin1String("")));
    case QJsonValue::Object:
        if (auto object = rewrittenObject(value.toObject()))
            return QJsonValue(*object);
        return std::nullopt;
    case QJsonValue::Array:
        if (auto array = rewrittenArray(value.toArray()))
            return QJsonValue(*array);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
} // namespace

namespace JsonNullRewrite {

QJsonObject replacingNulls(const QJsonObject& object)
{
    return rewrittenObject(object).value_or(object);
}

QJsonValue replacingNulls(const QJsonValue& value)
{
    return rewritten(value).value_or(value);
}

} // namespace JsonNullRewrite
