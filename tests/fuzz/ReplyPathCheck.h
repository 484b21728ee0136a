#pragma once

#include "Common/TextBound.h"
#include "Common/net/JsonNullRewrite.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetLog.h"
#include "Common/net/ReplyReading.h"
#include "tests/fuzz/ReplyReference.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>

// The reply path as one function of the received bytes: check, parse, null rewrite, redacted log, the
// value a callback gets and the readings a callback makes of it. Whatever the bytes, it must not crash and
// what it hands on must hold: brokenRule() names the first rule broken. The fuzzer aborts on it and the
// corpus replay fails on it.
namespace ReplyPathCheck {

inline bool holdsNull(const QJsonValue& value)
{
    if (value.isNull())
        return true;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (holdsNull(it.value()))
                return true;
        }
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (holdsNull(element))
                return true;
        }
    }
    return false;
}

// Whether a text of the value (a member's or an element's) is over the bound on outside text.
inline bool holdsOverLongText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().size() > TextBound::kMostChars;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (holdsOverLongText(it.value()))
                return true;
        }
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (holdsOverLongText(element))
                return true;
        }
    }
    return false;
}

// Whether a secret member kept its value after redaction.
inline bool showsSecret(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (NetLog::isSecretKey(it.key()) ? it.value() != QJsonValue(QStringLiteral("<redacted>"))
                                              : showsSecret(it.value()))
                return true;
        }
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (showsSecret(element))
                return true;
        }
    }
    return false;
}

// Switches the network log's debug output on (so bodies are written, redacted) and sends every message to
// nowhere, to keep runs quiet and fast.
inline void quietDebugLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.net.debug=true"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Whether `code` is a faithful reading of the "isSuccess" value `flag`, checked apart from the reading
// itself.
inline const char* brokenSuccessRule(const QJsonValue& flag, int code)
{
    if (code == 0)
        return nullptr;
    if (flag.isDouble()) {
        if (flag.toDouble() != double(code))
            return "an isSuccess number read as another number";
        return nullptr;
    }
    if (flag.isString()) {
        bool whole = false;
        const qlonglong n = flag.toString().trimmed().toLongLong(&whole);
        if (!whole || n != code)
            return "an isSuccess text read as a number it does not hold";
        return nullptr;
    }
    return "an isSuccess that is neither a number nor a text read as a code";
}

// The fuzzer's inputs are short (64 KiB at most): each of the first eight DEL bytes of an input stands for a
// run of half the bound of plain characters, so that texts cross the bound wherever the fuzzer puts what
// follows.
inline QByteArray expanded(const QByteArray& input)
{
    QByteArray bytes;
    int runs = 0;
    for (const char c : input) {
        if (c == '\x7f' && runs < 8) {
            bytes.append(TextBound::kMostChars / 2 - 1, 'x');
            ++runs;
        } else {
            bytes.append(c);
        }
    }
    return bytes;
}

inline const char* brokenRule(const QByteArray& bytes)
{
    const std::optional<QJsonObject> reply = ReplyReading::parse(bytes);
    // The door's one pass gives what the plain reading of its rule gives: parse it all, refuse what is over
    // a bound on its shape, cut each text.
    if (!ReplyReference::sameReading(reply, ReplyReference::read(bytes)))
        return "the door read a reply otherwise than its rule";
    // The parse is the UTF-8 check: whatever it accepts must decode without error as a whole.
    if (reply) {
        QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = whole.decode(bytes);
        if (whole.hasError() || text.isEmpty())
            return "a reply that is not UTF-8 was accepted";
    }
    ReplyReading::logReply(0, bytes, reply);
    const QJsonObject value = reply.value_or(QJsonObject());
    if (holdsNull(value))
        return "a null reached the callback";
    if (holdsOverLongText(value))
        return "a text over the bound reached the callback";
    if (JsonNullRewrite::replacingNulls(value) != value)
        return "a second rewrite changed the reply";
    if (showsSecret(NetLog::redacted(value)))
        return "a secret survived redaction";
    // What the debug log writes of the reply.
    const QString logged = NetLog::textForLog(value);
    if (reply && logged.isEmpty())
        return "a reply logged as nothing";

    // What a callback reads of the envelope. "isSuccess" has one reading: a code other than 0 comes only from
    // a whole number, or a text that is just one, of that very value (never from true, 1.5 or "1abc").
    const int isSuccess = ReplyReading::successCode(value);
    if (const char* rule = brokenSuccessRule(value.value(QStringLiteral("isSuccess")), isSuccess))
        return rule;
    const QString result = textOf(value.value(QStringLiteral("Result")));
    const QJsonValue data = value.value(QStringLiteral("Data"));
    qsizetype rows = 0;
    if (const auto list = arrayOf(data))
        rows = list->size();
    else if (const auto object = objectOf(data))
        rows = object->size();
    if (!reply && (isSuccess != 0 || !result.isNull() || rows != 0))
        return "an unreadable reply read as something";
    return nullptr;
}

} // namespace ReplyPathCheck
