#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <optional>

// One property of a session record as the local store sees it: its name and its kind. The records are
// Q_GADGETs, so the list comes from their meta-object in declaration order and values are read and written
// by name; one generic save and fetch then serve every record class.
//
// Texts are QString, where a null QString is "absent" and a non-null empty one is the empty text. Lists and
// dictionaries are std::optional, so an absent list stays apart from an empty one.
struct RecordProperty
{
    enum class Kind { Text, List, Dictionary, Flag, Int32, Int64, UInt64, Double, Unsupported };

    QString name;
    Kind kind = Kind::Unsupported;

    // Properties of a record class in declaration order.
    static QList<RecordProperty> listOf(const QMetaObject& meta);
    // Reads or writes a property of the record at `gadget` (an instance of the class of `meta`). A write
    // with a value of another type is converted when the kinds allow it; false when the name is unknown or
    // the value does not fit.
    static QVariant read(const QMetaObject& meta, const void* gadget, const QString& name);
    static bool write(const QMetaObject& meta, void* gadget, const QString& name, const QVariant& value);

    static Kind kindOf(QMetaType type);
};

using OptionalList = std::optional<QJsonArray>;
using OptionalDictionary = std::optional<QJsonObject>;

// The empty text, kept apart from the null (absent) QString.
inline QString emptyText()
{
    return QString(QLatin1String(""));
}
