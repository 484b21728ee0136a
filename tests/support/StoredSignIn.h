#pragma once

#include "Common/session/CourtInfo.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/session/UserInfo.h"
#include "Common/session/WorkerInfo.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QList>
#include <QString>

// What an earlier run leaves for a launch: a signed-in account in the store at a given path and the user
// defaults the launch reads (the account's type, the guide seen). The launch tests start the app on it.
namespace StoredSignIn {

// The resident of those tests: 王芳, signed in, living in house 301 of 翠湖花园 (estate 7).
inline UserInfo resident(const QString& session = QStringLiteral("stored-session"))
{
    UserInfo user;
    user.isLogin = true;
    user.userId = QStringLiteral("13800000001");
    user.name = QStringLiteral("王芳");
    user.session = session;
    user.userType = 10;
    user.currentHouseId = 301;
    user.currentCourtId = 7;
    return user;
}

// The resident's house.
inline HouseInfo houseOf(const UserInfo& user)
{
    HouseInfo house;
    house.userId = user.userId;
    house.houseId = user.currentHouseId;
    house.courtId = user.currentCourtId;
    house.courtName = QStringLiteral("翠湖花园");
    house.floorName = QStringLiteral("3栋");
    house.unitName = QStringLiteral("2单元");
    house.houseNo = QStringLiteral("301");
    return house;
}

namespace detail {
inline SQLiteManager* freshStore(const QString& databasePath)
{
    SQLiteManager* store = SQLiteManager::sharedInstance();
    store->closeDB();
    QFile::remove(databasePath);
    store->setDatabasePath(databasePath);
    store->initDatabase();
    return store;
}

// The store closed, the defaults on disk and the session manager forgotten, so the launch (in this process or
// a child's) reads everything back.
inline void leaveForTheLaunch(SQLiteManager* store, int loginUserType)
{
    UserDefaults::standard().setInteger(QStringLiteral("loginUserType"), loginUserType);
    UserDefaults::standard().setBool(QStringLiteral("isFirstIn"), true);
    UserDefaults::standard().synchronize();
    store->closeDB();
    ModelsManager::destroyInstance();
}
} // namespace detail

// A fresh store at `databasePath` holding the signed-in resident and the houses; false when the record
// could not be saved.
inline bool storeResident(const QString& databasePath, const UserInfo& user, const QList<HouseInfo>& houses)
{
    SQLiteManager* store = detail::freshStore(databasePath);
    const bool saved = store->saveUser(user);
    store->saveHouses(houses);
    detail::leaveForTheLaunch(store, int(user.userType));
    return saved;
}

// A fresh store at `databasePath` holding the signed-in staff member and the estates.
inline bool storeStaff(const QString& databasePath, const WorkerInfo& worker, const QList<CourtInfo>& courts)
{
    SQLiteManager* store = detail::freshStore(databasePath);
    const bool saved = store->saveWorker(worker);
    store->saveCourts(courts);
    detail::leaveForTheLaunch(store, int(worker.userType));
    return saved;
}

} // namespace StoredSignIn
