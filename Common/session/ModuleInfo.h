/*
 * Describes one granted staff module as a Q_GADGET with two properties, so RecordProperty can
 * list, read and write its fields by name through the static meta-object, and SQLiteManager can
 * save it without code of its own.
 */
#pragma once

#include "Common/session/RecordProperty.h"

#include <QString>

// One staff function granted to the account (the module row's "RowID" and "ModuleName").
struct ModuleInfo
{
    Q_GADGET
    Q_PROPERTY(qint64 moduleId MEMBER moduleId)
    Q_PROPERTY(QString moduleName MEMBER moduleName)

public:
    qint64 moduleId = 0;
    QString moduleName;

    static QList<RecordProperty> propertyList() { return RecordProperty::listOf(staticMetaObject); }
    QVariant valueForKey(const QString& key) const
    {
        return RecordProperty::read(staticMetaObject, this, key);
    }
    bool setValueForKey(const QString& key, const QVariant& value)
    {
        return RecordProperty::write(staticMetaObject, this, key, value);
    }

    bool operator==(const ModuleInfo&) const = default;
};
