/*
 * Writes a QJsonValue as indented JSON text by one recursive walk that appends to a single output
 * string: writeValue switches on the type, hands texts and keys to writeString and numbers to
 * writeNumber, and passes the nesting level down so indent can place each line. Empty lists and
 * dictionaries stay on one line; the result has no trailing newline.
 */
#include "Common/net/JsonTextWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

void writeString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

void writeNumber(QString& out, const QJsonValue& value)
{
    // Integers (also those beyond 2^53, which QJsonValue keeps exactly) are written without a fraction.
    const qint64 asInteger = value.toInteger(0);
    // toInteger gives back its argument when the value is not an integer within 64 bits, so only a
    // true integer yields the same result for both defaults: 3.0 writes "3", while 2.5 gives 0 and
    // 1 and goes on.
    if (asInteger == value.toInteger(1)) {
        out += QString::number(asInteger);
        return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        out += QLatin1String("null"); // JSON has no form for them
        return;
    }
    out += QString::number(d, 'g', QLocale::FloatingPointShortest);
}

void indent(QString& out, int level)
{
    out += QString(level * 2, QLatin1Char(' '));
}

void writeValue(QString& out, const QJsonValue& value, int level)
{
    switch (value.type()) {
    case QJsonValue::Null:
    // Undefined has no JSON form and is written as null too.
    case QJsonValue::Undefined:
        out += QLatin1String("null");
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    // Example: {"a":[1]} writes as "{", then '  "a" : [', then '    1', then '  ]', then "}"; each
    // closing bracket takes its parent's indentation.
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += QLatin1String("[]");
            break;
        }
        out += QLatin1String("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            indent(out, level + 1);
            writeValue(out, array.at(i), level + 1);
            out += i + 1 < array.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        indent(out, level);
        out += QLatin1Char(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += QLatin1String("{}");
            break;
        }
        out += QLatin1String("{\n");
        qsizetype remaining = object.size();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            indent(out, level + 1);
            writeString(out, it.key());
            out += QLatin1String(" : ");
            writeValue(out, it.value(), level + 1);
            // Counting down marks the last member, which gets no comma; members follow
            // QJsonObject's sorted key order.
            out += --remaining > 0 ? QLatin1String(",\n") : QLatin1String("\n");
        }
        indent(out, level);
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace

namespace JsonTextWriter {

QString write(const QJsonValue& value)
{
    QString out;
    writeValue(out, value, 0);
    return out;
}

} // namespace JsonTextWriter
