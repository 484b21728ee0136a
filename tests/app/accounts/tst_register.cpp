/*
 * Exercises the registration screen end to end against the fixture server that the SmsStage Stage
 * provides. RegisterStage opens the screen by clicking the login screen's register button. askCode
 * types a number, presses the code button, then waits for the send request and for the overlay to
 * leave its busy state; fill types the code and both passwords without submitting. The slots use
 * these helpers to check the code button's countdown, each send outcome, which number gets
 * registered, the password checks, the build's master code and each register reply. init requires
 * freshStart before every slot, and cleanup clears the master-code override and leftover alerts
 * before requiring finish.
 */
#include "app/accounts/RegisterViewController.h"
#include "tests/app/accounts/SmsStage.h"

#include <QtTest>

using namespace SignIn;
using namespace SmsStage;

namespace {
// Path of the register request; slots read its last body or compare its request count with zero to
// prove that no registration was sent.
const QString kRegisterPath = QStringLiteral("services/RegistUser.ashx");

// Adds the registration screen on top of Stage, whose login screen, fixture server and screen test
// the helpers below use.
struct RegisterStage : Stage
{
    RegisterStage()
    {
        QTest::mouseClick(login->registeBtn(), Qt::LeftButton);
        // qobject_cast gives null when the top screen is not a RegisterViewController, which the
        // countdown slot catches with QVERIFY(s.screen).
        screen = qobject_cast<RegisterViewController*>(t.nav()->topViewController());
    }
    // Asks for a code for `phone` and waits for the answer to be handled.
    bool askCode(const QString& phone)
    {
        // Counting from the requests already made lets askCode run twice on one stage: the second
        // call waits for a second send request, not the first one again.
        const int before = server.requestCount(kSend);
        screen->phoneField()->setText(phone);
        QTest::mouseClick(screen->requestCodeBtn(), Qt::LeftButton);
        // False when either wait runs past TestWaits::kLimitMs. The second wait matters because
        // the request can arrive before its reply has been handled, and the slots read the overlay
        // and alerts right after askCode returns.
        return server.waitForRequestsTo(kSend, before + 1) &&
               QTest::qWaitFor([] { return ProgressHud::state() != ProgressHud::State::Busy; },
                               TestWaits::kLimitMs);
    }
    void fill(const QString& code, const QString& pass1, const QString& pass2)
    {
        screen->verfyCodeField()->setText(code);
        screen->passwordField1()->setText(pass1);
        screen->passwordField2()->setText(pass2);
    }
    // Guarded pointer that turns null once the screen is deleted, which
    // countdownStopsWhenTheScreenIsPopped relies on.
    QPointer<RegisterViewController> screen;
};
} // namespace

// Registration: the code button and its countdown, the code check, the form checks and the reply.
class TestRegister : public QObject
{
    Q_OBJECT

private slots:
    // Held once for the whole case; the countdown slots then move the button on by calling
    // update() themselves.
    void initTestCase() { holdTheClock(); }
    void init() { QVERIFY(freshStart()); }
    void cleanup()
    {
        // masterCode sets this override; clearing it keeps a build code from one slot out of the
        // next.
        BuildSettings::clearOverride(QStringLiteral("MasterVerifyCode"));
        // Deletes each alert still shown, for instance when a slot failed before pressing its
        // button, until Alert::current() returns null.
        while (Alert* alert = Alert::current())
            delete alert;
        QVERIFY(finish());
    }

