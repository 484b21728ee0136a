#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HttpChannel;
class QJsonObject;

// The SMS verification-code service: sends a code to a phone number and checks the code the user types
// against the number the last code went to. It talks JSON over HTTP to the code gateway of the build
// ("SmsGatewayURL"): POST <gateway>sms/send {"phone", "zone"} and POST <gateway>sms/verify {"phone", "zone",
// "code"}, each answering {"result": ...}. Requests carry the application key and, when the build has a
// secret, an HMAC-SHA256 signature of the timestamp and the body; the secret itself never leaves the app.
// Every operation calls back exactly once, on a later turn of the event loop, with an integer state.
// Main thread only.
class SmsCodeService : public QObject
{
    Q_OBJECT
public:
    // States of sending a code.
    enum SendState {
        SendFailed = 0,   // no answer from the gateway (not registered, no gateway, network, time-out)
        CodeSent = 1,     // the code is on its way
        SendRefused = 2,  // the gateway refused the number or the application
        SendTooOften = 3, // codes were asked for too often
    };
    // States of checking a code.
    enum CheckState {
        CodeWrong = 0, // wrong or expired code, or no code was sent
        CodeRight = 1,
        CheckFailed = 2, // no answer from the gateway
    };
    using StateCallback = std::function<void(int state)>;

    static SmsCodeService* sharedService();

    // Once, at launch, before any screen asks for a code.
    void registerApp(const QString& appKey, const QString& appSecret);
    bool isRegistered() const { return m_registered; }

    void getVerificationCode(const QString& phoneNumber, const QString& zone, const StateCallback& result);
    void commitVerificationCode(const QString& code, const StateCallback& result);

    // The number and zone the last code was sent to (empty before the first sent code).
    QString lastPhoneNumber() const { return m_lastPhone; }
    QString lastZone() const { return m_lastZone; }

    // Time-out of one gateway request (tests shorten it).
    void setTimeOutMs(int ms) { m_timeOutMs = ms; }
    int timeOutMs() const { return m_timeOutMs; }

    // Forgets the registration and the last number (tests).
    void reset();

    // The longest gateway answer read; a longer one is no answer.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

private:
    SmsCodeService();
    ~SmsCodeService() override;
    // Posts the JSON to the gateway path; `done` gets the "result" text, or nothing without an answer.
    void post(const QString& path, const QJsonObject& body,
              const std::function<void(const std::optional<QString>&)>& done);
    static void answerLater(QObject* context, const StateCallback& result, int state);

    // Made with the first request (it loads the network module), not at launch, where the service is set up.
    std::unique_ptr<HttpChannel> m_channel;
    bool m_registered = false;
    QString m_appKey;
    QString m_appSecret;
    QString m_lastPhone;
    QString m_lastZone;
    int m_timeOutMs = 30000;
};
