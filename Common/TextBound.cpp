#include "Common/TextBound.h"

#include "Common/JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <cstring>
#include <initializer_list>

namespace {

bool endsWithAny(QStringView key, std::initializer_list<const char*> ends)
{
    for (const char* end : ends) {
        if (key.endsWith(QLatin1String(end)))
            return true;
    }
    return false;
}

// Whether the escape at `at` (a backslash, "u" and four hex digits) is the first half of a pair of
// surrogates.
bool isHighSurrogateEscape(const char* at, qsizetype room)
{
    return room >= 6 && at[1] == 'u' && (at[2] == 'd' || at[2] == 'D') && std::strchr("89abAB", at[3]) &&
           at[3] != '\0';
}

// Where the content of a string, from `from` to its closing quote at `end`, is cut so that it holds at most
// the bound: `end` when all of it fits. Only the start is walked, so a string of megabytes costs what is
// kept of it.
qsizetype cutPoint(const char* text, qsizetype from, qsizetype end)
{
    qsizetype units = 0;
    qsizetype i = from;
    while (i < end) {
        const auto c = static_cast<unsigned char>(text[i]);
        qsizetype bytes = 1;
        qsizetype count = 1;
        if (c == '\\') {
            bytes = 2;
            if (i + 1 < end && text[i + 1] == 'u') {
                bytes = 6;
                // A pair written as two escapes is kept whole or not at all.
                if (isHighSurrogateEscape(text + i, end - i) && end - i >= 12 && text[i + 6] == '\\') {
                    bytes = 12;
                    count = 2;
                }
            }
        } else if (c >= 0xF0) {
            bytes = 4;
            count = 2;
        } else if (c >= 0xE0) {
            bytes = 3;
        } else if (c >= 0xC0) {
            bytes = 2;
        }
        if (units + count > TextBound::kMostChars)
            return i;
        units += count;
        i = qMin(i + bytes, end);
    }
    return end;
}

// A member's key as text (keys are short; one written with escapes is read by the JSON parser).
QString keyText(const char* text, qsizetype from, qsizetype end)
{
    const QByteArrayView raw(text + from, end - from);
    if (!std::memchr(raw.data(), '\\', size_t(raw.size())))
        return QString::fromUtf8(raw);
    const QByteArray list = "[\"" + raw.toByteArray() + "\"]";
    return QJsonDocument::fromJson(list).array().at(0).toString();
}

struct Level
{
    bool list = false;
    // The key of the member holding this container (its elements' key when it is a list), and, in an
    // object, the key of the member being read; as byte ranges of the text, empty when there is none.
    qsizetype holderFrom = 0, holderTo = 0;
    qsizetype memberFrom = 0, memberTo = 0;
};

} // namespace

namespace TextBound {

bool isSentBack(QStringView key)
{
    if (key == QLatin1String("id") ||
        endsWithAny(key, {"ID", "Id", "IDs", "Ids", "IdList", "IDList", "Tel", "Phone"}))
        return true;
    // The user's name ends every key of a person's name that a request repeats (MaintainUserName...).
    if (key.endsWith(QLatin1String("UserName")))
        return true;
    for (const char* name :
         {"Session", "UserPwd", "RepairmanName", "VillageName", "UnitName", "OrganizationName"}) {
        if (key == QLatin1String(name))
            return true;
    }
    return false;
}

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

std::optional<QByteArray> boundedJson(QByteArray json)
{
    char* data = nullptr;
    const char* text = json.constData();
    const qsizetype size = json.size();
    // What is kept is moved down over what is cut: `write` is where the next kept byte goes (none cut yet
    // while it is negative), from `keptFrom` on.
    qsizetype write = -1;
    qsizetype keptFrom = 0;
    QVarLengthArray<Level, 64> levels;
    char last = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '"': {
            const qsizetype from = i + 1;
            i = JsonScan::stringEnd(text, i, size);
            if (i >= size)
                return json; // unterminated: the parser refuses it
            const bool isKey = !levels.isEmpty() && !levels.last().list && (last == '{' || last == ',');
            if (isKey) {
                levels.last().memberFrom = from;
                levels.last().memberTo = i;
            } else if (i - from > kMostChars) {
                // Bytes are at least as many as characters: only a string of more bytes can be too long.
                const qsizetype at = cutPoint(text, from, i);
                if (at < i) {
                    qsizetype keyFrom = 0, keyTo = 0;
                    if (!levels.isEmpty()) {
                        const Level& level = levels.last();
                        keyFrom = level.list ? level.holderFrom : level.memberFrom;
                        keyTo = level.list ? level.holderTo : level.memberTo;
                    }
                    if (keyTo > keyFrom && isSentBack(keyText(text, keyFrom, keyTo)))
                        return std::nullopt;
                    if (!data) {
                        data = json.data();
                        text = data;
                        write = 0;
                    }
                    std::memmove(data + write, data + keptFrom, size_t(at - keptFrom));
                    write += at - keptFrom;
                    keptFrom = i; // the closing quote stays
                }
            }
            last = '"';
            break;
        }
        case '{':
        case '[': {
            Level level;
            level.list = c == '[';
            if (!levels.isEmpty()) {
                const Level& parent = levels.last();
                level.holderFrom = parent.list ? parent.holderFrom : parent.memberFrom;
                level.holderTo = parent.list ? parent.holderTo : parent.memberTo;
            }
            levels.append(level);
            last = c;
            break;
        }
        case '}':
        case ']':
            if (!levels.isEmpty())
                levels.removeLast();
            last = c;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        default:
            last = c;
            break;
        }
    }
    if (data) {
        std::memmove(data + write, data + keptFrom, size_t(size - keptFrom));
        json.truncate(write + size - keptFrom);
    }
    return json;
}

std::optional<QVariant> bounded(const QVariant& value, QStringView key)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.size() <= kMostChars)
            return value;
        if (isSentBack(key))
            return std::nullopt;
        return QVariant(cut(text));
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            std::optional<QVariant> member = bounded(it.value(), it.key());
            if (!member)
                return std::nullopt;
            *it = *member;
        }
        return QVariant(map);
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant& element : list) {
            std::optional<QVariant> bound = bounded(element, key);
            if (!bound)
                return std::nullopt;
            element = *bound;
        }
        return QVariant(list);
    }
    default:
        return value;
    }
}

} // namespace TextBound
