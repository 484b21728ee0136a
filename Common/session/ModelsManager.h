#pragma once

#include "Common/session/CourtInfo.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModuleInfo.h"
#include "Common/session/UserInfo.h"
#include "Common/session/WorkerInfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// The in-memory session: who is signed in, the records, houses, estates and granted modules, the push
// registration id and marks, the unread table and the advertisements. Main thread only.
class ModelsManager : public QObject
{
    Q_OBJECT
public:
    static ModelsManager* sharedInstance();
    static void destroyInstance();

    // The records are never absent: a fresh session holds empty ones. The references stay valid until the
    // record is replaced with setUserInfo / setWorkerInfo; change fields in place, then save through
    // SQLiteManager.
    UserInfo& userInfo() { return m_userInfo; }
    void setUserInfo(const UserInfo& info) { m_userInfo = info; }
    WorkerInfo& workerInfo() { return m_workerInfo; }
    void setWorkerInfo(const WorkerInfo& info) { m_workerInfo = info; }

    // 10 resident, 2 staff, 0 nobody signed in.
    quint64 userType() const { return m_userType; }
    void setUserType(quint64 type) { m_userType = type; }

    // Setting the houses or the estates also rewrites their table in the local store; lists just read from
    // the store are set without writing them back.
    const QList<HouseInfo>& housesArray() const { return m_housesArray; }
    void setHousesArray(const QList<HouseInfo>& houses);
    void setHousesArrayFromStore(const QList<HouseInfo>& houses) { m_housesArray = houses; }
    const QList<CourtInfo>& courtsArray() const { return m_courtsArray; }
    void setCourtsArray(const QList<CourtInfo>& courts);
    void setCourtsArrayFromStore(const QList<CourtInfo>& courts) { m_courtsArray = courts; }
    const QList<ModuleInfo>& moduleArray() const { return m_moduleArray; }
    void setModuleArray(const QList<ModuleInfo>& modules) { m_moduleArray = modules; }

    QString pushTocken() const { return m_pushTocken; }
    void setPushTocken(const QString& tocken) { m_pushTocken = tocken; }

    // Marks of received pushes of the resident, keyed by type number text ("3", "5", "6"). nullptr while
    // the resident record has no user id; otherwise loaded from the user default "pushInfo<userId>" on
    // first read. Change it in place, then savePushInfo().
    QVariantMap* pushInfo();
    void setPushInfo(const std::optional<QVariantMap>& info);
    void savePushInfo();

    // The unread table ("Amount1" to "Amount8"); nullptr before the first poll and after sign-out. Screens
    // that clear a counter remove its key in place.
    QJsonObject* noReadInfo() { return m_noReadInfo ? &*m_noReadInfo : nullptr; }
    void setNoReadInfo(const std::optional<QJsonObject>& info) { m_noReadInfo = info; }
    // The unread table from a reply's "Data": an object becomes the table, anything else an empty table.
    void setNoReadInfoWithData(const QJsonValue& data);
    // A counter of the unread table ("Amount<n>"); 0 when missing, not a number, or there is no table.
    qint64 noReadAmount(int n) const;

    const QJsonArray& adArray() const { return m_adArray; }
    void setAdArray(const QJsonArray& ads) { m_adArray = ads; }
    // The advertisements from a reply's "Data": a list replaces them; anything else (not a list, missing)
    // leaves them as they are.
    void setAdArrayWithData(const QJsonValue& data)
    {
        if (data.isArray())
            m_adArray = data.toArray();
    }
    // The advertisements whose "ADType" is `type`, in list order.
    QJsonArray adInfoWithType(qint64 type) const;

    // True when a granted module has this id.
    bool existModuleWithId(qint64 moduleId) const;

private:
    ModelsManager() = default;

    UserInfo m_userInfo;
    WorkerInfo m_workerInfo;
    quint64 m_userType = 0;
    QList<HouseInfo> m_housesArray;
    QList<CourtInfo> m_courtsArray;
    QList<ModuleInfo> m_moduleArray;
    QString m_pushTocken;
    std::optional<QVariantMap> m_pushInfo;
    QString m_pushInfoUserId; // whose marks m_pushInfo holds
    std::optional<QJsonObject> m_noReadInfo;
    QJsonArray m_adArray;
};
