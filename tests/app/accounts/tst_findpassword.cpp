/*
 * Tests the password recovery screens against a scripted fixture server whose replies are set per
 * service path. With the clock held by holdTheClock(), each update() call on the screen takes one
 * second off the code button's countdown, as the counts below show. RecoveryStage builds on Stage:
 * it opens the recovery screen from the stage's login, and its prove() step carries a number
 * through the code request and check to the reset screen. The tests check the countdown across a
 * failed and a successful send, which number the reset screen receives, the password rules applied
 * before any request, and the outcome of an accepted and a refused reset.
 */
#include "app/accounts/FindPasswordViewController.h"
#include "app/accounts/ResetPasswordViewController.h"
#include "tests/app/accounts/SmsStage.h"

#include <QtTest>

using namespace SignIn;
using namespace SmsStage;

namespace {
// The reset request's path, used to script its reply and to count and read the requests sent to
// it.
const QString kResetPath = QStringLiteral("services/ResetUserPwd.ashx");

struct RecoveryStage : Stage
{
    RecoveryStage()
    {
        // Opens recovery from the stage's login; screen is null if some other screen came up.
        QTest::mouseClick(login->forgotPassBtn(), Qt::LeftButton);
        screen = qobject_cast<FindPasswordViewController*>(t.nav()->topViewController());
    }
    // Proves `phone` with a code and opens the reset screen.
    ResetPasswordViewController* prove(const QString& phone)
    {
        // Scripts a sent code and a passing check before any tap.
        server.setJsonReply(kSend, gateway("sent"));
        server.setJsonReply(kVerify, gateway("right"));
        screen->phoneField()->setText(phone);
        QTest::mouseClick(screen->requestCodeBtn(), Qt::LeftButton);
        // Returns null if the send does not reach Success within the limit.
        if (!QTest::qWaitFor([] { return ProgressHud::state() == ProgressHud::State::Success; },
                             TestWaits::kLimitMs))
            return nullptr;
        screen->codeField()->setText("246810");
        QTest::mouseClick(screen->submitBtn(), Qt::LeftButton);
        const auto top = [this] {
            return qobject_cast<ResetPasswordViewController*>(t.nav()->topViewController());
        };
        // Waits for the reset screen to be pushed and returns it, or null on timeout.
        return QTest::qWaitFor([&top] { return top() != nullptr; }, TestWaits::kLimitMs) ? top() : nullptr;
    }
    // Guarded pointer that becomes null once the recovery screen is deleted, which one test waits
    // for after a reset.
    QPointer<FindPasswordViewController> screen;
};
} // namespace

// Password recovery: the code button's own countdown, the code check, and the reset back to the login.
class TestFindPassword : public QObject
{
    Q_OBJECT

private slots:
    // Held for the whole suite; the countdown checks below count update() calls, not real seconds.
    void initTestCase() { holdTheClock(); }
    void init() { QVERIFY(freshStart()); }
    void cleanup()
    {
        while (Alert* alert = Alert::current())
            delete alert;
        QVERIFY(finish());
    }

