/*
 * Tests the login screen against a fixture HTTP server. Stage ties together the server, a screen
 * harness, a counter of hand-offs to the launch root, and a login screen pushed on the harness
 * stack; signIn clicks login and waits for the busy overlay to end. The tests cover the screen's
 * looks, what the form is prefilled with, how the type buttons refill the password, and keyboard
 * handling. They also cover form validation that sends no request and the exact request body. A
 * table-driven test maps each kind of reply to the resulting stack top, overlay, user type,
 * houses, stored record and session. Further tests build resident and staff records field by
 * field, check credential storage and the estate picker, and check that a reply arriving after the
 * screen is gone is ignored.
 */
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/FindPasswordViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/RegisterViewController.h"
#include "platform/Alert.h"
#include "platform/MainWindow.h"
#include "tests/app/SignInFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
// The fixture server answers by path. Residents and staff sign in at different paths, picked by
// the type button, and the estate picker has its own request.
const QString kResidentPath = QStringLiteral("services/GetUser.ashx");
const QString kStaffPath = QStringLiteral("services/AdminGetUser.ashx");
const QString kEstatesPath = QStringLiteral("services/GetVillageAccess.ashx");

// The login screen on a stack above a blank root, talking to its own fixture server.
struct Stage
{
    // hiddenBackBtn true stands for the launch root's login screen, which must show no back arrow.
    // The default stands for a login screen pushed by a redirect.
    explicit Stage(bool hiddenBackBtn = false)
    {
        t.useServer(server);
        login = new LoginViewController;
        login->setHiddenBackBtn(hiddenBackBtn);
        t.push(login);
    }

    // Sets the texts directly, with no key events, so focus and the keyboard are left as they are.
    void type(const QString& phone, const QString& pass)
    {
        login->phoneField()->setText(phone);
        login->passField()->setText(pass);
    }

    // Signs in with the form as it is and waits until the reply has been handled.
    bool signIn()
    {
        // Returns true once the overlay is no longer in its blocking busy state, whether the
        // sign-in ended in error or success, and false only if that takes longer than the shared
        // limit. A form that fails validation never goes busy, so this returns at once.
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        return QTest::qWaitFor([] { return ProgressHud::state() != ProgressHud::State::BusyBlocking; },
                               TestWaits::kLimitMs);
    }

    // Members are built in this order and destroyed in reverse, so the harness and the screen it
    // holds are torn down before the server.
    FixtureServer server;
    ScreenTest t;
    // Counts hand-offs to the launch root made during this Stage's life; the tables compare it
    // with their mainPosts column.
    MainPosts mainPosts;
    // A QPointer, so a test can see when the screen itself has been deleted.
    QPointer<LoginViewController> login;
};

// An empty string stands for "no overlay", which lets the tables write "" for that case.
QString overlayText()
{
    return ProgressHud::isVisible() ? ProgressHud::text() : QString();
}

