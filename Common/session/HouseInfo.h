#pragma once

#include "Common/session/RecordProperty.h"

#include <QString>

// One house of the resident, fields in the order of its table's columns.
struct HouseInfo
{
    Q_GADGET
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(qint64 houseId MEMBER houseId)
    Q_PROPERTY(QString houseNo MEMBER houseNo)
    Q_PROPERTY(qint64 floorId MEMBER floorId)
    Q_PROPERTY(QString floorName MEMBER floorName)
    Q_PROPERTY(qint64 unitId MEMBER unitId)
    Q_PROPERTY(QString unitName MEMBER unitName)
    Q_PROPERTY(qint64 courtId MEMBER courtId)
    Q_PROPERTY(QString courtName MEMBER courtName)
    Q_PROPERTY(qint64 organizationId MEMBER organizationId)
    Q_PROPERTY(QString organizationName MEMBER organizationName)
    Q_PROPERTY(qint64 canEditHouseOwner MEMBER canEditHouseOwner)

public:
    QString userId; // the owner's mobile number
    QString phone;
    qint64 houseId = 0;
    QString houseNo;
    qint64 floorId = 0;
    QString floorName;
    qint64 unitId = 0;
    QString unitName;
    qint64 courtId = 0;
    QString courtName;
    qint64 organizationId = 0;
    QString organizationName;
    qint64 canEditHouseOwner = 0; // non-zero: the resident may manage the co-owners

    static QList<RecordProperty> propertyList() { return RecordProperty::listOf(staticMetaObject); }
    QVariant valueForKey(const QString& key) const
    {
        return RecordProperty::read(staticMetaObject, this, key);
    }
    bool setValueForKey(const QString& key, const QVariant& value)
    {
        return RecordProperty::write(staticMetaObject, this, key, value);
    }

    // The house as its screens show it: estate, building and unit (and the house number when asked), each
    // isolated (see isolated()), as they are the server's texts standing together in one line.
    QString shownAddress(bool withHouseNo = false) const;

    bool operator==(const HouseInfo&) const = default;
};
