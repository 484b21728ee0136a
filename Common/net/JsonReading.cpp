/*
 * Reads loosely typed server values as integers, flags, codes and texts without failing: each
 * reader switches on the JSON type and gives a fixed fallback (0, false, a null text, nothing) for
 * the rest. Integer readings saturate at the ends of their range instead of wrapping; codeOf alone
 * is strict and reports a value that is not an exact whole number as no code.
 */
#include "Common/net/JsonReading.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

qint64 integerOfNumber(double d)
{
    // NaN has no integer and reads as 0; within range the cast drops any fraction towards zero, so
    // -2.9 gives -2.
    if (std::isnan(d))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it stops at the end of the range.
    if (d >= 9223372036854775808.0)
        return kMax;
    if (d <= -9223372036854775808.0)
        return kMin;
    return qint64(d);
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c.isSpace();
}

qint64 integerOfText(const QString& text)
{
    // With no digit after the blanks and sign ("", "-", "abc") the result stays 0; reading stops
    // at the first non-digit, so "42abc" gives 42.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulate towards the sign so that the most negative value fits.
    qint64 result = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const int digit = c.unicode() - '0';
        if (negative) {
            // Checked before multiplying: for "-9223372036854775808" the last step starts at
            // -922337203685477580, equal to (kMin + 8) / 10, so it passes and lands exactly on
            // kMin; one more digit would saturate.
            if (result < (kMin + digit) / 10)
                return kMin;
            result = result * 10 - digit;
        } else {
            // For "9223372036854775808" the bound (kMax - 8) / 10 is 922337203685477579, below the
            // running 922337203685477580, so the reading stops at kMax.
            if (result > (kMax - digit) / 10)
                return kMax;
            result = result * 10 + digit;
        }
    }
    return result;
}
} // namespace

qint64 intOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return integerOfNumber(value.toDouble());
    case QJsonValue::String:
        return integerOfText(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

int smallIntOf(const QJsonValue& value)
{
    const qint64 n = intOf(value);
    // Example: 5000000000 clamps to 2147483647.
    return int(qBound(qint64(std::numeric_limits<int>::min()), n, qint64(std::numeric_limits<int>::max())));
}

std::optional<int> codeOf(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // NaN and the infinities fail the range check; a fraction fails the whole-number one.
        if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())) ||
            std::trunc(d) != d)
            return std::nullopt;
        return int(d);
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // At most ten digits after any zeros in front, so the sum below cannot leave 64 bits.
    qsizetype first = start;
    while (first < text.size() && text.at(first) == QLatin1Char('0'))
        ++first;
    // "" and "-" fail the first test; zeros in front are not counted, so "00000000007" passes and
    // reads 7, while eleven significant characters fail at once.
    if (text.size() == start || text.size() - first > 10)
        return std::nullopt;
    qint64 magnitude = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - '0');
    }
    const qint64 n = start ? -magnitude : magnitude;
    // Ten digits can still pass 32 bits: "2147483648" fails here, while "-2147483648" is accepted
    // as the int minimum.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

bool boolOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // NaN compares unequal to 0, so it needs its own test to read as false.
        return value.toDouble() != 0 && !std::isnan(value.toDouble());
    case QJsonValue::String: {
        const QString text = value.toString();
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        // Example: " -007" reaches '7' and reads true; "000" runs out and reads false; "0.5" stops
        // at '.' and reads false.
        while (i < n && text.at(i) == QLatin1Char('0'))
            ++i;
        if (i >= n)
            return false;
        const QChar c = text.at(i);
        return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QLatin1Char('Y') ||
               c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t');
    }
    default:
        return false;
    }
}

QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // No reply carries an infinity or NaN (the parser refuses them); one made otherwise reads as absent
        // rather than as "inf".
        if (!std::isfinite(d))
            return QString();
        // Whole numbers (ids, phone numbers sent as numbers) without a decimal point or exponent.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return QString();
    }
}

std::optional<QJsonArray> arrayOf(const QJsonValue& value)
{
    if (value.isArray())
        return value.toArray();
    return std::nullopt;
}

std::optional<QJsonObject> objectOf(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject();
    return std::nullopt;
}
