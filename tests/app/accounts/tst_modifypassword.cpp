/*
 * Tests the password-change screen for a resident whom ResidentStage signs in before each test. A
 * Stage wires a fixture server to a ScreenTest, pushes the screen, and can fill all three fields
 * and press the button. The checksInOrder rows show which message wins when several fields are
 * invalid, and that no request is then sent. A successful change is traced through the request's
 * fields, the return to the root, and the new password in memory, keychain and store, but not in
 * the store's raw bytes. Refusals keep the old password and the typed fields.
 */
#include "app/accounts/ModifyPasswordViewController.h"
#include "tests/app/accounts/ResidentStage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
// The change endpoint, also used to count the requests sent to it.
const QString kChangePath = QStringLiteral("services/UpdateUserPwd.ashx");

// Built fresh in each test; the server and ScreenTest live exactly as long as the Stage.
struct Stage
{
    Stage()
    {
        t.useServer(server);
        screen = new ModifyPasswordViewController;
        t.push(screen);
    }
    // Presses the button right after filling the fields, so the checks run on the click.
    void type(const QString& oldPass, const QString& new1, const QString& new2)
    {
        screen->oldPassField()->setText(oldPass);
        screen->newPassField1()->setText(new1);
        screen->newPassField2()->setText(new2);
        QTest::mouseClick(screen->modifyBtn(), Qt::LeftButton);
    }
    FixtureServer server;
    ScreenTest t;
    // A QPointer, so a test can see whether the screen was destroyed after being popped.
    QPointer<ModifyPasswordViewController> screen;
};
} // namespace

// The resident's password change: the order of the checks, the request, and where the new password goes.
class TestModifyPassword : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-modifypassword"), m_dir.filePath("settings")));
    }
    void init()
    {
        freshStart(m_dir);
        ResidentStage::signIn();
    }
    void cleanup() { QVERIFY(finish()); }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("oldPass");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        // With all three fields wrong, the first check's message is expected, not the new-password
        // one.
        QTest::newRow("all three wrong") << "abc"
                                         << "x_y"
                                         << "z"
                                         << "请输入合法的密码";
        // The old password passes, so the invalid new password is reported before the mismatch
        // with the repeat.
        QTest::newRow("new and repeat wrong") << "oldPass1"
                                              << "abc12"
                                              << "z"
                                              << "请输入合法的新密码";
        // Both fields match, yet 21 characters is rejected, so the new-password bound is under 21.
        QTest::newRow("new too long")
            << "oldPass1" << QString(21, 'a') << QString(21, 'a') << "请输入合法的新密码";
        // Both new passwords are valid but differ, leaving only the match check to fail.
        QTest::newRow("repeat differs") << "oldPass1"
                                        << "newPass1"
                                        << "newPass2"
                                        << "两次的密码不一致";
    }

    void checksInOrder()
    {
        QFETCH(QString, oldPass);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        Stage s;
        s.type(oldPass, new1, new2);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), message);
        // Lets any queued request start before counting, so a request sent asynchronously would
        // still show up.
        QCoreApplication::processEvents();
        QCOMPARE(s.server.requestCount(kChangePath), 0);
    }

    void aChangedPasswordGoesToTheKeychain()
    {
        Stage s;
        QCOMPARE(s.screen->title(), QStringLiteral("密码修改"));
        s.server.setJsonReply(kChangePath, QJsonObject{{"isSuccess", 1}, {"Result", "密码修改成功"}});
        s.screen->oldPassField()->setText("oldPass1");
        s.screen->newPassField1()->setText("newPass9");
        s.screen->newPassField2()->setText("newPass9");
        s.t.shot("app_modifypassword");
        QTest::mouseClick(s.screen->modifyBtn(), Qt::LeftButton);
        // The busy state is checked right after the click, before any reply arrives.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), QStringLiteral("修改中,请稍候..."));
        // The request carries the resident's phone number as UserID and the session from
        // ResidentStage.
        const FixtureRequest request = ScreenTest::awaitRequest(s.server, kChangePath);
        QCOMPARE(request.json.value("UserID").toString(), QStringLiteral("13800000001"));
        QCOMPARE(request.json.value("oldPwd").toString(), QStringLiteral("oldPass1"));
        QCOMPARE(request.json.value("UserPwd").toString(), QStringLiteral("newPass9"));
        QCOMPARE(request.json.value("Session").toString(), QStringLiteral("S-resident"));

        // A success pops the screen back to the root.
        QTRY_COMPARE(s.t.nav()->topViewController(), s.t.root());
        // The message stays on show after the screen has gone.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("密码修改成功"));
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().password, QStringLiteral("newPass9"));
        QCOMPARE(ResidentStage::storedSecret("password"), QStringLiteral("newPass9"));
        QCOMPARE(SQLiteManager::sharedInstance()->fetchUserInfo().password, QStringLiteral("newPass9"));
        // The new password reaches the keychain and the store's records, but never appears as
        // plain bytes in the store files under m_dir.
        QVERIFY(!ResidentStage::storeBytes(m_dir).contains("newPass9"));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Both rows send the same Result text; with -2 the prompt to sign in replaces it, so an
        // expired session overrides the server's message.
        QTest::newRow("0 refused") << 0 << "原密码错误";
        QTest::newRow("-2 expired") << -2 << "请先登录";
    }

    void refusals()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        Stage s;
        s.server.setJsonReply(kChangePath, QJsonObject{{"isSuccess", code}, {"Result", "原密码错误"}});
        s.type("oldPass1", "newPass9", "newPass9");
        QVERIFY(s.server.waitForRequestsTo(kChangePath));
        // Waits until the HUD leaves the busy state before reading its text.
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
        QCOMPARE(ProgressHud::text(), message);
        QCOMPARE(ModelsManager::sharedInstance()->userInfo().password, QStringLiteral("oldPass1"));
        QCOMPARE(ResidentStage::storedSecret("password"), QStringLiteral("oldPass1"));
        // On a refusal the screen stays alive and keeps what was typed.
        QVERIFY(s.screen);
        QCOMPARE(s.screen->oldPassField()->text(), QStringLiteral("oldPass1"));
        QCOMPARE(s.screen->newPassField2()->text(), QStringLiteral("newPass9"));
        // An expired session puts a login screen on top.
        QCOMPARE(bool(qobject_cast<LoginViewController*>(s.t.nav()->topViewController())), code == -2);
    }
};

QTEST_MAIN(TestModifyPassword)
#include "tst_modifypassword.moc"
