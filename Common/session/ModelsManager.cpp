/*
 * Implements the session singleton's out-of-line members: lazy creation and teardown of the one
 * instance, house and estate setters that also rewrite their tables through SQLiteManager, push
 * marks kept per resident in user defaults, and lookups over the unread table, advertisements and
 * granted modules. Push marks are loaded on first read and tagged with the user id they were
 * loaded for, so switching accounts drops them before they are reused.
 */
#include "Common/session/ModelsManager.h"

#include "Common/net/JsonReading.h"
#include "Common/session/SQLiteManager.h"
#include "platform/UserDefaults.h"

namespace {
ModelsManager* s_instance = nullptr;

QString pushInfoKey(const QString& userId)
{
    return QStringLiteral("pushInfo%1").arg(userId);
}
} // namespace

// Made on first use; after destroyInstance the next call builds a fresh, empty session.
ModelsManager* ModelsManager::sharedInstance()
{
    if (!s_instance)
        s_instance = new ModelsManager;
    return s_instance;
}

void ModelsManager::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void ModelsManager::setHousesArray(const QList<HouseInfo>& houses)
{
    // The list is replaced before the save, and the save's result is not checked, so memory holds
    // the new houses whatever the store reports.
    m_housesArray = houses;
    // The first call may create the store, since SQLiteManager::sharedInstance opens its database
    // when it is made.
    SQLiteManager::sharedInstance()->saveHouses(m_housesArray);
}

void ModelsManager::setCourtsArray(const QList<CourtInfo>& courts)
{
    m_courtsArray = courts;
    SQLiteManager::sharedInstance()->saveCourts(m_courtsArray);
}

QVariantMap* ModelsManager::pushInfo()
{
    const QString userId = m_userInfo.userId;
    if (userId.isEmpty())
        return nullptr;
    // Marks belong to one resident: another account signing in must not see or overwrite them.
    if (m_pushInfo && m_pushInfoUserId != userId)
        m_pushInfo.reset();
    if (!m_pushInfo) {
        const QVariant stored = UserDefaults::standard().objectForKey(pushInfoKey(userId));
        // A missing key or a stored value that is not a map starts the marks as an empty map.
        m_pushInfo = stored.metaType() == QMetaType::fromType<QVariantMap>() ? stored.toMap() : QVariantMap();
        m_pushInfoUserId = userId;
    }
    // Points into m_pushInfo and stays valid until setPushInfo, a reload for another user id, or
    // destroyInstance.
    return &*m_pushInfo;
}

void ModelsManager::setPushInfo(const std::optional<QVariantMap>& info)
{
    m_pushInfo = info;
    // Tagging with the current user id stops pushInfo() from dropping this value; passing nullopt
    // makes the next read load from user defaults again.
    m_pushInfoUserId = m_userInfo.userId;
}

void ModelsManager::savePushInfo()
{
    QVariantMap* info = pushInfo();
    if (!info)
        return;
    // The key uses the same user id that pushInfo() just checked, so the marks are saved under the
    // signed-in resident.
    UserDefaults::standard().setObject(pushInfoKey(m_userInfo.userId), *info);
    UserDefaults::standard().synchronize();
}

void ModelsManager::setNoReadInfoWithData(const QJsonValue& data)
{
    m_noReadInfo = data.isObject() ? data.toObject() : QJsonObject();
}

qint64 ModelsManager::noReadAmount(int n) const
{
    if (!m_noReadInfo)
        return 0;
    // For n = 3 this reads the key "Amount3".
    return intOf(m_noReadInfo->value(QStringLiteral("Amount%1").arg(n)));
}

QJsonArray ModelsManager::adInfoWithType(qint64 type) const
{
    QJsonArray result;
    for (const QJsonValue& ad : m_adArray) {
        // Entries that are not objects are skipped.
        if (ad.isObject() && codeOf(ad.toObject().value(QLatin1String("ADType"))) == type)
            result.append(ad);
    }
    return result;
}

bool ModelsManager::existModuleWithId(qint64 moduleId) const
{
    for (const ModuleInfo& module : m_moduleArray) {
        if (module.moduleId == moduleId)
            return true;
    }
    return false;
}
