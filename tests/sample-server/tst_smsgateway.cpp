/*
 * Starts the sample server executable from the build tree as a child process on an empty data
 * folder, reads its URL from the first line it prints and points the app's shared SmsCodeService
 * at it through a BuildSettings override. The tests then send and check codes through the service,
 * whose answers come back in callbacks that ask waits for; cleanupTestCase clears the override and
 * stops the process.
 */
#include "platform/BuildSettings.h"
#include "platform/SmsCodeService.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
}

// The sample server's SMS code gateway, as the demo uses it: the app's SMS service against the sample server
// process.
class TestSmsGateway : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    SmsCodeService* service() { return SmsCodeService::sharedService(); }

    // The state starts at -1 and is set by the callback; if no callback comes within the limit,
    // -100 is returned, which matches none of the states compared.
    int ask(const std::function<void(const SmsCodeService::StateCallback&)>& call)
    {
        int state = -1;
        call([&state](int s) { state = s; });
        if (!QTest::qWaitFor([&state] { return state != -1; }, kWaitMs))
            return -100;
        return state;
    }
    int send(const QString& phone)
    {
        return ask([&](const auto& cb) { service()->getVerificationCode(phone, "86", cb); });
    }
    int check(const QString& code)
    {
        return ask([&](const auto& cb) { service()->commitVerificationCode(code, cb); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath("data/services")));
        const QString program =
            QCoreApplication::applicationDirPath() + "/../sample-server/kestrune-sample-server";
        // Port 0 leaves the choice of port to the server, which is why the address is read from
        // its first output line.
        m_server.start(program, {"--port", "0", "--data", m_dir.filePath("data")});
        QVERIFY(m_server.waitForStarted(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), kWaitMs);
        const QString banner = QString::fromUtf8(m_server.readLine());
        const QRegularExpressionMatch match =
            QRegularExpression("(http://127\\.0\\.0\\.1:\\d+/)").match(banner);
        QVERIFY2(match.hasMatch(), qPrintable(banner));
        BuildSettings::setOverride("SmsGatewayURL", match.captured(1));
        // The demo build has no keys: the service still works against the sample gateway.
        service()->registerApp(QString(), QString());
    }

    void theDemoCodeVerifiesTheNumber()
    {
        // The demo code 246810 is the only one accepted for any number.
        QCOMPARE(send("13800138000"), int(SmsCodeService::CodeSent));
        QCOMPARE(check("246810"), int(SmsCodeService::CodeRight));
    }

    void anyOtherCodeIsWrong_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("other digits") << "123456";
        QTest::newRow("empty") << "";
        // The code is compared as sent, so a trailing space makes it wrong.
        QTest::newRow("demo code with a space") << "246810 ";
    }

    void anyOtherCodeIsWrong()
    {
        QFETCH(QString, code);
        // A code is sent first in every row, so each check has a code to answer.
        QCOMPARE(send("13800138000"), int(SmsCodeService::CodeSent));
        QCOMPARE(check(code), int(SmsCodeService::CodeWrong));
    }

    void aNumberThatIsNotOneIsRefused_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::newRow("letters") << "1380013800a";
        QTest::newRow("too short") << "1234";
        QTest::newRow("empty") << "";
    }

    void aNumberThatIsNotOneIsRefused()
    {
        QFETCH(QString, phone);
        QCOMPARE(send(phone), int(SmsCodeService::SendRefused));
    }

    void cleanupTestCase()
    {
        BuildSettings::clearOverrides();
        // Asked to end first, then killed if it has not finished within the limit.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(kWaitMs))
                m_server.kill();
        }
    }
};

QTEST_MAIN(TestSmsGateway)
#include "tst_smsgateway.moc"