// The class of the top screen, as the tables name it.
QString topName(Stage& s)
{
    Screen* top = s.t.nav()->topViewController();
    if (top == s.login)
        return "login";
    if (qobject_cast<LoginViewController*>(top))
        return "another login";
    if (qobject_cast<HousesListViewController*>(top))
        return "houses";
    if (qobject_cast<CourtListViewController*>(top))
        return "estates";
    return top ? top->metaObject()->className() : "none";
}
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(freshStart()); }
    void cleanup() { QVERIFY(finish()); }

    void looksOfTheScreen()
    {
        // true: the launch root's screen, which must have no back arrow.
        Stage s(true);
        QCOMPARE(s.login->title(), QStringLiteral("登录"));
        // The launch root's login screen has no way back.
        QCOMPARE(s.login->navigationItem()->leftBarButton(), nullptr);
        QVERIFY(!s.t.nav()->isNavigationBarHidden());
        // The resident choice is the default, with type 10.
        QVERIFY(LoginViewController::isSelected(s.login->buttonOwner()));
        QVERIFY(!LoginViewController::isSelected(s.login->buttonAdmin()));
        QCOMPARE(s.login->loginUserType(), quint64(10));
        QVERIFY(s.login->phoneField()->text().isEmpty());
        QVERIFY(s.login->passField()->text().isEmpty());
        QCOMPARE(s.login->passField()->echoMode(), QLineEdit::Password);
        QVERIFY(!LoginViewController::isSelected(s.login->rememberPassBtn()));
        // Fields bordered, and the form rises above the keyboard.
        QVERIFY(SuperViewController::isMarkedForBorder(s.login->phoneField()));
        QVERIFY(SuperViewController::isMarkedForBorder(s.login->passField()));
        QVERIFY(s.login->phoneField()->styleSheet().contains("border: 1px solid rgb(216, 216, 216)"));
        QVERIFY(s.login->autoKeyBoard());
        QVERIFY(KeyBoardAutoManager::keyboardManager()->isListening());
        for (QWidget* w :
             std::initializer_list<QWidget*>{s.login->loginBtn(), s.login->registeBtn(),
                                             s.login->forgotPassBtn(), s.login->rememberPassBtn()})
            QVERIFY(w->isVisible());
        QVERIFY(s.login->loginBtn()->styleSheet().contains("border-radius: 5px"));
        QVERIFY(s.login->registeBtn()->styleSheet().contains("border-radius: 5px"));
        // Everything fits on the phone's screen below the bar.
        for (QWidget* w : s.login->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(s.login->rect().contains(w->geometry()), w->metaObject()->className());
        s.t.shot("app_login");

        // Pushed by the login redirect: the back arrow stays.
        Stage redirect;
        QVERIFY(redirect.login->navigationItem()->leftBarButton());
    }

    // Built without a Stage because the bar must be hidden before the login screen is pushed.
    void showsTheBarWhenItWasHidden()
    {
        FixtureServer server;
        ScreenTest t;
        t.nav()->setNavigationBarHidden(true);
        t.push(new LoginViewController);
        QVERIFY(!t.nav()->isNavigationBarHidden());
    }

    // What the form holds on arrival, by the stored user type and the record's remember flag.
    void prefill_data()
    {
        QTest::addColumn<qint64>("storedType");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("ownerSelected");

        QTest::newRow("first launch") << qint64(0) << false << false << ""
                                      << "" << true;
        QTest::newRow("type 0 with records") << qint64(0) << true << true << ""
                                             << "" << true;
        QTest::newRow("resident, remembered") << qint64(10) << true << true << "13800000001"
                                              << "resPass1" << true;
        QTest::newRow("resident, not remembered") << qint64(10) << true << false << "13800000001"
                                                  << "" << true;
        QTest::newRow("resident without a record") << qint64(10) << false << false << ""
                                                   << "" << true;
        QTest::newRow("staff, remembered") << qint64(2) << true << true << "13900000001"
                                           << "staffPass1" << false;
        QTest::newRow("staff, not remembered") << qint64(2) << true << false << "13900000001"
                                               << "" << false;
        QTest::newRow("staff without a record") << qint64(2) << false << false << ""
                                                << "" << false;
    }

    void prefill()
    {
        QFETCH(qint64, storedType);
        QFETCH(bool, records);
        QFETCH(bool, remember);
        QFETCH(QString, phone);
        QFETCH(QString, pass);
        QFETCH(bool, ownerSelected);

        // As the launch root restores it.
        ModelsManager* models = ModelsManager::sharedInstance();
        // Only a nonzero type is written, so the first-launch rows leave the key absent, as a real
        // first launch would.
        if (storedType != 0)
            UserDefaults::standard().setInteger("loginUserType", storedType);
        models->setUserType(quint64(storedType));
        if (records) {
            models->userInfo().userId = "13800000001";
            models->userInfo().password = "resPass1";
            models->userInfo().rememberPass = remember;
            models->workerInfo().workerId = "13900000001";
            models->workerInfo().password = "staffPass1";
            models->workerInfo().rememberPass = remember;
        }

        Stage s(true);
        QCOMPARE(s.login->phoneField()->text(), phone);
        QCOMPARE(s.login->passField()->text(), pass);
        // The remember button is selected only when the record was remembered and a number was
        // filled. "type 0 with records" remembers but fills nothing, so the button stays off.
        QCOMPARE(LoginViewController::isSelected(s.login->rememberPassBtn()), remember && !phone.isEmpty());
        // Type 2 selects the staff button and reports type 2; every other stored type leaves the
        // resident choice, type 10.
        QCOMPARE(LoginViewController::isSelected(s.login->buttonOwner()), ownerSelected);
        QCOMPARE(LoginViewController::isSelected(s.login->buttonAdmin()), !ownerSelected);
        QCOMPARE(s.login->loginUserType(), quint64(ownerSelected ? 10 : 2));
        if (QByteArray(QTest::currentDataTag()) == "staff, remembered")
            s.t.shot("app_login_remembered_staff");
    }

    // typed is what the password field holds just before the staff button is tapped; after is what
    // it must hold once the tap is done.
    void typeChoiceRefillsTheRememberedPassword_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("remembered, field emptied") << true << ""
                                                   << "resPass1";
        QTest::newRow("remembered, field typed in") << true << "mine99"
                                                    << "mine99";
        QTest::newRow("not remembered") << false << ""
                                        << "";
    }

    // The session is a resident's, with password resPass1, and the staff record holds a different
    // one, staffPass1. Worked through the rows: remembered with an empty field gives resPass1;
    // remembered with "mine99" typed keeps mine99; not remembered leaves the field empty. The
    // field is then cleared and the resident button tapped, which refills resPass1 only when
    // remembered.
    void typeChoiceRefillsTheRememberedPassword()
    {
        QFETCH(bool, remember);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        UserDefaults::standard().setInteger("loginUserType", 10);
        ModelsManager::sharedInstance()->setUserType(10);
        ModelsManager::sharedInstance()->userInfo().userId = "13800000001";
        ModelsManager::sharedInstance()->userInfo().password = "resPass1";
        ModelsManager::sharedInstance()->userInfo().rememberPass = remember;
        ModelsManager::sharedInstance()->workerInfo().password = "staffPass1";

        Stage s;
        s.login->passField()->setText(typed);
        // The staff choice still brings the session's type's (the resident's) password.
        QTest::mouseClick(s.login->buttonAdmin(), Qt::LeftButton);
        QCOMPARE(s.login->loginUserType(), quint64(2));
        QVERIFY(LoginViewController::isSelected(s.login->buttonAdmin()));
        QVERIFY(!LoginViewController::isSelected(s.login->buttonOwner()));
        QCOMPARE(s.login->passField()->text(), after);

        s.login->passField()->clear();
        QTest::mouseClick(s.login->buttonOwner(), Qt::LeftButton);
        QCOMPARE(s.login->loginUserType(), quint64(10));
        QVERIFY(LoginViewController::isSelected(s.login->buttonOwner()));
        QVERIFY(!LoginViewController::isSelected(s.login->buttonAdmin()));
        QCOMPARE(s.login->passField()->text(), remember ? QString("resPass1") : QString());
    }

    // Three taps go on, off, on, so the sign-in below runs with remember selected. A one-house
    // reply completes the sign-in and saves the record, so the flag can be read from both the
    // session and the store.
    void rememberSwitchTogglesAndIsStoredWithTheRecord()
    {
        Stage s;
        QPushButton* remember = s.login->rememberPassBtn();
        QTest::mouseClick(remember, Qt::LeftButton);
        QVERIFY(LoginViewController::isSelected(remember));
        QTest::mouseClick(remember, Qt::LeftButton);
        QVERIFY(!LoginViewController::isSelected(remember));
        QTest::mouseClick(remember, Qt::LeftButton);

        s.server.setJsonReply(kResidentPath, residentReply(1));
        s.type("13800000001", "resPass1");
        QVERIFY(s.signIn());
        QVERIFY(ModelsManager::sharedInstance()->userInfo().rememberPass);
        QVERIFY(SQLiteManager::sharedInstance()->fetchUserInfo().rememberPass);
    }

    // Return in the number field moves editing to the password field, and Return there ends
    // editing. The QTRY forms allow the focus change to land after the click.
    void returnKeyAndTouchesOnTheScreen()
    {
        Stage s;
        QLineEdit* phone = s.login->phoneField();
        QLineEdit* pass = s.login->passField();
        QTest::mouseClick(phone, Qt::LeftButton);
        QTRY_COMPARE(Keyboard::editingWidget(), phone);
        QTest::keyClick(phone, Qt::Key_Return);
        QTRY_COMPARE(Keyboard::editingWidget(), pass);
        QTest::keyClick(pass, Qt::Key_Return);
        QTRY_COMPARE(Keyboard::editingWidget(), nullptr);

        // A touch on the screen itself (not on a control) closes the keyboard.
        QTest::mouseClick(phone, Qt::LeftButton);
        QTRY_COMPARE(Keyboard::editingWidget(), phone);
        // (20, 20) is in the screen's own coordinates; it must fall on the screen itself and not
        // on a control for the keyboard to close.
        QTest::mouseClick(s.login, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE(Keyboard::editingWidget(), nullptr);
    }

    void onADesktopNothingCoversTheForm()
    {
        // No input panel here, as on any desktop: typing goes into the field and the whole form stays in
        // view.
        Stage s;
        QLineEdit* phone = s.login->phoneField();
        QTest::mouseClick(phone, Qt::LeftButton);
        QTRY_COMPARE(Keyboard::editingWidget(), phone);
        QTest::keyClicks(phone, "13800000001");
        QCOMPARE(phone->text(), QStringLiteral("13800000001"));
        QVERIFY(phone->hasFocus());
        QVERIFY(!Keyboard::isVisible());
        // The navigation view still fills the window, so nothing has moved the form.
        QCOMPARE(s.t.nav()->geometry(), s.t.window()->rect());
        MainWindow* window = s.t.window();
        // A hit test at each control's centre must return the control itself, which proves nothing
        // lies over it.
        for (QWidget* w : std::initializer_list<QWidget*>{phone, s.login->passField(), s.login->loginBtn(),
                                                          s.login->registeBtn()})
            QCOMPARE(window->childAt(w->mapTo(window, w->rect().center())), w);
        s.t.shot("app_login_keyboard_focus");
    }

    void registerAndForgottenPasswordOpenTheirScreens()
    {
        Stage s;
        // Each button must push exactly one screen. The stack is popped between the two so both
        // are measured from the same depth.
        const int depth = s.t.nav()->count();
        QTest::mouseClick(s.login->registeBtn(), Qt::LeftButton);
        QCOMPARE(s.t.nav()->count(), depth + 1);
        QVERIFY(qobject_cast<RegisterViewController*>(s.t.nav()->topViewController()));
        s.t.nav()->pop(false);
        QTest::mouseClick(s.login->forgotPassBtn(), Qt::LeftButton);
        QCOMPARE(s.t.nav()->count(), depth + 1);
        QVERIFY(qobject_cast<FindPasswordViewController*>(s.t.nav()->topViewController()));
    }

    // A number of 9 digits and an empty number both fail. Passwords of 5 and 21 characters fail,
    // as does one with a '-', while 6-character abc123 is used as valid. When both fields are bad
    // only the number's message shows, so the number is checked first.
    void validation_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("message");
        const QString badPhone = QStringLiteral("请输入正确的手机号");
        const QString badPass = QStringLiteral("请输入正确的密码");
        QTest::newRow("number of 9") << "138000000"
                                     << "abc123" << badPhone;
        QTest::newRow("empty number") << ""
                                      << "abc123" << badPhone;
        QTest::newRow("password of 5") << "13800000001"
                                       << "abc12" << badPass;
        QTest::newRow("password of 21") << "13800000001" << QString(21, 'a') << badPass;
        QTest::newRow("password with a sign") << "13800000001"
                                              << "abc-123" << badPass;
        QTest::newRow("both wrong: the number's message only") << "1380"
                                                               << "x" << badPhone;
    }

    void validation()
    {
        QFETCH(QString, phone);
        QFETCH(QString, pass);
        QFETCH(QString, message);
        Stage s;
        s.type(phone, pass);
        // A plain click, not signIn: validation fails synchronously, so the error overlay is
        // already there on return.
        QTest::mouseClick(s.login->loginBtn(), Qt::LeftButton);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        // Lets any queued work run, so a request count of zero means no request was sent, not just
        // none yet.
        QCoreApplication::processEvents();
        QCOMPARE(s.server.requestCount(), 0);
        // The form keeps what was typed.
        QCOMPARE(s.login->phoneField()->text(), phone);
        QCOMPARE(s.login->passField()->text(), pass);
    }

    void sendsTheTypedNumberAndPasswordByType_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("path");
        QTest::newRow("resident") << false << kResidentPath;
        QTest::newRow("staff") << true << kStaffPath;
    }

    // The reply hangs, which keeps the busy state up long enough to check it and take a shot. The
    // number field is tapped first so there is an open keyboard for the login tap to close.
    void sendsTheTypedNumberAndPasswordByType()
    {
        QFETCH(bool, staff);
        QFETCH(QString, path);
        Stage s;
        // isSuccess 0 makes the released reply a failure, so the test ends with the error overlay
        // rather than a signed-in session.
        s.server.setReply(path, FixtureReply::json(QJsonObject{{"isSuccess", 0}, {"Result", "x"}}).hanging());
        if (staff)
            QTest::mouseClick(s.login->buttonAdmin(), Qt::LeftButton);
        s.type("13800000001", "Abc12345");
        QTest::mouseClick(s.login->phoneField(), Qt::LeftButton);
        QTRY_COMPARE(Keyboard::editingWidget(), s.login->phoneField());
        QTest::mouseClick(s.login->loginBtn(), Qt::LeftButton);

        // Busy over a mask that takes every touch, and the keyboard goes down.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), QStringLiteral("登录中,请稍候..."));
        QTRY_COMPARE(Keyboard::editingWidget(), nullptr);
        s.t.shot(staff ? "app_login_busy_staff" : "app_login_busy");

        const FixtureRequest r = ScreenTest::awaitRequest(s.server, path);
        QCOMPARE(r.method, QStringLiteral("POST"));
        // The number and the password only: no common head before anyone is signed in.
        QCOMPARE(r.json, (QJsonObject{{"UserID", "13800000001"}, {"UserPwd", "Abc12345"}}));
        QCOMPARE(s.server.requestCount(), 1);
        // Releases the held reply so the busy state ends before cleanup.
        s.server.releaseHung();
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Error);
    }

    // What a reply makes of the stack, the session and the store.
    void reply_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("mainPosts");
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<qint64>("userType"); // session and user default; 0: untouched
        QTest::addColumn<int>("houses");
        QTest::addColumn<bool>("storedSignedIn"); // the stored record of the chosen type
        QTest::addColumn<QString>("session");     // the record in memory

        // No house: the resident type is still set, but the user stays on the login screen with a
        // message, and nothing is stored as signed in.
        QTest::newRow("resident, no house")
            << false << residentReply(0) << "login" << 0 << "没有小区信息，请联系小区物业" << qint64(10) << 0
            << false << "S-top";
        // One house ends the sign-in at once. Three open the house picker, and nothing is stored
        // as signed in until a house is picked.
        QTest::newRow("resident, one house")
            << false << residentReply(1) << "login" << 1 << "" << qint64(10) << 1 << true << "S-top";
        QTest::newRow("resident, three houses")
            << false << residentReply(3) << "houses" << 0 << "" << qint64(10) << 3 << false << "S-top";
        // data is reused below. It is reloaded from a fresh reply before each new group of rows.
        QJsonObject notAList = residentReply(1);
        QJsonObject data = notAList["Data"].toObject();
        // An OwnerList that is an empty string, or an object, counts as no house at all.
        data["OwnerList"] = "";
        notAList["Data"] = data;
        QTest::newRow("OwnerList not a list")
            << false << notAList << "login" << 0 << "没有小区信息，请联系小区物业" << qint64(10) << 0 << false
            << "S-top";
        data["OwnerList"] = QJsonObject{{"HouseID", "1"}};
        notAList["Data"] = data;
        QTest::newRow("OwnerList a dictionary")
            << false << notAList << "login" << 0 << "没有小区信息，请联系小区物业" << qint64(10) << 0 << false
            << "S-top";
        QJsonObject textCode = residentReply(1);
        // The text "1" counts as success just as the number 1 does.
        textCode["isSuccess"] = "1";
        QTest::newRow("success as text")
            << false << textCode << "login" << 1 << "" << qint64(10) << 1 << true << "S-top";

        // The top-level Session of the resident fixture is S-top. A Session inside Data is ignored
        // both beside it and on its own, in which case the session stays empty.
        QJsonObject inner = residentReply(1);
        data = inner["Data"].toObject();
        data["Session"] = "S-inner";
        inner["Data"] = data;
        QTest::newRow("Session inside Data beside the top one")
            << false << inner << "login" << 1 << "" << qint64(10) << 1 << true << "S-top";
        // Removes only the top-level key; the Session inside Data stays.
        inner.remove("Session");
        QTest::newRow("Session inside Data only")
            << false << inner << "login" << 1 << "" << qint64(10) << 1 << true << "";

        // A staff reply opens the estate picker, which shows its loading overlay. This happens
        // even when the resident button was selected, since the reply's type decides.
        QTest::newRow("staff: the estate picker")
            << true << staffReply() << "estates" << 0 << "请稍候..." << qint64(2) << 0 << false << "S-staff";
        QJsonObject staffAsResident = staffReply();
        QTest::newRow("staff account on the resident choice")
            << false << staffAsResident << "estates" << 0 << "请稍候..." << qint64(2) << 0 << false
            << "S-staff";

        QJsonObject unknown = residentReply(1);
        data = unknown["Data"].toObject();
        data["UserType"] = "7";
        unknown["Data"] = data;
        // With an unknown type the reply's Result is shown; with an empty Result the fallback
        // message is shown instead.
        unknown["Result"] = "账号类型有误";
        QTest::newRow("unknown type")
            << false << unknown << "login" << 0 << "账号类型有误" << qint64(0) << 0 << false << "";
        unknown["Result"] = "";
        QTest::newRow("unknown type, no Result")
            << false << unknown << "login" << 0 << "数据返回有误" << qint64(0) << 0 << false << "";
        // The remaining rows reuse unknown; the loop overwrites the UserType each time, so each
        // row tests only its own text.
        data.remove("UserType");
        unknown["Data"] = data;
        QTest::newRow("no type") << false << unknown << "login" << 0 << "数据返回有误" << qint64(0) << 0
                                 << false << "";
        // A type is a code: only a whole number is one, whatever number the text starts with.
        for (const char* odd : {"10x", "10.0", " 10"}) {
            data["UserType"] = QString::fromLatin1(odd);
            unknown["Data"] = data;
            QTest::addRow("type \"%s\"", odd)
                << false << unknown << "login" << 0 << "数据返回有误" << qint64(0) << 0 << false << "";
        }

        // "isSuccess" has one reading, the one every other reply gets: only a whole 1 (number or text) signs
        // in.
        const QList<std::pair<const char*, QJsonValue>> notOne = {
            {"isSuccess true", true},       {"isSuccess 1.5", 1.5},
            {"isSuccess \"1abc\"", "1abc"}, {"isSuccess \"1.0\"", "1.0"},
            {"isSuccess \" 1\"", " 1"},     {"isSuccess missing", QJsonValue(QJsonValue::Undefined)},
        };
        for (const auto& [tag, flag] : notOne) {
            QJsonObject refused = residentReply(1);
            refused.remove("isSuccess");
            if (!flag.isUndefined())
                refused["isSuccess"] = flag;
            refused["Result"] = "账号或密码错误";
            QTest::newRow(tag) << false << refused << "login" << 0 << "账号或密码错误" << qint64(0) << 0
                               << false << "";
        }

        QTest::newRow("failure") << false << QJsonObject{{"isSuccess", 0}, {"Result", "账号或密码错误"}}
                                 << "login" << 0 << "账号或密码错误" << qint64(0) << 0 << false << "";
        // The redirect shows its message; this screen already is the login screen, so no second one comes.
        QTest::newRow("session expired") << false << QJsonObject{{"isSuccess", -2}, {"Result", "x"}}
                                         << "login" << 0 << "请先登录" << qint64(0) << 0 << false << "";
    }

    // The staff type is chosen before typing, since the type decides which path is posted to.
    void reply()
    {
        QFETCH(bool, staff);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, top);
        QFETCH(int, mainPosts);
        QFETCH(QString, overlay);
        QFETCH(qint64, userType);
        QFETCH(int, houses);
        QFETCH(bool, storedSignedIn);
        QFETCH(QString, session);

        Stage s;
        s.server.setJsonReply(staff ? kStaffPath : kResidentPath, reply);
        // The estate picker's own request stays open: the table looks at the moment the sign-in ends.
        s.server.setReply(kEstatesPath, FixtureReply::json(estatesReply({})).hanging());
        if (staff)
            QTest::mouseClick(s.login->buttonAdmin(), Qt::LeftButton);
        s.type("13800000001", "resPass1");
        QVERIFY(s.signIn());

        QCOMPARE(topName(s), top);
        QCOMPARE(s.mainPosts.count, mainPosts);
        QCOMPARE(overlayText(), overlay);
        ModelsManager* models = ModelsManager::sharedInstance();
        // A type of 0 means the sign-in failed: the session type stays unset and the key is
        // absent. Any accepted type is written to both the session and the user default.
        QCOMPARE(qint64(models->userType()), userType);
        QCOMPARE(UserDefaults::standard().integerForKey("loginUserType"), userType);
        QCOMPARE(UserDefaults::standard().contains("loginUserType"), userType != 0);
        QCOMPARE(int(models->housesArray().size()), houses);
        // The stored houses must match the session's houses row for row.
        QCOMPARE(int(SQLiteManager::sharedInstance()->fetchHouse().size()), houses);
        const bool staffType = userType == 2;
        // Type 2 reads the worker record. Every other type, including 0, reads the user record.
        const bool stored = staffType ? SQLiteManager::sharedInstance()->fetchWorkerInfo().isLogin
                                      : SQLiteManager::sharedInstance()->fetchUserInfo().isLogin;
        QCOMPARE(stored, storedSignedIn);
        QCOMPARE(staffType ? models->workerInfo().session : models->userInfo().session, session);
        // On failure both records must still equal default-constructed ones, the state freshStart
        // leaves.
        if (userType == 0) {
            // A failed sign-in leaves the session as it was.
            QCOMPARE(models->userInfo(), UserInfo());
            QCOMPARE(models->workerInfo(), WorkerInfo());
        } else {
            QVERIFY(staffType ? models->workerInfo().isLogin : models->userInfo().isLogin);
        }
        // The form is kept for another try.
        QCOMPARE(s.login->phoneField()->text(), QStringLiteral("13800000001"));
    }

    // A dropped connection must leave everything as a failed sign-in does. The exact error text is
    // not fixed, only that there is one.
    void transportFailureChangesNothing()
    {
        Stage s;
        s.server.setReply(kResidentPath, FixtureReply::dropped());
        s.type("13800000001", "resPass1");
        QVERIFY(s.signIn());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QVERIFY(!ProgressHud::text().isEmpty());
        QCOMPARE(ModelsManager::sharedInstance()->userType(), quint64(0));
        QVERIFY(!UserDefaults::standard().contains("loginUserType"));
        QCOMPARE(s.t.nav()->topViewController(), s.login.data());
        QCOMPARE(s.mainPosts.count, 0);
    }

    // Three fields are set beforehand, and the reply does not name them; they must survive the
    // build.
    void residentBuildFieldByField()
    {
        ModelsManager* models = ModelsManager::sharedInstance();
        // Fields the reply does not name keep what the session held.
        models->userInfo().birthday = "1980-02-03";
        models->userInfo().email = "w@example.com";
        models->userInfo().coin = 12;

        Stage s;
        // Values come in both as text and as numbers. The Session inside Data must lose to the
        // top-level sess-55.
        const QJsonObject data{
            {"RowID", "55"},
            {"UserID", "13812345678"},
            {"UserPwd", "abc123"},
            {"UserPic", "upload/u55.png"},
            {"UserSex", 1},
            {"UserName", "张三"},
            {"UserAge", "33"},
            {"UserQQ", 12345},
            {"UserWeChat", "wx-zs"},
            {"UserJob", "工程师"},
            {"UserDepartID", "4"},
            {"UserDuty", ""},
            {"isExamYL", "Y"},
            {"isExamYH", "0"},
            {"Specialty", QJsonArray{QJsonObject{{"SpecialtyID", "3"}, {"SpecialtyName", "摄影"}}}},
            {"UserType", 10},
            {"UserTel", "010-8888"},
            {"UserWage", "8000"},
            {"Session", "ignored"},
            {"OwnerList", QJsonArray{QJsonObject{{"OrganizationName", "示例物业"},
                                                 {"LYID", "11"},
                                                 {"HXName", "3号楼"},
                                                 {"HouseID", 1201},
                                                 {"HouseNO", "1201"},
                                                 {"OwnerCellPhone", "13812345678"},
                                                 {"DYID", "31"},
                                                 {"UnitName", "2单元"},
                                                 {"OrganizationID", "1"},
                                                 {"VillageID", "7"},
                                                 {"VillageName", "翠湖花园"},
                                                 {"OwnerRole", "1"}}}}};
        s.server.setJsonReply(kResidentPath,
                              QJsonObject{{"isSuccess", 1}, {"Session", "sess-55"}, {"Data", data}});
        s.type("13812345678", "abc123");
        QVERIFY(s.signIn());
        QCOMPARE(s.mainPosts.count, 1);

        // Worked conversions: RowID "55" becomes dbId 55, UserAge "33" becomes 33, and UserQQ
        // 12345 becomes the text "12345". UserDepartID "4" becomes 4, isExamYL "Y" becomes true,
        // isExamYH "0" becomes false, and UserWage "8000" becomes salary 8000. UserTel goes to
        // phone. rememberPass is false because the button was never tapped.
        UserInfo expected;
        expected.birthday = "1980-02-03";
        expected.email = "w@example.com";
        expected.coin = 12;
        expected.dbId = 55;
        expected.isLogin = true;
        expected.userId = "13812345678";
        expected.password = "abc123";
        expected.photo = "upload/u55.png";
        expected.sexType = 1;
        expected.name = "张三";
        expected.session = "sess-55";
        expected.rememberPass = false;
        expected.age = 33;
        expected.qq = "12345";
        expected.weChat = "wx-zs";
        expected.job = "工程师";
        expected.departId = 4;
        expected.duty = "";
        expected.isExamYL = true;
        expected.isExamYH = false;
        expected.interestArray = QJsonArray{QJsonObject{{"SpecialtyID", "3"}, {"SpecialtyName", "摄影"}}};
        expected.userType = 10;
        expected.phone = "010-8888";
        expected.salary = 8000;
        // The only house becomes the current one: house 1201 in the court given by VillageID 7.
        expected.currentHouseId = 1201;
        expected.currentCourtId = 7;
        QCOMPARE(models->userInfo(), expected);

        // The house fields map as follows: LYID and HXName go to floor id and name, DYID and
        // UnitName to unit id and name, VillageID and VillageName to the court, and OwnerRole "1"
        // to canEditHouseOwner 1.
        HouseInfo house;
        house.organizationName = "示例物业";
        house.floorId = 11;
        house.floorName = "3号楼";
        house.houseId = 1201;
        house.houseNo = "1201";
        house.userId = "13812345678";
        house.phone = "13812345678";
        house.unitId = 31;
        house.unitName = "2单元";
        house.organizationId = 1;
        house.courtId = 7;
        house.courtName = "翠湖花园";
        house.canEditHouseOwner = 1;
        QCOMPARE(models->housesArray(), QList<HouseInfo>{house});
        QVERIFY(models->userInfo().currentHouse().has_value());

        // The store holds the same record; the secrets are in the keychain, not in the file.
        QCOMPARE(SQLiteManager::sharedInstance()->fetchUserInfo(), expected);
        QCOMPARE(SQLiteManager::sharedInstance()->fetchHouse(), QList<HouseInfo>{house});
        // The password and session are read back from the credential store under the user table's
        // keys. Then the store file itself must hold neither string.
        QCOMPARE(CredentialStore::shared().read(SQLiteManager::credentialKey("table_user", "password")).value,
                 QStringLiteral("abc123"));
        QCOMPARE(CredentialStore::shared().read(SQLiteManager::credentialKey("table_user", "session")).value,
                 QStringLiteral("sess-55"));
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains("abc123"));
        QVERIFY(!bytes.contains("sess-55"));
        // Kept by the keychain: nothing to tell.
        QCOMPARE(Alert::current(), nullptr);
    }

    // Only a JSON array replaces the interests, even an empty one. An empty text, an object or a
    // missing key all keep the list the session held before.
    void interestsAreTakenOnlyAsAList_data()
    {
        QTest::addColumn<QJsonValue>("specialty");
        QTest::addColumn<QJsonArray>("expected");
        const QJsonArray earlier{QJsonObject{{"SpecialtyID", "1"}, {"SpecialtyName", "园艺"}}};
        QTest::newRow("a list") << QJsonValue(QJsonArray{QJsonObject{{"SpecialtyID", "2"}}})
                                << QJsonArray{QJsonObject{{"SpecialtyID", "2"}}};
        QTest::newRow("an empty list") << QJsonValue(QJsonArray()) << QJsonArray();
        QTest::newRow("an empty text") << QJsonValue("") << earlier;
        QTest::newRow("a dictionary") << QJsonValue(QJsonObject{{"SpecialtyID", "2"}}) << earlier;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << earlier;
    }

    void interestsAreTakenOnlyAsAList()
    {
        QFETCH(QJsonValue, specialty);
        QFETCH(QJsonArray, expected);
        ModelsManager::sharedInstance()->userInfo().interestArray =
            QJsonArray{QJsonObject{{"SpecialtyID", "1"}, {"SpecialtyName", "园艺"}}};
        Stage s;
        QJsonObject reply = residentReply(1);
        QJsonObject data = reply["Data"].toObject();
        if (!specialty.isUndefined())
            data["Specialty"] = specialty;
        reply["Data"] = data;
        s.server.setJsonReply(kResidentPath, reply);
        s.type("13800000001", "resPass1");
        QVERIFY(s.signIn());
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().interestArray,
                 std::optional<QJsonArray>(expected));
    }

    // A stored record with an older name shows whether the store is rewritten before a house is
    // chosen.
    void severalHousesLeaveTheStoredRecordUntilOneIsChosen()
    {
        UserInfo earlier;
        earlier.userId = "13800000001";
        earlier.name = "旧名字";
        SQLiteManager::sharedInstance()->saveUser(earlier);

        Stage s;
        s.server.setJsonReply(kResidentPath, residentReply(3));
        s.type("13800000001", "resPass1");
        QVERIFY(s.signIn());
        auto* houses = qobject_cast<HousesListViewController*>(s.t.nav()->topViewController());
        QVERIFY(houses);
        QCOMPARE(SQLiteManager::sharedInstance()->fetchUserInfo().name, QStringLiteral("旧名字"));

        // Backing out leaves the user on the login screen, the session already built.
        houses->back();
        QCOMPARE(s.t.nav()->topViewController(), s.login.data());
        QVERIFY(ModelsManager::sharedInstance()->userInfo().isLogin);
        QCOMPARE(ModelsManager::sharedInstance()->userType(), quint64(10));

        // Choosing one saves the record with it and ends the sign-in.
        QVERIFY(s.signIn());
        houses = qobject_cast<HousesListViewController*>(s.t.nav()->topViewController());
        QVERIFY(houses);
        // Row 2 is the third house of the three-house fixture, 1202 in court 9. Picking it saves
        // the record from the reply, with the new name and current house, and hands over once.
        houses->housesTable()->selectRowAtIndexPath({0, 2});
        QCOMPARE(s.mainPosts.count, 1);
        const UserInfo stored = SQLiteManager::sharedInstance()->fetchUserInfo();
        QVERIFY(stored.isLogin);
        QCOMPARE(stored.name, QStringLiteral("王建国"));
        QCOMPARE(stored.currentHouseId, qint64(1202));
        QCOMPARE(stored.currentCourtId, qint64(9));
    }

    void staffBuildFieldByFieldAndTheEstateChoice()
    {
        ModelsManager* models = ModelsManager::sharedInstance();
        // Set beforehand and not named by the reply, so it must survive the build.
        models->workerInfo().address = "旧地址";
        Stage s;
        // RowID comes as a number and UserType as text. ModuleList mixes a string RowID, a numeric
        // one, and an entry that is not an object.
        const QJsonObject data{
            {"RowID", 501},
            {"UserID", "13900000001"},
            {"UserName", "赵师傅"},
            {"UserPwd", "staffPass1"},
            {"UserDepartID", "3"},
            {"UserQQ", "777"},
            {"UserWeChat", "zsf"},
            {"UserTel", "13900000001"},
            {"OrganizationID", "9"},
            {"UserType", "2"},
            {"Session", "ignored"},
            {"ModuleList",
             QJsonArray{QJsonObject{{"RowID", "23"}, {"ModuleName", "服务中心"}},
                        QJsonObject{{"RowID", 22}, {"ModuleName", "我的维修单"}}, "not a row"}}};
        s.server.setJsonReply(kStaffPath,
                              QJsonObject{{"isSuccess", "1"}, {"Session", "S-501"}, {"Data", data}});
        s.server.setReply(
            kEstatesPath,
            FixtureReply::json(
                estatesReply(QJsonArray{QJsonObject{{"VillageID", "7"}, {"VillageName", "翠湖花园"}},
                                        QJsonObject{{"VillageID", "9"}, {"VillageName", "锦江名苑"}}}))
                .hanging());
        // The staff button selects the type, and the remember tap makes rememberPass true in the
        // built record.
        QTest::mouseClick(s.login->buttonAdmin(), Qt::LeftButton);
        QTest::mouseClick(s.login->rememberPassBtn(), Qt::LeftButton);
        s.type("13900000001", "staffPass1");
        QVERIFY(s.signIn());

        WorkerInfo expected;
        expected.address = "旧地址";
        expected.dbId = 501;
        expected.isLogin = true;
        expected.workerId = "13900000001";
        expected.name = "赵师傅";
        expected.password = "staffPass1";
        expected.departId = 3;
        expected.rememberPass = true;
        expected.qq = "777";
        expected.weChat = "zsf";
        expected.phone = "13900000001";
        expected.organizationId = 9;
        expected.session = "S-501";
        QCOMPARE(models->workerInfo(), expected);
        // Both RowID forms parse; the non-object entry still gives a module, with id 0 and a null
        // name.
        const QList<ModuleInfo> modules{{23, "服务中心"}, {22, "我的维修单"}, {0, QString()}};
        QCOMPARE(models->moduleArray(), modules);
        QCOMPARE(SQLiteManager::sharedInstance()->fetchModule(), modules);
        // Stored, but not yet as signed in: a restart now opens the login screen.
        WorkerInfo onDisk = expected;
        onDisk.isLogin = false;
        QCOMPARE(SQLiteManager::sharedInstance()->fetchWorkerInfo(), onDisk);
        QCOMPARE(UserDefaults::standard().integerForKey("loginUserType"), qint64(2));

        // The estate picker opens even for one account with several estates; its request asks for them.
        auto* picker = qobject_cast<CourtListViewController*>(s.t.nav()->topViewController());
        QVERIFY(picker);
        // Waits for the picker's request and checks it carries the staff number; releasing the
        // reply then fills the table with both estates.
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kEstatesPath);
        QCOMPARE(r.json.value("UserID").toString(), QStringLiteral("13900000001"));
        s.server.releaseHung();
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 2);

        // Picking row 1 chooses court 9 and hands over once. Only now is the stored worker record
        // marked signed in.
        picker->tableView()->selectRowAtIndexPath({0, 1});
        QCOMPARE(s.mainPosts.count, 1);
        QCOMPARE(models->workerInfo().courtId, qint64(9));
        QVERIFY(models->workerInfo().courtName.isNull()); // the home finds the name in the estate list
        const WorkerInfo stored = SQLiteManager::sharedInstance()->fetchWorkerInfo();
        QVERIFY(stored.isLogin);
        QCOMPARE(stored.courtId, qint64(9));
        QCOMPARE(models->workerInfo().currentCourt()->courtName, QStringLiteral("锦江名苑"));
    }

    // A single estate is still offered and not picked automatically. The overlay must go once the
    // list arrives.
    void staffWithOneEstateStillChoosesIt()
    {
        Stage s;
        s.server.setJsonReply(kStaffPath, staffReply());
        s.server.setJsonReply(kEstatesPath,
                              estatesReply({QJsonObject{{"VillageID", "7"}, {"VillageName", "翠湖花园"}}}));
        QTest::mouseClick(s.login->buttonAdmin(), Qt::LeftButton);
        s.type("13900000001", "staffPass1");
        QVERIFY(s.signIn());
        auto* picker = qobject_cast<CourtListViewController*>(s.t.nav()->topViewController());
        QVERIFY(picker);
        QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 1);
        QTRY_VERIFY(!ProgressHud::isVisible());
        // Nothing is picked for the user, and the record on disk is not signed in yet.
        QCOMPARE(s.mainPosts.count, 0);
        QCOMPARE(s.t.nav()->topViewController(), picker);
        QVERIFY(!SQLiteManager::sharedInstance()->fetchWorkerInfo().isLogin);
        s.t.shot("app_login_estate_picker");

        // Backing out returns to the login screen; the session already holds the new staff record.
        picker->back();
        QCOMPARE(s.t.nav()->topViewController(), s.login.data());
        QVERIFY(ModelsManager::sharedInstance()->workerInfo().isLogin);
        QCOMPARE(ModelsManager::sharedInstance()->userType(), quint64(2));
        QVERIFY(!SQLiteManager::sharedInstance()->fetchWorkerInfo().isLogin);
    }

    // Estates stored for one staff account are not offered to another before the server has answered.
    void estatesOfAnotherAccountAreNotOffered_data()
    {
        QTest::addColumn<QString>("signingIn");
        QTest::addColumn<int>("rowsBeforeReply");
        QTest::addColumn<qint64>("courtIdBeforeChoice");
        QTest::newRow("same account") << "13900000001" << 1 << qint64(4);
        QTest::newRow("another account") << "13900000002" << 0 << qint64(0);
    }

    void estatesOfAnotherAccountAreNotOffered()
    {
        QFETCH(QString, signingIn);
        QFETCH(int, rowsBeforeReply);
        QFETCH(qint64, courtIdBeforeChoice);
        ModelsManager* models = ModelsManager::sharedInstance();
        UserDefaults::standard().setInteger("loginUserType", 2);
        models->setUserType(2);
        models->workerInfo().workerId = "13900000001";
        models->workerInfo().courtId = 4;
        models->setCourtsArray({CourtInfo{4, "旧小区"}});

        Stage s;
        s.server.setJsonReply(kStaffPath, staffReply(signingIn));
        s.server.setReply(kEstatesPath, FixtureReply::json(estatesReply({})).hanging());
        s.type(signingIn, "staffPass1");
        QVERIFY(s.signIn());
        auto* picker = qobject_cast<CourtListViewController*>(s.t.nav()->topViewController());
        QVERIFY(picker);
        // The picker's rows and the stored court table must both be empty for another account, so
        // the old estate is cleared from the store as well.
        QCOMPARE(picker->tableView()->numberOfRowsInSection(0), rowsBeforeReply);
        QCOMPARE(int(SQLiteManager::sharedInstance()->fetchCourt().size()), rowsBeforeReply);
        QCOMPARE(models->workerInfo().courtId, courtIdBeforeChoice);
        // With nothing to show the picker says it is loading.
        QCOMPARE(overlayText(), rowsBeforeReply ? QString() : QStringLiteral("请稍候..."));
        // Its request does not carry the other account's estate.
        const FixtureRequest r = ScreenTest::awaitRequest(s.server, kEstatesPath);
        // VillageID is sent as text: "4" for the same account, "0" for another.
        QCOMPARE(r.json.value("VillageID").toString(), QString::number(courtIdBeforeChoice));
    }

    // The reply is held until the login screen has been popped and deleted.
    void replyAfterTheScreenHasGoneIsDropped()
    {
        Stage s;
        s.server.setReply(kResidentPath, FixtureReply::json(residentReply(1)).hanging());
        s.type("13800000001", "resPass1");
        QTest::mouseClick(s.login->loginBtn(), Qt::LeftButton);
        // Waits until the request has reached the server, so the pop happens while the reply is
        // pending.
        QVERIFY(s.server.waitForRequestsTo(kResidentPath, 1));
        s.t.nav()->pop(false);
        // Runs the pending deferred deletes, so the popped screen is gone before the reply is
        // released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(s.login.isNull());
        s.server.releaseHung();
        // The overlay the screen put up goes with it; nothing of the reply is used.
        QTRY_COMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(ModelsManager::sharedInstance()->userType(), quint64(0));
        QVERIFY(!ModelsManager::sharedInstance()->userInfo().isLogin);
        QCOMPARE(s.mainPosts.count, 0);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
