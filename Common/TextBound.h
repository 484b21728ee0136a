#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// The one bound on a text from outside (a reply, a stored record, a page's message, a push payload), applied
// at the door where it comes in, so that no screen, cell, button or store ever gets more of it than this.
// A text over the bound is cut to its first kMostChars characters (never inside a pair of surrogates), far
// beyond what any real field holds or any screen shows. A value the app sends back to the server (an id, a
// phone number, a name a request repeats) is never cut: a message holding such a value over the bound is
// refused whole.
namespace TextBound {

// In UTF-16 code units, as QString counts them.
constexpr qsizetype kMostChars = 64 * 1024;

// Whether a value under `key` goes back to the server in a later request: every id (a key ending in "ID",
// "Id", "IDs", "Ids", "IdList" or "IDList"), every phone number (ending in "Tel" or "Phone"), the session and
// password, and the names the request methods repeat from what the server gave (a user's, a worker's, an
// estate's, a unit's and an organization's name).
bool isSentBack(QStringView key);

// `text` cut to the bound; as it came when it is within it.
QString cut(const QString& text);

// Whether `text` may be what cut() left of a longer one: it holds the bound, or one unit less (a cut that
// would split a pair of surrogates keeps one unit fewer). Such a text is never sent back to the server.
bool mayBeCut(QStringView text);

// A JSON text with every string value over the bound cut to it, in one pass over the bytes, before it is
// parsed (parsing the cut text costs what is kept, not what came); nothing when a value under a sent-back
// key (the key of its member, or of the list holding it) is over the bound, or the text is not valid UTF-8.
// A text handed over (moved, held nowhere else) is cut in place; one without an over-long value is returned
// as it came.
std::optional<QByteArray> boundedJson(QByteArray json);

// The same rule on a value made of maps, lists and texts (a push payload); nothing when a sent-back value is
// over the bound.
std::optional<QVariant> bounded(const QVariant& value, QStringView key = {});

} // namespace TextBound
