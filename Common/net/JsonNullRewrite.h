#pragma once

#include <QJsonObject>
#include <QJsonValue>

// Replies arrive with JSON nulls where the server has no value; every reader of a reply expects a text there:
// each null (member value or list element, at any depth) becomes an empty text; text inside strings never
// changes. Replies are rewritten as text before they are parsed, in the door's one pass over the bytes
// (TextBound::boundedJson with Nulls::AsEmptyTexts). This walk of a parsed tree gives the same result and is
// what the reply path is checked against (the tests, the fuzzer); only what holds a null is rewritten: a
// value without one is returned as it came, sharing its data.
namespace JsonNullRewrite {

QJsonValue replacingNulls(const QJsonValue& value);
QJsonObject replacingNulls(const QJsonObject& object);

} // namespace JsonNullRewrite
