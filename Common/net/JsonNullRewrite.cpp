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
void rewriteOwned(QJsonArray& array);

// One empty text for every null: a fresh one would allocate for each.
const QJsonValue& emptyText()
{
    static const QJsonValue empty(QString(QLatin1String("")));
    return empty;
}

// False when a container holds neither a null nor a container of its own: then it needs no rewrite, and
// lifting it out (two writes to its parent) is saved. A shallow look; deeper nulls are the walk's.
template <class Container> bool mayHoldNull(const Container& container)
{
    for (auto it = container.constBegin(); it != container.constEnd(); ++it) {
        const QJsonValue::Type type = it->type();
        if (type == QJsonValue::Null || type == QJsonValue::Object || type == QJsonValue::Array)
            return true;
    }
    return false;
}

// The same rewrite in place, for a tree whose containers this walk alone holds (a fresh parse): each child
// container is lifted out of its slot while it is rewritten, so that it is not shared and changes where it
// is, and then put back. Nothing is copied.
void rewriteOwned(QJsonObject& object)
{
    qsizetype index = 0;
    for (auto it = object.begin(); it != object.end(); ++it, ++index) {
        const QJsonValue::Type type = it->type();
        if (type == QJsonValue::Null) {
            it.value() = emptyText();
        } else if (type == QJsonValue::Object) {
            QJsonObject child = it->toObject();
            if (!mayHoldNull(child))
                continue;
            it.value() = QJsonValue();
            rewriteOwned(child);
            it.value() = child;
        } else if (type == QJsonValue::Array) {
            QJsonArray child = it->toArray();
            if (!mayHoldNull(child))
                continue;
            it.value() = QJsonValue();
            rewriteOwned(child);
            it.value() = child;
        }
    }
}

void rewriteOwned(QJsonArray& array)
{
    for (auto it = array.begin(); it != array.end(); ++it) {
        const QJsonValue::Type type = it->type();
        if (type == QJsonValue::Null) {
            *it = emptyText();
        } else if (type == QJsonValue::Object) {
            QJsonObject child = it->toObject();
            if (!mayHoldNull(child))
                continue;
            *it = QJsonValue();
            rewriteOwned(child);
            *it = child;
        } else if (type == QJsonValue::Array) {
            QJsonArray child = it->toArray();
            if (!mayHoldNull(child))
                continue;
            *it = QJsonValue();
            rewriteOwned(child);
            *it = child;
        }
    }
}
} // namespace

namespace JsonNullRewrite {

QJsonObject replacingNullsInPlace(QJsonObject&& object)
{
    QJsonObject owned = std::move(object);
    rewriteOwned(owned);
    return owned;
}

QJsonObject replacingNulls(const QJsonObject& object)
{
    return rewrittenObject(object).value_or(object);
}

QJsonValue replacingNulls(const QJsonValue& value)
{
    return rewritten(value).value_or(value);
}

} // namespace JsonNullRewrite
