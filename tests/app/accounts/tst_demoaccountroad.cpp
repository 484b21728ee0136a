/*
 * Drives the account screens end to end against a sample server process that is started once for
 * the suite, with the app server and SMS gateway URLs both pointed at it. Each test starts from
 * freshStart() and ends with finish(), after any alert left on screen has been deleted. Screens
 * are driven through their widgets with QTest clicks. Results are read from the ProgressHud
 * overlay's state and text, the top of the navigation stack, the models and counts of posted
 * notifications. The helpers signIn and askCode wrap the login and code-request steps and return
 * once the overlay settles or the wait limit runs out.
 */
#include "app/accounts/AccountScreens.h"
#include "app/accounts/FindPasswordViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/ModifyPasswordViewController.h"
#include "app/accounts/RegisterViewController.h"
#include "app/accounts/ResetPasswordViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/TileScreens.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/SmsCodeService.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/SampleServerProcess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
// Upper bound for every wait in this file; a wait that runs out makes its caller fail instead of
// hanging.
constexpr int kWaitMs = TestWaits::kLimitMs;
// The code typed into every registration and recovery here; the tests count on the sample server
// accepting it for any number.
const QString kDemoCode = QStringLiteral("246810");

bool settled()
{
    // Polls with event processing for at most kWaitMs; true once the overlay is neither Busy nor
    // BusyBlocking, false if it is still busy when the limit passes.
    return QTest::qWaitFor(
        [] {
            const ProgressHud::State state = ProgressHud::state();
            return state != ProgressHud::State::Busy && state != ProgressHud::State::BusyBlocking;
        },
        kWaitMs);
}

// Counts the posts of a notification while it lives.
class Posts : public QObject
{
public:
    explicit Posts(const QString& name)
    {
        // Registers this object as an observer of `name`; each post adds one to count, whatever
        // its payload.
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification&) { ++count; });
    }
    // Posts seen since construction.
    int count = 0;
};
} // namespace

// The account road against the sample server as `./run demo` runs it: a new number registers with the
// demo code, signs in, changes its password, signs out and signs in again; a demo account recovers its
// password.
class TestDemoAccountRoad : public QObject
{
    Q_OBJECT

    SampleServerProcess m_server;

    // A resident sign-in on a new login screen; the overlay's text afterwards.
    QString signIn(ScreenTest& t, const QString& phone, const QString& pass, bool staff = false)
    {
        // A fresh login screen on every call, pushed over whatever is already on the stack.
        auto* login = new LoginViewController;
        t.push(login);
        // The type is chosen every time: the screen preselects the last one signed in.
        QTest::mouseClick(staff ? login->buttonAdmin() : login->buttonOwner(), Qt::LeftButton);
        login->phoneField()->setText(phone);
        login->passField()->setText(pass);
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        // A timeout returns a text that no screen shows, so any comparison with an expected
        // outcome fails.
        if (!settled())
            return QStringLiteral("no answer");
        // An empty string means no overlay is showing after the answer, and callers take that as a
        // sign-in that went through; a refusal leaves the overlay up with its error text.
        return ProgressHud::isVisible() ? ProgressHud::text() : QString();
    }

    // Asks for a code on a registration or recovery screen and waits for the answer.
    static bool askCode(QLineEdit* phoneField, QPushButton* button, const QString& phone)
    {
        phoneField->setText(phone);
        QTest::mouseClick(button, Qt::LeftButton);
        // True only if the overlay reaches Success within the limit and shows the sent text; an
        // error overlay or a timeout gives false.
        return QTest::qWaitFor([] { return ProgressHud::state() == ProgressHud::State::Success; }, kWaitMs) &&
               ProgressHud::text() == QStringLiteral("短信已发送");
    }

private slots:
    void initTestCase()
    {
        // The server must be running before any override points at its URL; its error string
        // explains a failed start.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        // Code sending and code checks are answered by the same sample server as the app requests.
        BuildSettings::setOverride(QStringLiteral("SmsGatewayURL"), m_server.baseUrl());
        SmsCodeService::sharedService()->registerApp(QStringLiteral("demo"), QString());
        // The screens are registered once, before any test builds one.
        AccountScreens::registerScreens();
    }

