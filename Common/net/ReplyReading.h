#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// The reading of a reply body, from the bytes received to the value a callback gets. Depends on Qt Core
// only, so that it can be fed arbitrary bytes on its own.
namespace ReplyReading {

// The top-level JSON object with every null, at any depth, replaced by an empty text; nothing when the body
// is not valid UTF-8, not JSON, not an object at the top, or over a bound on its shape (TextBound). Every
// text in it is within the one bound: a longer one is cut. The body is checked, bounded and parsed once each,
// in place; a body handed over (moved, held nowhere else) is rewritten in place too, and goes when this
// returns.
std::optional<QJsonObject> parse(QByteArray body);

// Writes the reply to the network log's debug output (secrets redacted), for a reply of action `act`;
// nothing at all unless that output is switched on.
void logReply(int act, const QByteArray& body, const std::optional<QJsonObject>& reply);

// The reply's "isSuccess", read the one way every handler reads it, as every code is read (codeOf): a whole
// JSON number in the int range, or a text that is just such a number. Anything else reads as 0, a failure:
// true, 1.5, "1abc", "1.0", " 1" and a missing value never sign in or succeed.
int successCode(const QJsonObject& reply);

} // namespace ReplyReading
