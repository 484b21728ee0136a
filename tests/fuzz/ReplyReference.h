#pragma once

#include "Common/TextBound.h"
#include "Common/net/JsonNullRewrite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <optional>

// The reply door's rule written the plain way, to hold the door (ReplyReading::parse, which bounds and cuts
// in one pass over the bytes before the parse) to it: parse the whole text with QJsonDocument, refuse it
// where its shape is over a bound, then cut each text with TextBound::cut and make each null an empty text.
// Qt Core only, for the fuzzer too.
namespace ReplyReference {

struct Shape
{
    int depth = 0;
    qsizetype values = 0;
    qsizetype longestBare = 0; // a number, true, false or null, as written
    qsizetype longestKey = 0;  // in UTF-16 units
};

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The shape of a text the parser took, measured on the text: the parsed tree has lost the members of a
// duplicate key and how its numbers were written.
inline Shape shapeOf(const QByteArray& bytes)
{
    Shape shape;
    int depth = 0;
    const char* text = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < size) {
        const char c = text[i];
        if (c == '"') {
            qsizetype end = i + 1;
            while (text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            qsizetype next = end + 1;
            while (next < size && isBlank(text[next]))
                ++next;
            if (next < size && text[next] == ':') {
                const QByteArray list = "[" + bytes.mid(i, end + 1 - i) + "]";
                shape.longestKey =
                    std::max(shape.longestKey, QJsonDocument::fromJson(list).array().at(0).toString().size());
            } else {
                ++shape.values;
            }
            i = end + 1;
        } else if (c == '{' || c == '[') {
            shape.values += TextBound::kContainerValues;
            shape.depth = std::max(shape.depth, ++depth);
            ++i;
        } else if (c == '}' || c == ']') {
            --depth;
            ++i;
        } else if (isBlank(c) || c == ',' || c == ':') {
            ++i;
        } else {
            qsizetype end = i;
            while (end < size && !isBlank(text[end]) && !std::strchr(",:[]{}\"", text[end]))
                ++end;
            ++shape.values;
            shape.longestBare = std::max(shape.longestBare, end - i);
            i = end;
        }
    }
    return shape;
}

inline bool holdsLongText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().size() > TextBound::kMostChars;
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        return std::any_of(list.begin(), list.end(), [](const QJsonValue& v) { return holdsLongText(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::any_of(object.begin(), object.end(),
                           [](const QJsonValue& v) { return holdsLongText(v); });
    }
    return false;
}

// Each text over the bound cut, in place: a key is kept as the parser stored it (one read back as a QString
// may differ from it: a leading byte order mark is dropped). A text read from a list or object holds on to
// it, so each is let go before its place is written (else every write would copy the whole list).
inline QJsonValue cutTexts(const QJsonValue& value)
{
    if (value.isString())
        return QJsonValue(TextBound::cut(value.toString()));
    if (value.isArray()) {
        QJsonArray list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonValue cut;
            {
                const QJsonValue element = list.at(i);
                if (!holdsLongText(element))
                    continue;
                cut = cutTexts(element);
            }
            list.replace(i, cut);
        }
        return list;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue cut;
            {
                const QJsonValue member = it.value();
                if (!holdsLongText(member))
                    continue;
                cut = cutTexts(member);
            }
            it.value() = cut;
        }
        return object;
    }
    return value;
}

// What the reply path should hand on for `text`: nothing when it is refused.
inline std::optional<QJsonObject> read(const QByteArray& text)
{
    if (!QByteArrayView(text).isValidUtf8())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const Shape shape = shapeOf(text);
    if (shape.depth > TextBound::kMostDepth || shape.values > TextBound::kMostValues ||
        shape.longestBare > TextBound::kMostNumberChars || shape.longestKey > TextBound::kMostKeyChars)
        return std::nullopt;
    return cutTexts(JsonNullRewrite::replacingNulls(document.object())).toObject();
}

// A text read back without a leading byte order mark, at any depth.
inline QJsonValue withoutLeadingMarks(const QJsonValue& value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    }
    if (value.isArray()) {
        QJsonArray list;
        for (const QJsonValue& element : value.toArray())
            list.append(withoutLeadingMarks(element));
        return list;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject whole = value.toObject();
        for (auto it = whole.begin(); it != whole.end(); ++it)
            object.insert(it.key(), withoutLeadingMarks(it.value()));
        return object;
    }
    return value;
}

// Whether the door's reading and the reference's are the same. Qt reads a text it keeps as UTF-8 (one
// written without escapes) without its leading byte order mark, and one written with escapes with it: a
// long text that begins with the mark and has escapes only where the door cuts it away is read without the
// mark from the door and with it from the reference, which is all they may differ by.
inline bool sameReading(const std::optional<QJsonObject>& door, const std::optional<QJsonObject>& reference)
{
    if (door == reference)
        return true;
    return door && reference && withoutLeadingMarks(*door) == withoutLeadingMarks(*reference);
}

} // namespace ReplyReference
