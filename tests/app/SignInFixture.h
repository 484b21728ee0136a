#pragma once

// The common ground of the sign-in screen tests: a fresh session, local store, user defaults and keychain
// items for every test, a fixture server the app talks to, and a count of "goToMainVC" posts.

#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/KeyBoardAutoManager.h"
#include "app/accounts/CourtListViewController.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/LoginViewController.h"
#include "platform/CredentialStore.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/UserDefaults.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace SignIn {

inline void removeSecrets()
{
    for (const QString& table : {SQLiteManager::kTableUser, SQLiteManager::kTableWorker}) {
        CredentialStore::shared().remove(SQLiteManager::credentialKey(table, QStringLiteral("password")));
        CredentialStore::shared().remove(SQLiteManager::credentialKey(table, QStringLiteral("session")));
    }
}

// The program's store, in a folder of its own made on first use.
inline QString storePath()
{
    static QTemporaryDir dir;
    return dir.isValid() ? dir.filePath(QStringLiteral("Base.sqlite")) : QString();
}

// Once per test program. Its user defaults, data folders and keychain service are its own already (the
// shared test support gives every program its own); false when the user defaults are not in its folder.
inline bool setUpProgram()
{
    CredentialStore::shared().setTimeout(10000);
    // Messages stay until a test has read them; every test starts with the overlay down.
    ProgressHud::setMessageDuration(60000);
    KeyBoardAutoManager::keyboardManager()->setMoveDuration(0);
    Keyboard::setAnimationDuration(0);
    FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
    const QString ownConfig = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    return !ownConfig.isEmpty() && UserDefaults::standard().fileName().startsWith(ownConfig);
}

// Before every test: nobody signed in, nothing stored. The first call sets the program up; false when that
// failed.
inline bool freshStart()
{
    static const bool programReady = setUpProgram() && !storePath().isEmpty();
    if (!programReady)
        return false;
    ProgressHud::dismiss();
    ModelsManager::destroyInstance();
    UserDefaults::standard().removeObjectForKey(QStringLiteral("loginUserType"));
    removeSecrets();
    SQLiteManager* store = SQLiteManager::sharedInstance();
    store->closeDB();
    store->setDatabasePath(storePath());
    store->initDatabase();
    store->saveUser(UserInfo());
    store->saveWorker(WorkerInfo());
    store->saveHouses({});
    store->saveCourts({});
    store->saveModule({});
    return true;
}

// The older forms, for tests written against them: the program's settings folder and keychain service are
// its own already, so the names given are not needed.
inline bool setUpProgram(const QString&, const QString&)
{
    return setUpProgram();
}
inline void freshStart(QTemporaryDir&)
{
    QVERIFY(freshStart());
}

// After every test; false when requests were still open after the wait.
inline bool finish()
{
    // Requests left open by a test end (their server is gone) before the next test starts, so that their
    // messages do not show in it.
    const bool ended = QTest::qWaitFor(
        [] {
            return NetDataManager::sharedInstance()->runningCount() == 0 &&
                   NetDataManager::sharedInstance()->waitingCount() == 0;
        },
        TestWaits::kLimitMs);
    KeyBoardAutoManager::keyboardManager()->stopListen();
    Keyboard::endEditing();
    ProgressHud::dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}

// Counts the "goToMainVC" posts while it lives.
class MainPosts : public QObject
{
public:
    MainPosts()
    {
        NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("goToMainVC"),
                                                        [this](const Notification&) { ++count; });
    }
    int count = 0;
};

// A house row of the sign-in reply.
inline QJsonObject houseRow(int houseId, int villageId, const QString& villageName, const QString& floor,
                            const QString& unit)
{
    return QJsonObject{{"OrganizationName", "示例物业"},
                       {"LYID", "11"},
                       {"HXName", floor},
                       {"HouseID", QString::number(houseId)},
                       {"HouseNO", QString::number(houseId)},
                       {"OwnerCellPhone", "13800000001"},
                       {"DYID", "31"},
                       {"UnitName", unit},
                       {"OrganizationID", "1"},
                       {"VillageID", QString::number(villageId)},
                       {"VillageName", villageName},
                       {"OwnerRole", "1"}};
}

// A successful resident sign-in with `houses` houses.
inline QJsonObject residentReply(int houses, const QString& userId = QStringLiteral("13800000001"))
{
    QJsonArray list;
    for (int i = 0; i < houses; ++i)
        list.append(houseRow(1200 + i, 7 + i, QStringLiteral("小区%1").arg(i + 1),
                             QStringLiteral("%1号楼").arg(i + 1), QStringLiteral("1单元")));
    const QJsonObject data{{"RowID", "101"},       {"UserID", userId}, {"UserPwd", "resPass1"},
                           {"UserName", "王建国"}, {"UserType", "10"}, {"OwnerList", list}};
    return QJsonObject{{"isSuccess", 1}, {"Result", "登录成功"}, {"Session", "S-top"}, {"Data", data}};
}

// A successful staff sign-in.
inline QJsonObject staffReply(const QString& workerId = QStringLiteral("13900000001"))
{
    const QJsonArray modules{QJsonObject{{"RowID", "23"}, {"ModuleName", "服务中心"}},
                             QJsonObject{{"RowID", "22"}, {"ModuleName", "我的维修单"}}};
    const QJsonObject data{{"RowID", "501"},       {"UserID", workerId}, {"UserPwd", "staffPass1"},
                           {"UserName", "赵师傅"}, {"UserType", "2"},    {"ModuleList", modules}};
    return QJsonObject{{"isSuccess", 1}, {"Result", "登录成功"}, {"Session", "S-staff"}, {"Data", data}};
}

inline QJsonObject estatesReply(const QJsonArray& rows)
{
    return QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", rows}};
}

// Signs the account in on a new login screen with the demo password, taking the first estate or house when
// the account has a choice; false when no one is signed in afterwards.
inline bool throughLoginScreen(ScreenTest& t, const QString& phone, bool staff)
{
    auto* login = new LoginViewController;
    t.push(login);
    if (staff)
        QTest::mouseClick(login->buttonAdmin(), Qt::LeftButton);
    login->phoneField()->setText(phone);
    login->passField()->setText(QStringLiteral("123456"));
    QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
    if (!QTest::qWaitFor([] { return ProgressHud::state() != ProgressHud::State::BusyBlocking; },
                         TestWaits::kLimitMs))
        return false;
    if (auto* picker = qobject_cast<CourtListViewController*>(t.nav()->topViewController())) {
        // The list comes, or its request ends with a message (one that was refused is not sent at all).
        if (!QTest::qWaitFor(
                [picker] {
                    return picker->tableView()->numberOfRowsInSection(0) > 0 ||
                           ProgressHud::state() == ProgressHud::State::Error;
                },
                TestWaits::kLimitMs) ||
            picker->tableView()->numberOfRowsInSection(0) == 0)
            return false;
        picker->tableView()->selectRowAtIndexPath({0, 0});
    } else if (auto* houses = qobject_cast<HousesListViewController*>(t.nav()->topViewController())) {
        houses->housesTable()->selectRowAtIndexPath({0, 0});
    }
    return ModelsManager::sharedInstance()->userType() != 0;
}

} // namespace SignIn
