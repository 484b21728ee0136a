#include "Common/net/ReplyReading.h"

#include "Common/TextBound.h"

#include "Common/net/JsonReading.h"
#include "Common/net/NetLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace ReplyReading {

std::optional<QJsonObject> parse(QByteArray body)
{
    // Over-long texts are cut and nulls rewritten before anything else reads the reply, in one pass over the
    // bytes, so that parsing costs what is kept; a reply whose shape is over a bound is not parsed at all.
    std::optional<QByteArray> bounded =
        TextBound::boundedJson(std::move(body), TextBound::Nulls::AsEmptyTexts);
    if (!bounded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*std::move(bounded), &error);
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
    // Not a JSON object: a list is shown redacted (read through the door, so that a reply of any shape costs
    // the log what it costs the reply); anything else by its size only, never as text that might hold a
    // secret.
    const std::optional<QByteArray> bounded = TextBound::boundedJson(body);
    const QJsonDocument other = bounded ? QJsonDocument::fromJson(*bounded) : QJsonDocument();
    if (other.isArray())
        qCDebug(lcNet).noquote() << "reply of act" << act
                                 << "(not an object):" << NetLog::textForLog(other.array());
    else
        qCDebug(lcNet) << "reply of act" << act << "is not JSON," << body.size() << "bytes";
}

} // namespace ReplyReading
