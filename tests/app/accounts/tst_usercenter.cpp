/*
 * Tests the resident's user-centre screen and the about screen it opens. Stage points a ScreenTest
 * at its fixture server, registers the account screens, builds the user centre by class name
 * through TileScreens and pushes it; titles reads the rows from dataArray and tap selects a row by
 * its title. SignOutLog observes four notifications and records, at each one, the push marks, the
 * stored sign-in, the success overlay text and the unread counters, so a slot can check the order
 * of the sign-out steps. Each slot starts from freshStart in the temporary directory, and cleanup
 * removes the profile registration and leftover alerts.
 */
#include "app/accounts/AboutViewController.h"
#include "app/accounts/AccountScreens.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/ModifyPasswordViewController.h"
#include "app/accounts/UserCenterViewController.h"
#include "app/home/TileScreens.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "tests/app/accounts/ResidentStage.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace SignIn;

namespace {
// Path on which the sign-out sends the push channel id to the server.
const QString kPushPath = QStringLiteral("services/UpdateUserChannelID.ashx");

struct Stage
{
    // The account screens are registered before make, so that TileScreens can build the user
    // centre by its class name.
    Stage()
    {
        t.useServer(server);
        AccountScreens::registerScreens();
        screen = qobject_cast<UserCenterViewController*>(TileScreens::make("UserCenterViewController"));
        t.push(screen);
    }
    QStringList titles() const
    {
        QStringList list;
        for (const QJsonValue& row : screen->dataArray())
            list << row.toObject().value("title").toString();
        return list;
    }
    // The row index is the title's position in titles(), so it follows the order of dataArray.
    void tap(const QString& title)
    {
        screen->list()->selectRowAtIndexPath({0, int(titles().indexOf(title))});
    }
    FixtureServer server;
    ScreenTest t;
    QPointer<UserCenterViewController> screen;
};

// Records, at each notification of the sign-out, what has happened by then.
class SignOutLog : public QObject
{
public:
    SignOutLog()
    {
        for (const char* key : {"updatePushShow", "goToLogin", "updateNoReadInfo", "showWelView"}) {
            const QString name = QString::fromLatin1(key);
            // Each observer captures its own notification name, so every entry starts with the
            // name that triggered it.
            NotificationCenter::defaultCenter().addObserver(this, name, [this, name](const Notification&) {
                ModelsManager* models = ModelsManager::sharedInstance();
                const UserInfo stored = SQLiteManager::sharedInstance()->fetchUserInfo();
                QStringList facts{name};
                // The entry reads "no marks" only when the marks exist and are empty; absent marks
                // read as "marks".
                facts << (models->pushInfo() && models->pushInfo()->isEmpty() ? "no marks" : "marks");
                facts << (stored.isLogin ? "stored signed in" : "stored signed out");
                // The overlay text is recorded only in the success state, otherwise a dash.
                facts << (ProgressHud::state() == ProgressHud::State::Success ? ProgressHud::text() : "-");
                facts << (models->noReadInfo() ? "counters" : "no counters");
                entries << facts.join(", ");
            });
        }
    }
    QStringList entries;
};
} // namespace

