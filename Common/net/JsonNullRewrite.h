#pragma once

#include <QJsonObject>
#include <QJsonValue>

// Replies arrive with JSON nulls where the server has no value; every reader of a reply expects a text there.
// One walk of the parsed tree turns each null (member value or list element, at any depth) into an empty
// text; text inside strings never changes. Only what holds a null is rewritten: a reply, object or list
// without one is returned as it came, sharing its data.
namespace JsonNullRewrite {

QJsonValue replacingNulls(const QJsonValue& value);
QJsonObject replacingNulls(const QJsonObject& object);
// The same for a tree the caller gives up and holds nowhere else (a reply just parsed): rewritten where it
// is, without copying any part of it. On a tree shared elsewhere the result is still right, but every
// container on the walk is copied.
QJsonObject replacingNullsInPlace(QJsonObject&& object);

} // namespace JsonNullRewrite
