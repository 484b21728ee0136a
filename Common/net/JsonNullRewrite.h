#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

// Replies arrive with JSON nulls where the server has no value; every reader of a reply expects a text there:
// each null (member value or list element, at any depth) becomes an empty text; text inside strings never
// changes. Replies are rewritten as text before they are parsed (replacingNullsInText). The walk of a parsed
// tree (replacingNulls) gives the same result and is what the reply path is checked against (the tests, the
// fuzzer); only what holds a null is rewritten: a value without one is returned as it came, sharing its data.
namespace JsonNullRewrite {

QJsonValue replacingNulls(const QJsonValue& value);
QJsonObject replacingNulls(const QJsonObject& object);
// The same rewrite on a reply's text, before it is parsed: each null that stands as a value (a member's
// value or a list's element) becomes "" and two spaces, so that nothing after it moves. Text inside strings
// is never touched, nor a null where a key belongs (no JSON, which stays none). Parsing the result gives the
// tree replacingNulls() would give, at the cost of one pass over the bytes; a text without a null value is
// returned as it came, sharing its data. Being of the same length, the rewrite is made in place: a text
// handed over (moved, held nowhere else) is never copied, one still held elsewhere is copied at its first
// null.
QByteArray replacingNullsInText(QByteArray json);

} // namespace JsonNullRewrite