    // Each update() call counts one second: right after the send the button reads 60s, and 50
    // calls bring it to 10s.
    void countdown()
    {
        RegisterStage s;
        QVERIFY(s.screen);
        QCOMPARE(s.screen->title(), QStringLiteral("注册"));
        s.server.setJsonReply(kSend, gateway("sent"));
        QVERIFY(s.askCode("13811112222"));
        QPushButton* button = s.screen->requestCodeBtn();
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("短信已发送"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("60s"));
        s.t.shot("app_register_countdown");

        // Kept as a QPointer so the end of the slot can see the timer object itself go away, not
        // just the screen's reference to it.
        QPointer<QTimer> timer = s.screen->timer();
        QVERIFY(timer && timer->isActive());
        for (int i = 0; i < 50; ++i)
            s.screen->update();
        QCOMPARE(button->text(), QStringLiteral("10s"));
        // A second start goes back to 60 on the same timer.
        s.screen->sendCodeBack(SmsCodeService::CodeSent);
        QCOMPARE(button->text(), QStringLiteral("60s"));
        QCOMPARE(s.screen->timer(), timer.data());

        // From 60s, 59 calls reach 01s with the button still disabled; the 60th ends the
        // countdown, enables the button with the resend title and drops the timer.
        for (int i = 0; i < 59; ++i)
            s.screen->update();
        QCOMPARE(button->text(), QStringLiteral("01s"));
        QVERIFY(!button->isEnabled());
        s.screen->update();
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), CodeCountdown::kResendTitle);
        QCOMPARE(s.screen->countdown()->normalTitleColor(), QColor(Qt::white));
        QCOMPARE(s.screen->timer(), nullptr);
        // The timer object goes only once events run, so QTRY_VERIFY spins the event loop until
        // the guarded pointer is null.
        QTRY_VERIFY(!timer);
    }

    // Leaving with back() clears the screen's timer reference at once, while the timer and the
    // screen themselves are gone only after events are processed.
    void countdownStopsWhenTheScreenIsPopped()
    {
        RegisterStage s;
        s.server.setJsonReply(kSend, gateway("sent"));
        QVERIFY(s.askCode("13811112222"));
        QPointer<QTimer> timer = s.screen->timer();
        QVERIFY(timer && timer->isActive());
        QPointer<RegisterViewController> screen = s.screen;
        s.screen->back();
        QCOMPARE(screen->timer(), nullptr);
        QTRY_VERIFY(!timer);
        QTRY_VERIFY(!screen);
    }

    // Rows with state -1 go through the gateway reply named in answer, and an empty answer sets no
    // reply at all. The row with state 4 skips the network and hands the value to sendCodeBack
    // directly. Only the sent row starts the countdown; no answer and refused share one alert
    // text.
    void sendStates_data()
    {
        QTest::addColumn<QString>("answer"); // the gateway's; empty: no answer at all
        QTest::addColumn<int>("state");      // what the screen is told, when not from the gateway
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("counting");
        QTest::newRow("1 sent") << "sent" << -1 << "短信已发送"
                                << "" << true;
        QTest::newRow("0 no answer") << "" << -1 << ""
                                     << "获取错误，请稍候重试" << false;
        QTest::newRow("2 refused") << "refused" << -1 << ""
                                   << "获取错误，请稍候重试" << false;
        QTest::newRow("3 too often") << "too_often" << -1 << ""
                                     << "操作太频繁，请稍候重试" << false;
        QTest::newRow("4 other") << "" << 4 << ""
                                 << "" << false;
    }

    // Direct rows show a busy overlay first, as a real request would, so the slot can check what
    // sendCodeBack leaves on it.
    void sendStates()
    {
        QFETCH(QString, answer);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(QString, alert);
        QFETCH(bool, counting);
        RegisterStage s;
        if (state >= 0) {
            ProgressHud::show(QStringLiteral("请稍候..."));
            s.screen->sendCodeBack(state);
        } else {
            if (!answer.isEmpty())
                s.server.setJsonReply(kSend, gateway(answer));
            QVERIFY(s.askCode("13811112222"));
            // The send body carries the typed number and zone 86, both as strings.
            const QJsonObject sent = s.server.lastRequestTo(kSend).json;
            QCOMPARE(sent.value("phone").toString(), QStringLiteral("13811112222"));
            QCOMPARE(sent.value("zone").toString(), QStringLiteral("86"));
        }
        QCOMPARE(overlayText(), message);
        if (alert.isEmpty()) {
            QCOMPARE(Alert::current(), nullptr);
        } else {
            Alert* shown = s.t.waitForAlert();
            QVERIFY(shown);
            QCOMPARE(shown->message(), alert);
            QCOMPARE(shown->buttonTitles(), QStringList{"好的"});
            QVERIFY(s.t.pressAlertButton("好的"));
        }
        // The countdown runs exactly when the code button is disabled, so both checks use the same
        // row value.
        QCOMPARE(s.screen->countdown()->isRunning(), counting);
        QCOMPARE(s.screen->requestCodeBtn()->isEnabled(), !counting);
    }

    // Nine digits are refused on the screen itself: the overlay names the problem and no send
    // request is made.
    void aWrongNumberAsksForNoCode()
    {
        RegisterStage s;
        s.screen->phoneField()->setText("138111122");
        QTest::mouseClick(s.screen->requestCodeBtn(), Qt::LeftButton);
        QCOMPARE(overlayText(), QStringLiteral("请输入正确的手机号"));
        // Lets any queued request go out before the count is checked, so a count of zero means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(s.server.requestCount(kSend), 0);
    }

    // Three numbers are in play: 13811112222 got a code, 13833334444 was refused and 13855556666
    // is only typed. Registration and verification both use the first.
    void theNumberTheCodeWentToIsRegistered()
    {
        RegisterStage s;
        s.server.setJsonReply(kSend, gateway("sent"));
        s.server.setJsonReply(kVerify, gateway("right"));
        s.server.setJsonReply(kRegisterPath, QJsonObject{{"isSuccess", 1}, {"Result", "注册成功"}});
        QVERIFY(s.askCode("13811112222"));
        // Runs the countdown out, CodeCountdown::kSeconds calls of one second each, so the code
        // button is enabled again; a click on a disabled button would send nothing.
        for (int i = 0; i < CodeCountdown::kSeconds; ++i)
            s.screen->update();
        // A later send that fails does not make its number the verified one.
        s.server.setJsonReply(kSend, gateway("refused"));
        QVERIFY(s.askCode("13833334444"));
        // The refused send leaves an alert whose one button must be pressed before the form is
        // used.
        QVERIFY(s.t.pressAlertButton("好的"));
        s.screen->phoneField()->setText("13855556666");
        s.fill("246810", "abc123", "abc123");
        QTest::mouseClick(s.screen->registerBtn(), Qt::LeftButton);
        const FixtureRequest request = ScreenTest::awaitRequest(s.server, kRegisterPath);
        QCOMPARE(request.json.value("UserTel").toString(), QStringLiteral("13811112222"));
        QCOMPARE(request.json.value("UserPwd").toString(), QStringLiteral("abc123"));
        QCOMPARE(s.server.lastRequestTo(kVerify).json.value("code").toString(), QStringLiteral("246810"));
        QCOMPARE(s.server.lastRequestTo(kVerify).json.value("phone").toString(),
                 QStringLiteral("13811112222"));
    }

    // Five characters are too short, while 21 letters and an underscore are refused as invalid; an
    // empty or different confirmation counts as a mismatch.
    void formChecks_data()
    {
        QTest::addColumn<QString>("pass1");
        QTest::addColumn<QString>("pass2");
        QTest::addColumn<QString>("message");
        QTest::newRow("5 characters") << "abc12"
                                      << "abc12"
                                      << "请输入6位以上的密码";
        QTest::newRow("21 letters") << QString(21, 'a') << QString(21, 'a') << "请输入正确的密码";
        QTest::newRow("punctuation") << "abc_123"
                                     << "abc_123"
                                     << "请输入正确的密码";
        QTest::newRow("empty confirmation") << "abc1234"
                                            << ""
                                            << "密码不一致,请重新输入";
        QTest::newRow("mismatch") << "abc1234"
                                  << "abc1235"
                                  << "密码不一致,请重新输入";
    }

    // The code is answered right, so only the passwords can fail: the error shows on the overlay,
    // no register request goes out and the screen stays on top.
    void formChecks()
    {
        QFETCH(QString, pass1);
        QFETCH(QString, pass2);
        QFETCH(QString, message);
        RegisterStage s;
        s.server.setJsonReply(kSend, gateway("sent"));
        s.server.setJsonReply(kVerify, gateway("right"));
        QVERIFY(s.askCode("13811112222"));
        s.fill("246810", pass1, pass2);
        QTest::mouseClick(s.screen->registerBtn(), Qt::LeftButton);
        // The code is checked before the passwords (see aWrongCodeShowsNoPasswordMessage), so the
        // password message comes only after the verify reply and the state is polled.
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        QCOMPARE(s.server.requestCount(kRegisterPath), 0);
        QCOMPARE(s.t.nav()->topViewController(), s.screen.data());
    }

    // Passwords that would fail the form checks still give only the code alert: the code is
    // checked first and the overlay stays empty.
    void aWrongCodeShowsNoPasswordMessage()
    {
        RegisterStage s;
        s.server.setJsonReply(kSend, gateway("sent"));
        s.server.setJsonReply(kVerify, gateway("wrong"));
        QVERIFY(s.askCode("13811112222"));
        s.fill("111111", "abc", "");
        QTest::mouseClick(s.screen->registerBtn(), Qt::LeftButton);
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("验证码错误，请重试"));
        QCOMPARE(overlayText(), QString());
        QVERIFY(s.t.pressAlertButton("好的"));
        // After a refused code the fields keep what was typed.
        QCOMPARE(s.screen->passwordField1()->text(), QStringLiteral("abc"));
        QCOMPARE(s.server.requestCount(kRegisterPath), 0);
    }

    // A master code in the build registers without any code being sent. With no code in the build,
    // an empty typed code is still refused, and so is a code that differs by one digit.
    void masterCode_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("registers");
        QTest::newRow("the build's code") << "135790"
                                          << "135790" << true;
        QTest::newRow("no code in the build, none typed") << ""
                                                          << "" << false;
        QTest::newRow("another code") << "135790"
                                      << "135791" << false;
    }

    void masterCode()
    {
        QFETCH(QString, master);
        QFETCH(QString, typed);
        QFETCH(bool, registers);
        // Set before the stage is built; cleanup clears it again.
        BuildSettings::setOverride(QStringLiteral("MasterVerifyCode"), master);
        RegisterStage s;
        s.server.setJsonReply(kRegisterPath, QJsonObject{{"isSuccess", 1}, {"Result", "注册成功"}});
        s.screen->phoneField()->setText("13877778888");
        s.fill(typed, "abc123", "abc123");
        QTest::mouseClick(s.screen->registerBtn(), Qt::LeftButton);
        if (registers) {
            const FixtureRequest request = ScreenTest::awaitRequest(s.server, kRegisterPath);
            QCOMPARE(request.json.value("UserTel").toString(), QStringLiteral("13877778888"));
        } else {
            // No code was ever sent: the check refuses any code.
            Alert* alert = s.t.waitForAlert();
            QVERIFY(alert);
            QCOMPARE(alert->message(), QStringLiteral("验证码错误，请重试"));
            QCOMPARE(s.server.requestCount(kRegisterPath), 0);
        }
        // In every row, neither the send endpoint nor the verify endpoint is contacted, whatever
        // the outcome.
        QCOMPARE(s.server.requestCount(kSend) + s.server.requestCount(kVerify), 0);
    }

    // Only an isSuccess of 1 registers; -1, 0, -2 and a missing key all count as failure.
    void replies_data()
    {
        QTest::addColumn<QJsonValue>("isSuccess"); // undefined: the key is missing
        QTest::addColumn<bool>("registered");
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("-1") << QJsonValue(-1) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("-2") << QJsonValue(-2) << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void replies()
    {
        QFETCH(QJsonValue, isSuccess);
        QFETCH(bool, registered);
        RegisterStage s;
        s.server.setJsonReply(kSend, gateway("sent"));
        s.server.setJsonReply(kVerify, gateway("right"));
        // The Result text is what the overlay shows in both outcomes.
        QJsonObject reply{{"Result", "服务器的话"}, {"Data", ""}};
        if (!isSuccess.isUndefined())
            reply.insert("isSuccess", isSuccess);
        s.server.setJsonReply(kRegisterPath, reply);
        QVERIFY(s.askCode("13811112222"));
        s.fill("246810", "abc123", "abc123");
        QTest::mouseClick(s.screen->registerBtn(), Qt::LeftButton);
        QVERIFY(s.server.waitForRequestsTo(kRegisterPath));
        // Waits for the blocking overlay of the register request to give way to its outcome.
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::state(), registered ? ProgressHud::State::Success : ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("服务器的话"));
        if (registered) {
            // Success returns to the login screen, while failure keeps the form with its
            // passwords.
            QCOMPARE(s.t.nav()->topViewController(), s.login.data());
        } else {
            QCOMPARE(s.t.nav()->topViewController(), s.screen.data());
            QCOMPARE(s.screen->passwordField1()->text(), QStringLiteral("abc123"));
            s.t.shot("app_register_refused");
        }
    }
};

QTEST_MAIN(TestRegister)
#include "tst_register.moc"
