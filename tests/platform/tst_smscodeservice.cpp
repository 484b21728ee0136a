/*
 * Runs SmsCodeService against a FixtureServer that scripts the gateway's replies over real HTTP.
 * init points the SmsGatewayURL build setting at the server, resets the shared service, gives it a
 * 30 second timeout and registers an app key and secret; cleanup deletes the server and drops the
 * overrides. The tests check the JSON that a send or a check posts, the signature headers, how
 * each gateway result, status, body or dropped connection maps to a state, and that a check goes
 * to the number of the last accepted code. States are never reported inside the asking call, so
 * each one is awaited with a QTRY macro.
 */
#include "platform/BuildSettings.h"
#include "platform/SmsCodeService.h"
#include "tests/support/FixtureServer.h"

#include <QMessageAuthenticationCode>
#include <QtTest>

// Lets scripted replies be QTest data columns.
Q_DECLARE_METATYPE(FixtureReply)

namespace {
// One wait limit for every request and callback in these tests.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Collects the states a service call answers with.
struct Answers
{
    // States in order of arrival; the tests compare with one-element lists, so a second callback
    // for the same call fails them.
    QList<int> states;
    SmsCodeService::StateCallback callback()
    {
        // The callback captures this, so the Answers must outlive the wait for its state.
        return [this](int state) {
            states.append(state);
        };
    }
};

// A JSON reply whose only field is result, with the given text.
FixtureReply gatewayResult(const QString& result)
{
    return FixtureReply::json(QJsonObject{{"result", result}});
}
} // namespace

// The SMS code service over real HTTP against a scripted gateway.
class TestSmsCodeService : public QObject
{
    Q_OBJECT

private:
    FixtureServer* m_server = nullptr;
    SmsCodeService* service() { return SmsCodeService::sharedService(); }

    // Sends a code that the gateway accepts, so that a later check has a number to apply to.
    void sendAcceptedCode(const QString& phone)
    {
        // Queued for one request, so a reply queued or set afterwards still answers the caller's
        // next send.
        m_server->enqueueReply("sms/send", gatewayResult("sent"));
        Answers a;
        service()->getVerificationCode(phone, "86", a.callback());
        // After CodeSent the service holds this number and zone as the target of a later check.
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{SmsCodeService::CodeSent}, kWaitMs);
    }