// The resident's user centre: its rows, what they open, the sign-out; and the about screen.
class TestUserCenter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A program name and a settings file inside the temporary directory, set up once for the
        // case.
        QVERIFY(setUpProgram(QStringLiteral("Kestrune-test-usercenter"), m_dir.filePath("settings")));
    }
    void init() { freshStart(m_dir); }
    void cleanup()
    {
        // rowsOpenTheirScreens registers a profile screen; removing it lets later slots see that
        // row do nothing.
        TileScreens::unregisterScreen("UserInfoViewController");
        while (Alert* alert = Alert::current())
            delete alert;
        QVERIFY(finish());
    }

    void rowsByTheHousesRight_data()
    {
        QTest::addColumn<qint64>("right");
        QTest::addColumn<bool>("currentHouse");
        QTest::addColumn<bool>("owners");
        QTest::newRow("may edit owners") << qint64(1) << true << true;
        QTest::newRow("may not") << qint64(0) << true << false;
        QTest::newRow("no current house") << qint64(1) << false << false;
    }

    // With right 1 and a current house the list has six rows, the owners row fourth; otherwise it
    // has the other five.
    void rowsByTheHousesRight()
    {
        QFETCH(qint64, right);
        QFETCH(bool, currentHouse);
        QFETCH(bool, owners);
        ResidentStage::signIn(right, currentHouse);
        Stage s;
        QVERIFY(s.screen);
        QCOMPARE(s.screen->title(), QStringLiteral("个人中心"));
        QStringList expected{"切换房产", "个人信息", "密码修改"};
        if (owners)
            expected << "房主列表";
        expected << "软件介绍"
                 << "关于Kestrune";
        QCOMPARE(s.titles(), expected);
        QCOMPARE(s.screen->list()->numberOfRowsInSection(0), expected.size());
        QCOMPARE(s.screen->nameLabel()->text(), QStringLiteral("王建国"));
        QCOMPARE(s.screen->logoutBtn()->text(), QStringLiteral("退出"));
        if (owners)
            s.t.shot("app_usercenter");
    }

    // The profile row does nothing until a profile screen is registered, the introduction row
    // posts showWelView without pushing, and the about row opens a screen showing the build's
    // version.
    void rowsOpenTheirScreens()
    {
        ResidentStage::signIn();
        Stage s;
        const int depth = s.t.nav()->count();
        s.tap("切换房产");
        QVERIFY(qobject_cast<HousesListViewController*>(s.t.nav()->topViewController()));
        s.t.nav()->pop(false);
        s.tap("密码修改");
        QVERIFY(qobject_cast<ModifyPasswordViewController*>(s.t.nav()->topViewController()));
        s.t.nav()->pop(false);
        // The profile opens once its screen is registered.
        s.tap("个人信息");
        // The stack depth is unchanged, so nothing was pushed.
        QCOMPARE(s.t.nav()->count(), depth);
        TileScreens::registerScreen("UserInfoViewController", [](const QVariantMap&) -> Screen* {
            auto* profile = new Screen;
            profile->setObjectName("profile");
            return profile;
        });
        s.tap("个人信息");
        QCOMPARE(s.t.nav()->topViewController()->objectName(), QStringLiteral("profile"));
        s.t.nav()->pop(false);

        SignOutLog log;
        s.tap("软件介绍");
        QCOMPARE(log.entries.size(), 1);
        QVERIFY(log.entries.first().startsWith("showWelView"));
        QCOMPARE(s.t.nav()->count(), depth);

        s.tap("关于Kestrune");
        auto* about = qobject_cast<AboutViewController*>(s.t.nav()->topViewController());
        QVERIFY(about);
        QCOMPARE(about->title(), QStringLiteral("关于Kestrune"));
        QVERIFY(!BuildSettings::value("AppVersion").isEmpty());
        QCOMPARE(about->versionLabel()->text(), "当前版本：" + BuildSettings::value("AppVersion"));
        s.t.shot("app_about");
    }

    // Confirmed sign-out in order: the marks are emptied before updatePushShow while the store
    // still says signed in. The store is signed out and the success overlay shown before
    // goToLogin, and the counters are dropped before updateNoReadInfo.
    void signOutInOrder()
    {
        ResidentStage::signIn();
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setPushInfo(QVariantMap{{"3", 1}});
        models->setNoReadInfo(QJsonObject{{"Amount1", 2}});
        Stage s;
        SignOutLog log;
        QTest::mouseClick(s.screen->logoutBtn(), Qt::LeftButton);
        Alert* alert = s.t.waitForAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QString());
        QCOMPARE(alert->message(), QStringLiteral("确认退出"));
        QCOMPARE(alert->buttonTitles(), (QStringList{"取消", "退出"}));
        QVERIFY(s.t.pressAlertButton("退出"));

        QCOMPARE(log.entries, (QStringList{
                                  "updatePushShow, no marks, stored signed in, -, counters",
                                  "goToLogin, no marks, stored signed out, 退出成功, counters",
                                  "updateNoReadInfo, no marks, stored signed out, 退出成功, no counters",
                              }));
        const FixtureRequest push = ScreenTest::awaitRequest(s.server, kPushPath);
        QCOMPARE(push.json.value("ChannelID").toString(), QString(""));
        // A missing key would also read as an empty string, so the key's presence is checked on
        // its own.
        QVERIFY(push.json.contains("ChannelID"));
        QCOMPARE(push.json.value("Session").toString(), QStringLiteral("S-resident"));
        // Signed out: no session kept; the user type and the password stay.
        QCOMPARE(ResidentStage::storedSecret("session"), QString());
        QCOMPARE(ResidentStage::storedSecret("password"), QStringLiteral("oldPass1"));
        QCOMPARE(models->userType(), quint64(10));
    }

    // Cancelling the confirmation posts nothing and keeps the sign-in in memory and in the store,
    // with its session. It shows no overlay and sends no push request.
    void cancelChangesNothing()
    {
        ResidentStage::signIn();
        Stage s;
        SignOutLog log;
        QTest::mouseClick(s.screen->logoutBtn(), Qt::LeftButton);
        QVERIFY(s.t.pressAlertButton("取消"));
        QCoreApplication::processEvents();
        QVERIFY(log.entries.isEmpty());
        QVERIFY(ModelsManager::sharedInstance()->userInfo().isLogin);
        QVERIFY(SQLiteManager::sharedInstance()->fetchUserInfo().isLogin);
        QCOMPARE(ResidentStage::storedSecret("session"), QStringLiteral("S-resident"));
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(s.server.requestCount(kPushPath), 0);
    }
};

QTEST_MAIN(TestUserCenter)
#include "tst_usercenter.moc"