    void countdownStartsBeforeTheAnswerAndRunsOnAfterAFailure()
    {
        RecoveryStage s;
        QVERIFY(s.screen);
        QCOMPARE(s.screen->title(), QStringLiteral("找回密码"));
        // A hanging reply holds the send request until releaseHung(), so the button can be checked
        // before any answer.
        s.server.setReply(kSend, FixtureReply::json(gateway("too_often")).hanging());
        s.screen->phoneField()->setText("13800000001");
        QTest::mouseClick(s.screen->requestCodeBtn(), Qt::LeftButton);
        QPushButton* button = s.screen->requestCodeBtn();
        // Disabled at once, before any answer.
        QVERIFY(!button->isEnabled());
        // The count starts at 60s on the tap itself, with the wait overlay up.
        QCOMPARE(button->text(), QStringLiteral("60s"));
        QCOMPARE(ProgressHud::text(), QStringLiteral("请稍候..."));
        // Each update() takes one second off, so five calls show 55s.
        for (int i = 0; i < 5; ++i)
            s.screen->update();
        QCOMPARE(button->text(), QStringLiteral("55s"));
        // The request must have reached the server before it can be released.
        QVERIFY(s.server.waitForRequestsTo(kSend));
        s.server.releaseHung();
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("操作太频繁，请稍候重试"));
        QVERIFY(s.t.pressAlertButton("好的"));
        // The failure leaves the count running.
        QCOMPARE(button->text(), QStringLiteral("55s"));
        // Sixty ticks in all: 5 before the failure plus 54 leave 01s with the button still
        // disabled, and the next tick ends the count.
        for (int i = 0; i < 54; ++i)
            s.screen->update();
        QCOMPARE(button->text(), QStringLiteral("01s"));
        QVERIFY(!button->isEnabled());
        s.screen->update();
        QVERIFY(button->isEnabled());
        // The finished count re-enables the button with the resend title and a grey title colour,
        // and no timer is left.
        QCOMPARE(button->text(), CodeCountdown::kResendTitle);
        QCOMPARE(s.screen->countdown()->normalTitleColor(), QColor(128, 128, 128));
        QCOMPARE(s.screen->timer(), nullptr);
        // No code went out: no number to reset.
        QCOMPARE(s.screen->codePhone(), QString());
    }

    void aSentCodeRestartsTheCountOnTheSameTimer()
    {
        RecoveryStage s;
        // The sent reply is hung so the count can run before the answer.
        s.server.setReply(kSend, FixtureReply::json(gateway("sent")).hanging());
        s.screen->phoneField()->setText("13800000001");
        QTest::mouseClick(s.screen->requestCodeBtn(), Qt::LeftButton);
        // Held as a QPointer, so a deleted timer would read as null in the comparison below.
        QPointer<QTimer> timer = s.screen->timer();
        for (int i = 0; i < 7; ++i)
            s.screen->update();
        // Seven ticks from 60s show 53s.
        QCOMPARE(s.screen->requestCodeBtn()->text(), QStringLiteral("53s"));
        QVERIFY(s.server.waitForRequestsTo(kSend));
        s.server.releaseHung();
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("短信已发送"));
        // A sent code restarts the count at 60s on the same timer object and moves focus to the
        // code field.
        QCOMPARE(s.screen->requestCodeBtn()->text(), QStringLiteral("60s"));
        QCOMPARE(s.screen->timer(), timer.data());
        QVERIFY(s.screen->codeField()->hasFocus());
        s.t.shot("app_findpassword");
    }

    void theResetScreenGetsTheNumberTheCodeWentTo()
    {
        RecoveryStage s;
        s.server.setJsonReply(kSend, gateway("sent"));
        s.server.setJsonReply(kVerify, gateway("wrong"));
        s.screen->phoneField()->setText("13800000001");
        QTest::mouseClick(s.screen->requestCodeBtn(), Qt::LeftButton);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Success);
        // The field changes after the code went to 13800000001, so the reset screen must not take
        // its number from the field.
        s.screen->phoneField()->setText("13800000003");
        // A wrong code stays on this screen.
        s.screen->codeField()->setText("111111");
        QTest::mouseClick(s.screen->submitBtn(), Qt::LeftButton);
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("验证码错误，请重试"));
        QVERIFY(s.t.pressAlertButton("好的"));
        QCOMPARE(s.t.nav()->topViewController(), s.screen.data());

        // The check is now scripted to pass; no new code is requested.
        s.server.setJsonReply(kVerify, gateway("right"));
        s.screen->codeField()->setText("246810");
        QTest::mouseClick(s.screen->submitBtn(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ResetPasswordViewController*>(s.t.nav()->topViewController()));
        auto* reset = qobject_cast<ResetPasswordViewController*>(s.t.nav()->topViewController());
        // The reset screen gets the number the code went to, not the field's later text.
        QCOMPARE(reset->phone(), QStringLiteral("13800000001"));
        QCOMPARE(reset->title(), QStringLiteral("设置密码"));
        // The count goes on beneath the reset screen.
        QVERIFY(s.screen->countdown()->isRunning());
    }

    void resetChecks_data()
    {
        QTest::addColumn<QString>("pass1");
        QTest::addColumn<QString>("pass2");
        QTest::addColumn<QString>("message");
        // Rows: too short, too long, a punctuation mark, and two entries that differ; six letters
        // and digits pass in the other tests.
        QTest::newRow("5 characters") << "abc12"
                                      << "abc12"
                                      << "请输入正确的密码";
        QTest::newRow("21 characters") << QString(21, 'a') << QString(21, 'a') << "请输入正确的密码";
        QTest::newRow("punctuation") << "abc.12"
                                     << "abc.12"
                                     << "请输入正确的密码";
        QTest::newRow("mismatch") << "abc123"
                                  << "abc124"
                                  << "两次的密码不一致";
    }

    void resetChecks()
    {
        QFETCH(QString, pass1);
        QFETCH(QString, pass2);
        QFETCH(QString, message);
        RecoveryStage s;
        ResetPasswordViewController* reset = s.prove("13800000001");
        QVERIFY(reset);
        reset->password1()->setText(pass1);
        reset->password2()->setText(pass2);
        QTest::mouseClick(reset->submitBtn(), Qt::LeftButton);
        // The check runs on the tap itself, so the error overlay is up without any wait.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        // Lets any queued request go out, so a zero count shows that none was made.
        QCoreApplication::processEvents();
        QCOMPARE(s.server.requestCount(kResetPath), 0);
    }

    void aResetReturnsToTheLoginScreen()
    {
        RecoveryStage s;
        ResetPasswordViewController* reset = s.prove("13800000001");
        QVERIFY(reset);
        // isSuccess 1 with a Result text scripts an accepted reset.
        s.server.setJsonReply(kResetPath, QJsonObject{{"isSuccess", 1}, {"Result", "密码重置成功"}});
        reset->password1()->setText("abc123");
        reset->password2()->setText("abc123");
        s.t.shot("app_resetpassword");
        QTest::mouseClick(reset->submitBtn(), Qt::LeftButton);
        // The reset changes the account: a second tap cannot send it again.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        // Waits for the reset request; its body carries the number and the new password and has no
        // Session field.
        const FixtureRequest request = ScreenTest::awaitRequest(s.server, kResetPath);
        QCOMPARE(request.json.value("UserTel").toString(), QStringLiteral("13800000001"));
        QCOMPARE(request.json.value("UserPwd").toString(), QStringLiteral("abc123"));
        QVERIFY(!request.json.contains("Session"));
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("密码重置成功"));
        // After success the stack is cut back to the root and the stage's login, so the recovery
        // and reset screens are gone.
        QCOMPARE(s.t.nav()->viewControllers(), (QList<Screen*>{s.t.root(), s.login.data()}));
        // The popped recovery screen is deleted later, so the guarded pointer is polled until it
        // reads null.
        QTRY_VERIFY(!s.screen);
    }

    void aRefusedResetStays()
    {
        RecoveryStage s;
        ResetPasswordViewController* reset = s.prove("13800000001");
        QVERIFY(reset);
        // isSuccess 0 scripts a refusal, and its Result text becomes the overlay's error.
        s.server.setJsonReply(kResetPath, QJsonObject{{"isSuccess", 0}, {"Result", "该手机号未注册"}});
        reset->password1()->setText("abc123");
        reset->password2()->setText("abc123");
        QTest::mouseClick(reset->submitBtn(), Qt::LeftButton);
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("该手机号未注册"));
        QCOMPARE(s.t.nav()->topViewController(), reset);
        // The entered password stays in its field after the refusal.
        QCOMPARE(reset->password1()->text(), QStringLiteral("abc123"));
    }
};

QTEST_MAIN(TestFindPassword)
#include "tst_findpassword.moc"