    void init() { QVERIFY(freshStart()); }
    void cleanup()
    {
        // Deletes alerts one at a time until none is current, so a failed test cannot leave a
        // dialog over the next one.
        while (Alert* alert = Alert::current())
            delete alert;
        QVERIFY(finish());
    }

    void cleanupTestCase()
    {
        // Stops the server and undoes the URL overrides and the SMS registration made in
        // initTestCase.
        m_server.stop();
        BuildSettings::clearOverrides();
        SmsCodeService::sharedService()->reset();
    }

    void registerSignInChangeSignOutSignIn()
    {
        const QString phone = QStringLiteral("13712345678");
        // Counters for the home and login notifications; each sign-in or sign-out below must add
        // exactly one.
        Posts mainPosts(QStringLiteral("goToMainVC"));
        Posts loginPosts(QStringLiteral("goToLogin"));
        ScreenTest t;
        auto* login = new LoginViewController;
        // This login is the root of the run, so a finished registration must land back on this
        // same object.
        login->setHiddenBackBtn(true);
        t.push(login);

        // Register.
        QTest::mouseClick(login->registeBtn(), Qt::LeftButton);
        // The register button pushes the registration screen; a failed cast means another screen
        // came up.
        auto* reg = qobject_cast<RegisterViewController*>(t.nav()->topViewController());
        QVERIFY(reg);
        QVERIFY(askCode(reg->phoneField(), reg->requestCodeBtn(), phone));
        reg->verfyCodeField()->setText(kDemoCode);
        reg->passwordField1()->setText("first123");
        reg->passwordField2()->setText("first123");
        t.shot("app_register");
        QTest::mouseClick(reg->registerBtn(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(ProgressHud::text(), QStringLiteral("注册成功"));
        // A successful registration pops back to the login instead of signing in.
        QCOMPARE(t.nav()->topViewController(), login);
        // A wrong password does not sign it in.
        QCOMPARE(signIn(t, phone, "wrong123"), QStringLiteral("账号或密码错误"));

        // Sign in with it: one house, straight to the home.
        QCOMPARE(signIn(t, phone, "first123"), QString());
        // With one house there is no house list, so the home notification is posted directly.
        QCOMPARE(mainPosts.count, 1);
        ModelsManager* models = ModelsManager::sharedInstance();
        // The signed-in user's id is the phone number itself.
        QCOMPARE(models->userInfo().userId, phone);
        QVERIFY(models->userInfo().currentHouse().has_value());

        // Change its password from the user centre.
        auto* centre = qobject_cast<UserCenterViewController*>(TileScreens::make("UserCenterViewController"));
        QVERIFY(centre);
        t.push(centre);
        // The index path {0, 2} of the user centre list opens the password change screen.
        centre->list()->selectRowAtIndexPath({0, 2});
        auto* change = qobject_cast<ModifyPasswordViewController*>(t.nav()->topViewController());
        QVERIFY(change);
        change->oldPassField()->setText("first123");
        change->newPassField1()->setText("second456");
        change->newPassField2()->setText("second456");
        QTest::mouseClick(change->modifyBtn(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(ProgressHud::text(), QStringLiteral("密码修改成功"));
        // A successful change pops back to the centre, and the stored model password follows the
        // new one.
        QCOMPARE(t.nav()->topViewController(), centre);
        QCOMPARE(models->userInfo().password, QStringLiteral("second456"));

        // Sign out.
        QTest::mouseClick(centre->logoutBtn(), Qt::LeftButton);
        // Signing out needs the confirmation alert; pressing its button posts goToLogin once and
        // clears the stored login flag.
        QVERIFY(t.pressAlertButton("退出"));
        QCOMPARE(loginPosts.count, 1);
        QVERIFY(!SQLiteManager::sharedInstance()->fetchUserInfo().isLogin);

        // Only the new password signs in now.
        QCOMPARE(signIn(t, phone, "first123"), QStringLiteral("账号或密码错误"));
        QCOMPARE(signIn(t, phone, "second456"), QString());
        // The second successful sign-in brings the home posts to two.
        QCOMPARE(mainPosts.count, 2);
        QVERIFY(models->userInfo().isLogin);
    }

    void registeringATakenNumberIsRefused()
    {
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        QTest::mouseClick(login->registeBtn(), Qt::LeftButton);
        auto* reg = qobject_cast<RegisterViewController*>(t.nav()->topViewController());
        QVERIFY(reg);
        // 13800000001 is a demo account, so the code goes out but the registration must be
        // refused.
        QVERIFY(askCode(reg->phoneField(), reg->requestCodeBtn(), "13800000001"));
        reg->verfyCodeField()->setText(kDemoCode);
        reg->passwordField1()->setText("abc123");
        reg->passwordField2()->setText("abc123");
        QTest::mouseClick(reg->registerBtn(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("该手机号已注册"));
        // The refusal keeps the registration screen on top under an error overlay.
        QCOMPARE(t.nav()->topViewController(), reg);
    }

    void aDemoAccountRecoversItsPassword_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("next"); // the screen that follows the sign-in
        // Recovery runs once for a resident and once for a staff account, each ending on the
        // screen that account type opens after signing in.
        QTest::newRow("resident with three houses") << false << "13800000003"
                                                    << "HousesListViewController";
        QTest::newRow("repair worker") << true << "13900000002"
                                       << "CourtListViewController";
    }

    void aDemoAccountRecoversItsPassword()
    {
        QFETCH(bool, staff);
        QFETCH(QString, phone);
        QFETCH(QString, next);
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        // Recovery starts from the login's forgot-password button.
        QTest::mouseClick(login->forgotPassBtn(), Qt::LeftButton);
        auto* find = qobject_cast<FindPasswordViewController*>(t.nav()->topViewController());
        QVERIFY(find);
        QVERIFY(askCode(find->phoneField(), find->requestCodeBtn(), phone));
        find->codeField()->setText(kDemoCode);
        QTest::mouseClick(find->submitBtn(), Qt::LeftButton);
        // The reset screen is pushed only after the code check answers, so the test waits for it
        // and then fetches it again.
        QTRY_VERIFY(qobject_cast<ResetPasswordViewController*>(t.nav()->topViewController()));
        auto* reset = qobject_cast<ResetPasswordViewController*>(t.nav()->topViewController());
        reset->password1()->setText("found789");
        reset->password2()->setText("found789");
        QTest::mouseClick(reset->submitBtn(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(ProgressHud::text(), QStringLiteral("密码重置成功"));
        // A successful reset returns to the login that started the recovery.
        QCOMPARE(t.nav()->topViewController(), login);

        // The canned password no longer signs the account in; the new one does.
        QCOMPARE(signIn(t, phone, "123456", staff), QStringLiteral("账号或密码错误"));
        QCOMPARE(signIn(t, phone, "found789", staff), QString());
        // The class name of the top screen after sign-in must match the row's expected screen.
        QCOMPARE(QString::fromLatin1(t.nav()->topViewController()->metaObject()->className()), next);
        // The other demo accounts sign in as before.
        QCOMPARE(signIn(t, "13800000001", "123456"), QString());
    }

    void aNumberWithoutAccountCannotBeReset()
    {
        ScreenTest t;
        auto* login = new LoginViewController;
        t.push(login);
        QTest::mouseClick(login->forgotPassBtn(), Qt::LeftButton);
        auto* find = qobject_cast<FindPasswordViewController*>(t.nav()->topViewController());
        QVERIFY(find);
        // A number with no account still gets a code and passes the code check; only the reset
        // request refuses it.
        QVERIFY(askCode(find->phoneField(), find->requestCodeBtn(), "13799999999"));
        find->codeField()->setText(kDemoCode);
        QTest::mouseClick(find->submitBtn(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ResetPasswordViewController*>(t.nav()->topViewController()));
        auto* reset = qobject_cast<ResetPasswordViewController*>(t.nav()->topViewController());
        reset->password1()->setText("found789");
        reset->password2()->setText("found789");
        QTest::mouseClick(reset->submitBtn(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("该手机号未注册"));
        // The refused reset keeps the reset screen on top.
        QCOMPARE(t.nav()->topViewController(), reset);
    }
};

QTEST_MAIN(TestDemoAccountRoad)
#include "tst_demoaccountroad.moc"
