#include "Common/net/ReplyReading.h"

#include "Common/TextBound.h"

#include "Common/net/JsonNullRewrite.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace ReplyReading {

std::optional<QJsonObject> parse(QByteArray body)
{
    // The parser checks most of the UTF-8 as it goes, but takes any byte after a backslash as a character of
    // its own: the whole body is checked first, in place, without decoding it into a second copy.
    if (!QByteArrayView(body).isValidUtf8())
        return std::nullopt;
    // Over-long texts are cut before anything else reads them, so that parsing costs what is kept.
    std::optional<QByteArray> bounded = TextBound::boundedJson(std::move(body));
    if (!bounded) {
        qCWarning(lcNet) << "a reply's value that goes back to the server is over the bound; refused";
        return std::nullopt;
    }
    // Nulls are rewritten in the text, in one pass over the bytes: on the parsed tree each object holding one
    // is lifted out and put back, which for a long list costs half as much again as the parse.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(JsonNullRewrite::replacingNullsInText(*std::move(bounded)), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

int successCode(const QJsonObject& reply)
{
    return codeOf(reply.value(QStringLiteral("isSuccess"))).value_or(0);
}

void logReply(int act, const QByteArray& body, const std::optional<QJsonObject>& reply)
{
    if (!lcNet().isDebugEnabled())
        return;
    if (reply) {
        qCDebug(lcNet).noquote() << "reply of act" << act << ":" << NetLog::textForLog(*reply);
        const QJsonValue result = reply->value(QStringLiteral("Result"));
        if (result.isString())
            qCDebug(lcNet).noquote() << "Result:" << result.toString();
        return;
    }
    // Not a JSON object: a list is shown redacted; anything else by its size only, never as text that
    // might hold a secret.
    const QJsonDocument other = QJsonDocument::fromJson(body);
    if (other.isArray())
        qCDebug(lcNet).noquote() << "reply of act" << act
                                 << "(not an object):" << NetLog::textForLog(other.array());
    else
        qCDebug(lcNet) << "reply of act" << act << "is not JSON," << body.size() << "bytes";
}

} // namespace ReplyReading
