/*
 * Holds one estate as a plain value type whose two fields are reachable by name through Qt's
 * meta-object, so records can be read and written by key.
 */
#pragma once

#include "Common/session/RecordProperty.h"

#include <QString>

// One estate a staff member may work in ("VillageID", "VillageName" on the wire).
struct CourtInfo
{
    Q_GADGET
    Q_PROPERTY(qint64 courtId MEMBER courtId)
    Q_PROPERTY(QString courtName MEMBER courtName)

public:
    qint64 courtId = 0;
    QString courtName;

    static QList<RecordProperty> propertyList() { return RecordProperty::listOf(staticMetaObject); }
    QVariant valueForKey(const QString& key) const
    {
        return RecordProperty::read(staticMetaObject, this, key);
    }
    bool setValueForKey(const QString& key, const QVariant& value)
    {
        return RecordProperty::write(staticMetaObject, this, key, value);
    }

    // The defaulted comparison checks both fields, so two records are equal only when both their
    // id and their name match.
    bool operator==(const CourtInfo&) const = default;
};