private slots:
    void init()
    {
        m_server = new FixtureServer(this);
        // Every request goes to the fixture server; cleanup clears this override again.
        BuildSettings::setOverride("SmsGatewayURL", m_server->baseUrl());
        // The service is shared across tests, so reset drops the previous test's registration and
        // last number.
        service()->reset();
        // Long enough not to fire in ordinary tests; aSilentGatewayTimesOut lowers it to reach the
        // timeout path.
        service()->setTimeOutMs(30000);
        // The key is expected in a request header, while the secret must only key the signature.
        service()->registerApp("0123456789ab", "0123456789abcdef0123456789abcdef");
    }

    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
        BuildSettings::clearOverrides();
    }

    void sendPostsTheNumberAndZoneAsJson()
    {
        m_server->setReply("sms/send", gatewayResult("sent"));
        Answers a;
        service()->getVerificationCode("13800138000", "86", a.callback());
        // The request itself is awaited before it is read; the callback's state is checked after.
        const bool arrived = m_server->waitForRequestsTo("sms/send", 1, kWaitMs);
        QVERIFY(arrived);
        const FixtureRequest r = m_server->lastRequestTo("sms/send");
        QCOMPARE(r.method, QString("POST"));
        QVERIFY(r.contentType.startsWith("application/json"));
        // The body holds exactly these two fields.
        QCOMPARE(r.json, (QJsonObject{{"phone", "13800138000"}, {"zone", "86"}}));
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{SmsCodeService::CodeSent}, kWaitMs);
        QCOMPARE(service()->lastPhoneNumber(), QString("13800138000"));
        QCOMPARE(service()->lastZone(), QString("86"));
    }

    void requestsAreSignedAndNeverCarryTheSecret()
    {
        m_server->setReply("sms/send", gatewayResult("sent"));
        Answers a;
        service()->getVerificationCode("13800138000", "86", a.callback());
        QTRY_COMPARE_WITH_TIMEOUT(a.states.size(), 1, kWaitMs);
        const FixtureRequest r = m_server->lastRequestTo("sms/send");
        QCOMPARE(r.header("X-Sms-App-Key"), QByteArray("0123456789ab"));
        // The timestamp is part of the signed text, so it must be present for the signature to be
        // recomputed.
        const QByteArray timestamp = r.header("X-Sms-Timestamp");
        QVERIFY(!timestamp.isEmpty());
        // The expected signature is a hex HMAC-SHA256 keyed by the secret over the timestamp, a
        // newline and the raw body bytes.
        const QByteArray expected =
            QMessageAuthenticationCode::hash(timestamp + '\n' + r.body, "0123456789abcdef0123456789abcdef",
                                             QCryptographicHash::Sha256)
                .toHex();
        QCOMPARE(r.header("X-Sms-Signature"), expected);
        // The secret may appear in no header value and not in the body.
        for (const auto& header : r.headers)
            QVERIFY(!header.second.contains("0123456789abcdef0123456789abcdef"));
        QVERIFY(!r.body.contains("0123456789abcdef0123456789abcdef"));
    }

    void sendStates_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<int>("state");
        QTest::newRow("sent") << gatewayResult("sent") << int(SmsCodeService::CodeSent);
        // A text result other than sent or too_often counts as a refusal, while a result that is
        // not text, a body that is not JSON, an empty body or a dropped connection is SendFailed.
        // The 403 row shows that a JSON result decides the state even under an error status.
        QTest::newRow("too often") << gatewayResult("too_often") << int(SmsCodeService::SendTooOften);
        QTest::newRow("refused") << gatewayResult("refused") << int(SmsCodeService::SendRefused);
        QTest::newRow("unknown result") << gatewayResult("maybe") << int(SmsCodeService::SendRefused);
        QTest::newRow("refusal with an error status")
            << FixtureReply::json(QJsonObject{{"result", "refused"}}, 403)
            << int(SmsCodeService::SendRefused);
        QTest::newRow("server error without json")
            << FixtureReply::text("oops", 500) << int(SmsCodeService::SendFailed);
        QTest::newRow("result not a text")
            << FixtureReply::json(QJsonObject{{"result", 1}}) << int(SmsCodeService::SendFailed);
        QTest::newRow("empty body") << FixtureReply::bytes("", "application/json")
                                    << int(SmsCodeService::SendFailed);
        QTest::newRow("dropped") << FixtureReply::dropped() << int(SmsCodeService::SendFailed);
    }

    void sendStates()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(int, state);
        m_server->setReply("sms/send", reply);
        Answers a;
        service()->getVerificationCode("13800138000", "86", a.callback());
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{state}, kWaitMs);
        // Only a sent code changes the number a check applies to.
        QCOMPARE(service()->lastPhoneNumber().isEmpty(), state != SmsCodeService::CodeSent);
    }

    void aSilentGatewayTimesOut()
    {
        service()->setTimeOutMs(200);
        // With a 200 ms timeout and a reply that never finishes, the service gives up and reports
        // SendFailed once.
        m_server->setReply("sms/send", gatewayResult("sent").hanging());
        Answers a;
        service()->getVerificationCode("13800138000", "86", a.callback());
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{SmsCodeService::SendFailed}, kWaitMs);
    }

    void failsWithoutRegistrationOrGateway_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("gateway");
        // Three ways of having nowhere to send: no registration, no gateway address, or an address
        // that is not http.
        QTest::newRow("not registered") << false << QString("server");
        QTest::newRow("no gateway in the build") << true << QString();
        QTest::newRow("gateway not http") << true << QString("file:///tmp/");
    }

    void failsWithoutRegistrationOrGateway()
    {
        QFETCH(bool, registered);
        QFETCH(QString, gateway);
        // reset undoes the registration that init made.
        if (!registered)
            service()->reset();
        // An empty or file address replaces the server's URL, while the "server" row keeps it.
        if (gateway != "server")
            BuildSettings::setOverride("SmsGatewayURL", gateway);
        m_server->setReply("sms/send", gatewayResult("sent"));
        Answers send;
        service()->getVerificationCode("13800138000", "86", send.callback());
        // Never inside the call: the screens set their state after asking.
        QVERIFY(send.states.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(send.states, QList<int>{SmsCodeService::SendFailed}, kWaitMs);
        // None of these cases may reach the server at all.
        QCOMPARE(m_server->requestCount(), 0);
    }

    void checkAppliesToTheNumberTheLastCodeWentTo()
    {
        sendAcceptedCode("13800000001");
        // A later refused send to another number leaves the checked number alone.
        m_server->enqueueReply("sms/send", gatewayResult("refused"));
        Answers refused;
        service()->getVerificationCode("13900000002", "86", refused.callback());
        QTRY_COMPARE_WITH_TIMEOUT(refused.states, QList<int>{SmsCodeService::SendRefused}, kWaitMs);

        m_server->setReply("sms/verify", gatewayResult("right"));
        Answers check;
        service()->commitVerificationCode("246810", check.callback());
        QTRY_COMPARE_WITH_TIMEOUT(check.states, QList<int>{SmsCodeService::CodeRight}, kWaitMs);
        // The check carries the earlier accepted number, its zone and the code.
        QCOMPARE(m_server->lastRequestTo("sms/verify").json,
                 (QJsonObject{{"phone", "13800000001"}, {"zone", "86"}, {"code", "246810"}}));
    }

    void checkStates_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<int>("state");
        QTest::newRow("right") << gatewayResult("right") << int(SmsCodeService::CodeRight);
        QTest::newRow("wrong") << gatewayResult("wrong") << int(SmsCodeService::CodeWrong);
        // An expired code is reported the same as a wrong one.
        QTest::newRow("expired") << gatewayResult("expired") << int(SmsCodeService::CodeWrong);
        QTest::newRow("no answer") << FixtureReply::dropped() << int(SmsCodeService::CheckFailed);
        // A 502 with an HTML body is CheckFailed, not CodeWrong, because there is no JSON result
        // to read.
        QTest::newRow("not json") << FixtureReply::text("<html>", 502) << int(SmsCodeService::CheckFailed);
    }

    void checkStates()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(int, state);
        sendAcceptedCode("13800138000");
        m_server->setReply("sms/verify", reply);
        Answers a;
        service()->commitVerificationCode("123456", a.callback());
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{state}, kWaitMs);
    }

    void checkBeforeAnyCodeIsWrongWithoutAsking()
    {
        // Before any accepted code there is no number to check, so the service answers CodeWrong
        // later without calling sms/verify.
        m_server->setReply("sms/verify", gatewayResult("right"));
        Answers a;
        service()->commitVerificationCode("246810", a.callback());
        QVERIFY(a.states.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{SmsCodeService::CodeWrong}, kWaitMs);
        QCOMPARE(m_server->requestCount("sms/verify"), 0);
    }

    void gatewayAddressWithoutTrailingSlashKeepsItsPath()
    {
        // A base ending in "gw" without a slash must still give gw/sms/send, whereas plain QUrl
        // resolution would replace the last segment and request sms/send.
        BuildSettings::setOverride("SmsGatewayURL", m_server->baseUrl() + "gw");
        m_server->setReply("gw/sms/send", gatewayResult("sent"));
        Answers a;
        service()->getVerificationCode("13800138000", "86", a.callback());
        QTRY_COMPARE_WITH_TIMEOUT(a.states, QList<int>{SmsCodeService::CodeSent}, kWaitMs);
    }
};

QTEST_MAIN(TestSmsCodeService)
#include "tst_smscodeservice.moc"
