/*
 * Tests sign-in when the credential store fails every write. A probe write in initTestCase
 * confirms that failure first. Each data row drives the login screen to the point where the alert
 * must appear. The test then checks the alert's message and single button, that the main screen
 * was posted once and the account is marked signed in, and dismisses the alert. For rows that pass
 * through a choice list, no alert may show before the choice is made.
 */
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "platform/Alert.h"
#include "tests/app/SignInFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

// Signing in where the keychain refuses every call (no session bus): the user is told that the sign-in will
// not be remembered, and the sign-in itself goes on.
class TestLoginNoBus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-login-nobus"), m_dir.filePath("settings")));
        // The keychain really refuses here.
        QVERIFY(!CredentialStore::shared().write(QStringLiteral("probe"), QStringLiteral("x")).ok);
    }

    // Every row starts from freshStart on the same directory, and cleanup fails the row if finish
    // does not succeed.
    void init() { freshStart(m_dir); }
    void cleanup() { QVERIFY(finish()); }

    void theUserIsToldTheSignInIsNotKept_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::addColumn<int>("houses");
        // With one house neither choice branch runs, so the alert is awaited straight after
        // pressing login.
        QTest::newRow("resident") << false << 1;
        // Three houses put the house list on top first; the alert is expected only after an entry
        // is picked.
        QTest::newRow("resident after the house choice") << false << 3;
        // Staff get the estate picker, filled from GetVillageAccess with its single estate.
        QTest::newRow("staff after the estate choice") << true << 1;
    }

    void theUserIsToldTheSignInIsNotKept()
    {
        QFETCH(bool, staff);
        QFETCH(int, houses);
        FixtureServer server;
        ScreenTest t;
        t.useServer(server);
        MainPosts mainPosts;
        auto* login = new LoginViewController;
        t.push(login);
        // All three replies are set for every row; each row's path calls whichever endpoints it
        // needs.
        server.setJsonReply(QStringLiteral("services/GetUser.ashx"), residentReply(houses));
        server.setJsonReply(QStringLiteral("services/AdminGetUser.ashx"), staffReply());
        server.setJsonReply(QStringLiteral("services/GetVillageAccess.ashx"),
                            estatesReply({QJsonObject{{"VillageID", "7"}, {"VillageName", "翠湖花园"}}}));
        // The admin button switches the form to staff sign-in before the fields are filled.
        if (staff)
            QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
        login->phoneField()->setText(staff ? "13900000001" : "13800000001");
        login->passField()->setText("Pass1234");
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        if (staff) {
            QTRY_VERIFY(qobject_cast<CourtListViewController*>(t.nav()->topViewController()));
            auto* picker = static_cast<CourtListViewController*>(t.nav()->topViewController());
            QTRY_COMPARE(picker->tableView()->numberOfRowsInSection(0), 1);
            // The not-kept alert must not appear while the picker is still waiting for a choice.
            QVERIFY(!Alert::current());
            picker->tableView()->selectRowAtIndexPath({0, 0});
        } else if (houses > 1) {
            QTRY_VERIFY(qobject_cast<HousesListViewController*>(t.nav()->topViewController()));
            auto* list = static_cast<HousesListViewController*>(t.nav()->topViewController());
            QTRY_COMPARE(list->housesTable()->numberOfRowsInSection(0), houses);
            QVERIFY(!Alert::current());
            list->housesTable()->selectRowAtIndexPath({0, 1});
        }

        Alert* alert = t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), LoginViewController::kSessionNotKeptMessage);
        QCOMPARE(alert->buttonTitles(), QStringList({"确定"}));
        // Screenshots are taken only for single-house rows, so the three-house row does not
        // overwrite the resident image.
        if (houses == 1)
            t.shot(staff ? "app_login_nobus_staff" : "app_login_nobus");
        // The sign-in itself went through: the home opens for this run.
        QCOMPARE(mainPosts.count, 1);
        // Staff sign-in is checked on workerInfo, a resident's on userInfo.
        QVERIFY(staff ? ModelsManager::sharedInstance()->workerInfo().isLogin
                      : ModelsManager::sharedInstance()->userInfo().isLogin);
        // Pressing the OK button must close the alert; QTRY waits for it to go.
        QVERIFY(t.pressAlertButton("确定"));
        QTRY_VERIFY(!Alert::current());
    }
};

QTEST_MAIN(TestLoginNoBus)
#include "tst_login_nobus.moc"
