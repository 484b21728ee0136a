#include "Common/TextBound.h"

#include "Common/JsonScan.h"

#include <QByteArrayView>

#include <array>
#include <cstring>

namespace {

// The bytes that end a number or a true, false or null: white space and JSON's punctuation.
constexpr std::array<bool, 256> kEndsBareValue = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', ',', ':', '[', ']', '{', '}', '"'})
        ends[c] = true;
    return ends;
}();

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One character of a string's content, as the JSON parser reads it.
struct Character
{
    // 0: a character the parser refuses.
    qsizetype bytes = 0;
    // UTF-16 code units: 2 for a character beyond the first plane written in UTF-8, 1 for anything else; an
    // escape (\uXXXX included) is always one unit, whatever follows it.
    int units = 0;
    // An escaped first half of a pair of surrogates (\uD800 to \uDBFF).
    bool highSurrogate = false;
};

// The character at `at` of a string whose closing quote is at `end`, in a text of valid UTF-8. The parser
// refuses an escape of a byte over 127 (it takes the byte for a character and fails on the next one) and \u
// without four hex digits.
Character characterAt(const char* text, qsizetype at, qsizetype end)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c != '\\') {
        if (c < 0x80)
            return {1, 1, false};
        if (c >= 0xF0)
            return {4, 2, false};
        return {c >= 0xE0 ? 3 : 2, 1, false};
    }
    // The closing quote is never escaped, so an escape ends before it.
    const auto escaped = static_cast<unsigned char>(text[at + 1]);
    if (escaped >= 0x80)
        return {};
    if (escaped != 'u')
        return {2, 1, false};
    if (end - at < 6)
        return {};
    int value = 0;
    for (int i = 2; i < 6; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0)
            return {};
        value = value * 16 + digit;
    }
    return {6, 1, value >= 0xD800 && value <= 0xDBFF};
}

// Whether every escape from `from` to the closing quote at `end` is one the parser takes.
bool escapesRead(const char* text, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end;) {
        const void* slash = std::memchr(text + i, '\\', size_t(end - i));
        if (!slash)
            return true;
        i = static_cast<const char*>(slash) - text;
        const qsizetype bytes = characterAt(text, i, end).bytes;
        if (bytes == 0)
            return false;
        i += bytes;
    }
    return true;
}

// Where the content of a string, from `from` to its closing quote at `end`, ends once cut as cut() cuts the
// parsed text to `most` units: `end` when all of it fits; -1 when the parser refuses the string (so that
// what is cut away cannot hide what the parser would refuse). Only what is kept is walked character by
// character; the rest is searched for escapes.
qsizetype cutPoint(const char* text, qsizetype from, qsizetype end, qsizetype most)
{
    qsizetype units = 0;
    qsizetype i = from;
    // Qt reads a text without escapes from the UTF-8 it keeps, dropping a leading byte order mark: such a
    // mark is no character of what is read.
    if (end - from >= 3 && std::memcmp(text + from, "\xEF\xBB\xBF", 3) == 0 &&
        !std::memchr(text + from, '\\', size_t(end - from)))
        i += 3;
    while (i < end) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80 && c != '\\') {
            if (units == most)
                return escapesRead(text, i, end) ? i : -1;
            ++units;
            ++i;
            continue;
        }
        const Character character = characterAt(text, i, end);
        if (character.bytes == 0)
            return -1;
        const qsizetype next = i + character.bytes;
        // A pair is kept whole or not at all: a text cut after its first half loses that half too, unless
        // the text ends there (it is then within the bound and not cut at all).
        if (units + character.units > most || (character.highSurrogate && units + 1 == most && next < end))
            return escapesRead(text, i, end) ? i : -1;
        units += character.units;
        i = next;
    }
    return end;
}

} // namespace

