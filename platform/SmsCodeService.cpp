/*
 * Sends and checks verification codes through the build's SMS gateway. Both public operations
 * first check the registration, then build a JSON body and hand it to post, which resolves the
 * gateway path, adds the key and signature headers, and sends the request over a channel it makes
 * on first use. Each caller's lambda turns the gateway's "result" text into an integer state.
 * Every early failure goes through a zero-delay timer, so the callback still comes on a later turn
 * of the event loop. A sent code records its phone and zone, which the later verify posts and
 * reset clears.
 */
#include "platform/SmsCodeService.h"

#include "platform/BuildSettings.h"
#include "platform/HttpChannel.h"
#include "platform/HttpReply.h"
#include "platform/HttpRequest.h"
#include "platform/NetModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSms, "kestrune.platform")

SmsCodeService::SmsCodeService() = default;

SmsCodeService::~SmsCodeService() = default;

SmsCodeService* SmsCodeService::sharedService()
{
    // The lambda runs once, on the first call. The service is parented to the application when one
    // exists, so it goes with it; made before the application exists, it has no parent.
    static SmsCodeService* service = [] {
        auto* s = new SmsCodeService;
        if (QCoreApplication::instance())
            s->setParent(QCoreApplication::instance());
        return s;
    }();
    return service;
}

void SmsCodeService::registerApp(const QString& appKey, const QString& appSecret)
{
    m_appKey = appKey;
    m_appSecret = appSecret;
    m_registered = true;
    if (appKey.isEmpty())
        qCInfo(lcSms) << "SMS code service registered without an application key";
}

void SmsCodeService::reset()
{
    m_registered = false;
    m_appKey.clear();
    m_appSecret.clear();
    m_lastPhone.clear();
    m_lastZone.clear();
}

void SmsCodeService::answerLater(QObject* context, const StateCallback& result, int state)
{
    if (!result)
        return;
    // A zero-delay single shot runs after the caller has returned. Qt drops it if the context
    // object is destroyed first.
    QTimer::singleShot(0, context, [result, state] { result(state); });
}

void SmsCodeService::getVerificationCode(const QString& phoneNumber, const QString& zone,
                                         const StateCallback& result)
{
    if (!m_registered) {
        qCWarning(lcSms) << "code asked for before the SMS service was registered";
        answerLater(this, result, SendFailed);
        return;
    }
    const QJsonObject body{{QStringLiteral("phone"), phoneNumber}, {QStringLiteral("zone"), zone}};
    post(QStringLiteral("sms/send"), body,
         [this, phoneNumber, zone, result](const std::optional<QString>& answer) {
             int state = SendFailed;
             // An empty optional compares unequal to both strings. So "sent" gives CodeSent and
             // "too_often" gives SendTooOften; any other text gives SendRefused; no answer stays
             // SendFailed.
             if (answer == QLatin1String("sent")) {
                 state = CodeSent;
                 // Only a sent code replaces the number, so a failed resend leaves the earlier
                 // number for verifying.
                 m_lastPhone = phoneNumber;
                 m_lastZone = zone;
             } else if (answer == QLatin1String("too_often")) {
                 state = SendTooOften;
             } else if (answer) {
                 state = SendRefused;
             }
             if (result)
                 result(state);
         });
}

void SmsCodeService::commitVerificationCode(const QString& code, const StateCallback& result)
{
    if (!m_registered) {
        qCWarning(lcSms) << "code checked before the SMS service was registered";
        answerLater(this, result, CheckFailed);
        return;
    }
    if (m_lastPhone.isEmpty()) {
        // No code went out, so no typed code can be right.
        answerLater(this, result, CodeWrong);
        return;
    }
    const QJsonObject body{{QStringLiteral("phone"), m_lastPhone},
                           {QStringLiteral("zone"), m_lastZone},
                           {QStringLiteral("code"), code}};
    post(QStringLiteral("sms/verify"), body, [result](const std::optional<QString>& answer) {
        int state = CheckFailed;
        // "right" gives CodeRight, any other text gives CodeWrong, and no answer stays
        // CheckFailed.
        if (answer == QLatin1String("right"))
            state = CodeRight;
        else if (answer)
            state = CodeWrong;
        if (result)
            result(state);
    });
}

void SmsCodeService::post(const QString& path, const QJsonObject& body,
                          const std::function<void(const std::optional<QString>&)>& done)
{
    QString base = BuildSettings::value(QStringLiteral("SmsGatewayURL"));
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url = QUrl(base).resolved(QUrl(path));
    // An empty base leaves a relative URL; other schemes such as file are refused as well.
    if (base.isEmpty() || !url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCWarning(lcSms) << "no usable SMS gateway address in this build";
        QTimer::singleShot(0, this, [done] { done(std::nullopt); });
        return;
    }
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    HttpRequest request(url, HttpRequest::Method::Post);
    request.contentType = QByteArrayLiteral("application/json");
    request.body = payload;
    request.headers.append({QByteArrayLiteral("Connection"), QByteArrayLiteral("close")});
    request.transferTimeoutMs = m_timeOutMs;
    // The gateway answers in a line; a slow trickle is given up in the time a silent gateway is.
    request.wholeRequestLimitMs = m_timeOutMs;
    request.maxReplyBytes = kMaxAnswerBytes;
    if (!m_appKey.isEmpty())
        request.headers.append({QByteArrayLiteral("X-Sms-App-Key"), m_appKey.toUtf8()});
    if (!m_appSecret.isEmpty()) {
        // The signature covers the timestamp, a newline and the exact payload bytes that go in the
        // body, so the gateway must check it over the body as received.
        const QByteArray timestamp = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        const QByteArray signature =
            QMessageAuthenticationCode::hash(timestamp + '\n' + payload, m_appSecret.toUtf8(),
                                             QCryptographicHash::Sha256)
                .toHex();
        request.headers.append({QByteArrayLiteral("X-Sms-Timestamp"), timestamp});
        request.headers.append({QByteArrayLiteral("X-Sms-Signature"), signature});
    }
    if (!m_channel)
        m_channel = NetModule::createChannel();
    HttpReply* reply = m_channel->send(request);
    // The reply is deleted only after this handler returns, so its body and error can still be
    // read below.
    connect(reply, &HttpReply::finished, this, [reply, done, path] {
        reply->deleteLater();
        const QByteArray bytes = reply->body();
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        const QJsonValue result =
            doc.isObject() ? doc.object().value(QStringLiteral("result")) : QJsonValue();
        // A network error, a body that is not JSON, or an object without a string "result" all
        // count as no answer.
        if (!result.isString()) {
            // Path and error only: the body holds the phone number and the code.
            qCInfo(lcSms) << "no answer from the SMS gateway for" << path << reply->errorString();
            done(std::nullopt);
            return;
        }
        done(result.toString());
    });
}
