/*
 * Answers the two sample SMS paths with a small JSON result and leaves every other path to the
 * caller. Checks run in a fixed order, so a wrong method gives 405 before the body is looked at.
 */
#include "sample-server/SmsGateway.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {
FixtureReply result(const QString& text)
{
    return FixtureReply::json(QJsonObject{{QStringLiteral("result"), text}});
}

bool isPhoneNumber(const QString& text)
{
    // Digits only, 5 to 20 of them: a leading "+" or a space is refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{5,20}$"));
    return digits.match(text).hasMatch();
}
} // namespace

std::optional<FixtureReply> SmsGateway::reply(const FixtureRequest& request)
{
    const bool send = request.path == QLatin1String("sms/send");
    const bool verify = request.path == QLatin1String("sms/verify");
    if (!send && !verify)
        return std::nullopt;
    if (request.method != QLatin1String("POST"))
        return FixtureReply::text("method not allowed", 405);
    if (!request.isJson)
        return result(QStringLiteral("refused"));
    const QString phone = request.json.value(QStringLiteral("phone")).toString();
    if (!isPhoneNumber(phone))
        return result(QStringLiteral("refused"));
    if (send)
        return result(QStringLiteral("sent"));
    const QString code = request.json.value(QStringLiteral("code")).toString();
    // Any number that passes the check accepts the demo code; nothing ties a verify to an earlier
    // send.
    return result(code == kDemoCode ? QStringLiteral("right") : QStringLiteral("wrong"));
}
