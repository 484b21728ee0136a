#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The one bound on what comes from outside (a reply, a stored record, a page's message, a push payload),
// applied at the door where it comes in, so that no screen, cell, button or store ever gets more of it than
// this. A text over the bound is cut to its first kMostChars characters (never inside a pair of surrogates),
// far beyond what any real field holds or any screen shows. A message's shape is bounded in the same pass:
// nothing of it can be cut without changing what it means, so a message over any of the shape's bounds is
// refused whole, as one that is no JSON is.
namespace TextBound {

// In UTF-16 code units, as QString counts them.
constexpr qsizetype kMostChars = 64 * 1024;

// Lists and objects one inside another. A real reply nests under ten levels; each level is a call deep in
// every reader of the tree.
constexpr int kMostDepth = 32;
// Values in one message: every text, number, true, false and null, and every list and object counted as
// kContainerValues of them (a member's key is not counted). The parsed tree costs 16 bytes a value and a
// text's own characters, a list or object about 170 bytes more, so a container weighs as much as about ten
// values: 2 Mi values parse into at most about 60 MiB (2 Mi tiny texts take 56 MiB, 233 000 one-member
// objects about 45 MiB), where the 6 to 10 million of 30 MiB of tiny texts took 220 to 280 MiB and half a
// million one-member objects, counted as one value each, 130 MiB. A real list of thousands of rows weighs
// far less (20 000 rows of a request list with their photos and replies, a reply of 10 MiB, weigh 1 362 000).
constexpr qsizetype kMostValues = 2 * 1024 * 1024;
constexpr qsizetype kContainerValues = 8;
// Characters of a number as written (or of a true, false or null). The longest a server writes is a
// decimal's full expansion, under 64.
constexpr qsizetype kMostNumberChars = 256;
// A member's key, in UTF-16 code units. A real key is a name of under 40 characters.
constexpr qsizetype kMostKeyChars = 256;

// `text` cut to the bound; as it came when it is within it.
QString cut(const QString& text);

// Whether `text` may be what cut() left of a longer one: it holds the bound, or one unit less (a cut that
// would split a pair of surrogates keeps one unit fewer). Such a text is never sent back to the server.
bool mayBeCut(QStringView text);

// Nulls as the parser reads them, or each null that stands as a value (a member's value or a list's
// element) written as an empty text: "" and two spaces, so that nothing after it moves.
enum class Nulls { Kept, AsEmptyTexts };

// A JSON text with every string value over the bound cut to it, as cut() cuts it once parsed, in one pass
// over the bytes before it is parsed (parsing the cut text costs what is kept, not what came); nothing when
// the text is not valid UTF-8, when its shape is over a bound above, or when a string is not closed or holds
// an escape the parser refuses. A text handed over (moved, held nowhere else) is rewritten in place; one
// without anything to rewrite is returned as it came, sharing its data. Anything else that is no JSON is
// left to the parser.
std::optional<QByteArray> boundedJson(QByteArray json, Nulls nulls = Nulls::Kept);

} // namespace TextBound
