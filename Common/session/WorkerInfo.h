#pragma once

#include "Common/session/RecordProperty.h"

#include <QString>

#include <optional>

struct CourtInfo;

// The staff account of the session, fields in the order of its table's columns. The password and the
// session string are kept in the credential store, not in the table.
struct WorkerInfo
{
    Q_GADGET
    Q_PROPERTY(qint64 dbId MEMBER dbId)
    Q_PROPERTY(bool isLogin MEMBER isLogin)
    Q_PROPERTY(QString workerId MEMBER workerId)
    Q_PROPERTY(QString password MEMBER password)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString duty MEMBER duty)
    Q_PROPERTY(quint64 userType MEMBER userType)
    Q_PROPERTY(qint64 courtId MEMBER courtId)
    Q_PROPERTY(QString courtName MEMBER courtName)
    Q_PROPERTY(qint64 departId MEMBER departId)
    Q_PROPERTY(qint64 organizationId MEMBER organizationId)
    Q_PROPERTY(QString organizationName MEMBER organizationName)
    Q_PROPERTY(QString photo MEMBER photo)
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(QString qq MEMBER qq)
    Q_PROPERTY(QString weChat MEMBER weChat)
    Q_PROPERTY(QString address MEMBER address)
    Q_PROPERTY(qint64 salary MEMBER salary)
    Q_PROPERTY(bool rememberPass MEMBER rememberPass)
    Q_PROPERTY(QString session MEMBER session)

public:
    qint64 dbId = 0;
    bool isLogin = false;
    QString workerId;
    QString password; // never logged
    QString name;
    QString duty;
    quint64 userType = 0;
    qint64 courtId = 0; // the current estate, sent as "VillageID"
    QString courtName;
    qint64 departId = 0;
    qint64 organizationId = 0;
    QString organizationName;
    QString photo;
    QString phone;
    QString qq;
    QString weChat;
    QString address;
    qint64 salary = 0;
    bool rememberPass = false;
    QString session; // never logged

    // The session's estate whose courtId is this record's courtId; nullopt when none matches.
    std::optional<CourtInfo> currentCourt() const;

    static QList<RecordProperty> propertyList() { return RecordProperty::listOf(staticMetaObject); }
    QVariant valueForKey(const QString& key) const
    {
        return RecordProperty::read(staticMetaObject, this, key);
    }
    bool setValueForKey(const QString& key, const QVariant& value)
    {
        return RecordProperty::write(staticMetaObject, this, key, value);
    }

    bool operator==(const WorkerInfo&) const = default;
};