namespace TextBound {

QString cut(const QString& text)
{
    if (text.size() <= kMostChars)
        return text;
    qsizetype end = kMostChars;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

bool mayBeCut(QStringView text)
{
    return text.size() >= kMostChars - 1;
}

std::optional<QByteArray> boundedJson(QByteArray json, Nulls nulls)
{
    // The parser checks most of the UTF-8 as it goes, but takes any byte after a backslash as a character of
    // its own, and never sees what is cut: the whole text is checked first, in place.
    if (!QByteArrayView(json).isValidUtf8())
        return std::nullopt;
    char* data = nullptr;
    const char* text = json.constData();
    const qsizetype size = json.size();
    const auto writable = [&] {
        if (!data) {
            data = json.data();
            text = data;
        }
        return data;
    };
    // What is kept is moved down over what is cut: `write` is where the next kept byte goes (none cut yet
    // while it is negative), from `keptFrom` on.
    qsizetype write = -1;
    qsizetype keptFrom = 0;
    // Bit n: whether the container n + 1 levels deep is a list (after a comma a list takes a value, an
    // object a key).
    static_assert(kMostDepth <= 64);
    quint64 lists = 0;
    int depth = 0;
    const auto inList = [&] {
        return depth > 0 && (lists >> (depth - 1) & 1) != 0;
    };
    qsizetype values = 0;
    // The last character outside strings that was not white space.
    char last = 0;
    // The parser skips a byte order mark before anything else.
    qsizetype i = size > 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            continue;
        case '"': {
            const qsizetype from = i + 1;
            const qsizetype end = JsonScan::stringEnd(text, i, size);
            if (end >= size)
                return std::nullopt;
            // Bytes are at least as many as units: only a string of more bytes can be too long.
            if (!inList() && depth > 0 && (last == '{' || last == ',')) {
                // Keys are never cut: a key's meaning is all of it.
                if (end - from > kMostKeyChars && cutPoint(text, from, end, kMostKeyChars) != end)
                    return std::nullopt;
            } else {
                if (++values > kMostValues)
                    return std::nullopt;
                if (end - from > kMostChars) {
                    const qsizetype at = cutPoint(text, from, end, kMostChars);
                    if (at < 0)
                        return std::nullopt;
                    if (at < end) {
                        writable();
                        if (write < 0) {
                            // What comes before the first cut stays where it is.
                            write = at;
                        } else {
                            std::memmove(data + write, data + keptFrom, size_t(at - keptFrom));
                            write += at - keptFrom;
                        }
                        keptFrom = end; // the closing quote stays
                    }
                }
            }
            i = end;
            last = c;
            break;
        }
        case '{':
        case '[':
            values += kContainerValues;
            if (values > kMostValues || depth == kMostDepth)
                return std::nullopt;
            if (c == '[')
                lists |= quint64(1) << depth;
            else
                lists &= ~(quint64(1) << depth);
            ++depth;
            last = c;
            break;
        case '}':
        case ']':
            if (depth > 0)
                --depth;
            last = c;
            break;
        case ':':
        case ',':
            last = c;
            break;
        default: {
            // A number, true, false or null, up to the next white space or punctuation (or something that is
            // no JSON, which the parser refuses).
            qsizetype end = i + 1;
            while (end < size && !kEndsBareValue[static_cast<unsigned char>(text[end])])
                ++end;
            if (end - i > kMostNumberChars || ++values > kMostValues)
                return std::nullopt;
            if (nulls == Nulls::AsEmptyTexts && end - i == 4 && std::memcmp(text + i, "null", 4) == 0 &&
                (last == ':' || last == '[' || (last == ',' && inList())))
                std::memcpy(writable() + i, "\"\"  ", 4);
            i = end - 1;
            last = '0';
            break;
        }
        }
    }
    if (write >= 0) {
        std::memmove(data + write, data + keptFrom, size_t(size - keptFrom));
        json.truncate(write + size - keptFrom);
    }
    return json;
}

} // namespace TextBound
