/*
 * Tests resident sign-in replies that cannot be read as the server's JSON object. Each row serves
 * one malformed body from GetUser.ashx. The test types a phone number and password, presses login
 * and waits for the error state. It then checks that exactly one request went out, the login
 * screen stays on top with both fields as typed, no main screen was posted, and the user type is
 * still zero.
 */
#include "tests/app/SignInFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

// Registers FixtureReply as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(FixtureReply)

// A sign-in answered with something that is not the server's JSON: the user is told so, nobody is signed
// in, and the form keeps what was typed.
class TestLoginUnreadable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-loginunreadable"), m_dir.filePath("settings")));
    }

    void init() { freshStart(m_dir); }
    void cleanup() { QVERIFY(finish()); }

    void unreadableReplyIsNamedAndTheFormKept_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::newRow("garbage") << FixtureReply::bytes("\x01\x02garbage{", "application/octet-stream");
        QTest::newRow("HTML 500") << FixtureReply::bytes(
            "<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html", 500);
        QTest::newRow("invalid UTF-8")
            << FixtureReply::bytes("{\"isSuccess\":1,\"Result\":\"\xe7\x99\"}", "application/json");
        // Valid JSON, but the top level is a list rather than an object.
        QTest::newRow("a list") << FixtureReply::bytes(R"([{"isSuccess":1}])", "application/json");
        // Five thousand nested objects around a single 1.
        QTest::newRow("deep nesting") << FixtureReply::bytes(
            QByteArray("{\"a\":").repeated(5000) + "1" + QByteArray("}").repeated(5000), "application/json");
    }
    void unreadableReplyIsNamedAndTheFormKept()
    {
        QFETCH(FixtureReply, reply);
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        server.setReply(QStringLiteral("services/GetUser.ashx"), reply);
        auto* login = new LoginViewController;
        t.push(login);
        MainPosts mainPosts;

        login->phoneField()->setText(QStringLiteral("13800000001"));
        login->passField()->setText(QStringLiteral("abc123"));
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        // Waits up to kLimitMs for the error state rather than a fixed delay.
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::state(), ProgressHud::State::Error, TestWaits::kLimitMs);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
        // One request only: an unreadable reply is not retried.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(t.nav()->topViewController(), login);
        QCOMPARE(login->phoneField()->text(), QStringLiteral("13800000001"));
        QCOMPARE(login->passField()->text(), QStringLiteral("abc123"));
        QCOMPARE(mainPosts.count, 0);
        QCOMPARE(ModelsManager::sharedInstance()->userType(), quint64(0));
        // Only the HTML 500 row takes a screenshot, so one image is kept.
        if (QByteArray(QTest::currentDataTag()) == "HTML 500")
            t.shot("app_login_unreadable_reply");
    }
};

QTEST_MAIN(TestLoginUnreadable)
#include "tst_loginunreadable.moc"
