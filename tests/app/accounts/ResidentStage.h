#pragma once

// A resident signed in with one house, stored as the sign-in stores it (record in the local store, password
// and session in the keychain), and a fixture server the app talks to.

#include "tests/app/SignInFixture.h"

namespace ResidentStage {

inline HouseInfo house(qint64 canEditHouseOwner)
{
    HouseInfo h;
    h.houseId = 1201;
    h.courtId = 7;
    h.courtName = QStringLiteral("翠湖花园");
    h.floorName = QStringLiteral("3号楼");
    h.unitName = QStringLiteral("2单元");
    h.userId = QStringLiteral("13800000001");
    h.canEditHouseOwner = canEditHouseOwner;
    return h;
}

// `currentHouse`: whether the record's current house is one of the session's houses.
inline void signIn(qint64 canEditHouseOwner = 1, bool currentHouse = true)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    models->setUserType(10);
    models->setHousesArray({house(canEditHouseOwner)});
    UserInfo& user = models->userInfo();
    user.dbId = 101;
    user.isLogin = true;
    user.userId = QStringLiteral("13800000001");
    user.password = QStringLiteral("oldPass1");
    user.session = QStringLiteral("S-resident");
    user.name = QStringLiteral("王建国");
    user.rememberPass = true;
    user.currentHouseId = currentHouse ? 1201 : 0;
    user.currentCourtId = currentHouse ? 7 : 0;
    SQLiteManager::sharedInstance()->saveUser(user);
}

// The local store's file and its journal, as bytes.
inline QByteArray storeBytes(const QTemporaryDir& dir)
{
    QByteArray bytes;
    for (const QString& name : {QStringLiteral("Base.sqlite"), QStringLiteral("Base.sqlite-wal")}) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

inline QString storedSecret(const QString& property)
{
    return CredentialStore::shared()
        .read(SQLiteManager::credentialKey(SQLiteManager::kTableUser, property))
        .value;
}

} // namespace ResidentStage
