#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

// A value inside a JSON tree named by its path: the keys and list indexes from the top, in order.
namespace JsonPaths {

// The path of every text in `value` (below `path`), in the tree's order.
inline void collectTexts(const QJsonValue& value, const QStringList& path, QList<QStringList>& into)
{
    if (value.isString()) {
        into << path;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            collectTexts(it.value(), path + QStringList{it.key()}, into);
    } else if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            collectTexts(list.at(i), path + QStringList{QString::number(i)}, into);
    }
}

// `value` with what lies at `path` replaced by `with`.
inline QJsonValue replaced(const QJsonValue& value, QStringList path, const QJsonValue& with)
{
    if (path.isEmpty())
        return with;
    const QString step = path.takeFirst();
    if (value.isArray()) {
        QJsonArray list = value.toArray();
        const int index = step.toInt();
        list.replace(index, replaced(list.at(index), path, with));
        return list;
    }
    QJsonObject object = value.toObject();
    object.insert(step, replaced(object.value(step), path, with));
    return object;
}

} // namespace JsonPaths
