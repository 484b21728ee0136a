/*
 * Maps gadget property types to the store's kinds, and reads and writes gadget properties by name
 * through the meta-object. Every write goes through converted, which brings the value to the
 * property's own type or refuses it. write then deals with the case where a null text and an empty
 * text compare equal before it assigns.
 */
#include "Common/session/RecordProperty.h"

#include <QMetaProperty>

// Plain types are matched by their id. The two optional aliases have no fixed id, so they are
// compared by meta type afterwards. Anything else, such as a QStringList, is Unsupported.
RecordProperty::Kind RecordProperty::kindOf(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::Bool:
        return Kind::Flag;
    case QMetaType::Int:
        return Kind::Int32;
    case QMetaType::LongLong:
        return Kind::Int64;
    case QMetaType::ULongLong:
        return Kind::UInt64;
    case QMetaType::Double:
        return Kind::Double;
    default:
        break;
    }
    if (type == QMetaType::fromType<OptionalList>())
        return Kind::List;
    if (type == QMetaType::fromType<OptionalDictionary>())
        return Kind::Dictionary;
    return Kind::Unsupported;
}

QList<RecordProperty> RecordProperty::listOf(const QMetaObject& meta)
{
    QList<RecordProperty> list;
    // Starting at propertyOffset leaves out properties of base classes.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        list.append({QString::fromLatin1(p.name()), kindOf(p.metaType())});
    }
    return list;
}

QVariant RecordProperty::read(const QMetaObject& meta, const void* gadget, const QString& name)
{
    const int index = meta.indexOfProperty(name.toLatin1().constData());
    // An unknown name gives an invalid QVariant.
    if (index < 0)
        return {};
    return meta.property(index).readOnGadget(gadget);
}

namespace {
// Brings a value to the property's own type; nullopt when it cannot be done without guessing.
std::optional<QVariant> converted(const QMetaProperty& p, const QVariant& value)
{
    const QMetaType target = p.metaType();
    // A value that already has the right type is returned unchanged, before any kind check.
    if (value.metaType() == target)
        return value;
    switch (RecordProperty::kindOf(target)) {
    case RecordProperty::Kind::List:
        // An invalid value means absent: the result holds a nullopt, which stays distinct from an
        // empty list.
        if (!value.isValid())
            return QVariant::fromValue(OptionalList());
        if (value.metaType() == QMetaType::fromType<QJsonArray>())
            return QVariant::fromValue(OptionalList(value.toJsonArray()));
        if (value.metaType() == QMetaType::fromType<QVariantList>())
            return QVariant::fromValue(OptionalList(QJsonArray::fromVariantList(value.toList())));
        return std::nullopt;
    case RecordProperty::Kind::Dictionary:
        if (!value.isValid())
            return QVariant::fromValue(OptionalDictionary());
        if (value.metaType() == QMetaType::fromType<QJsonObject>())
            return QVariant::fromValue(OptionalDictionary(value.toJsonObject()));
        if (value.metaType() == QMetaType::fromType<QVariantMap>())
            return QVariant::fromValue(OptionalDictionary(QJsonObject::fromVariantMap(value.toMap())));
        return std::nullopt;
    case RecordProperty::Kind::Text:
        // An invalid value becomes the null QString, meaning absent. A valid value falls through
        // to QVariant::convert below.
        if (!value.isValid())
            return QVariant(QString());
        break;
    case RecordProperty::Kind::Unsupported:
        return std::nullopt;
    default:
        break;
    }
    // Flags and numbers are converted by QVariant; for example, the text "12" written to a qint64
    // gives 12, and a failed conversion gives nullopt.
    QVariant copy = value;
    if (!copy.convert(target))
        return std::nullopt;
    return copy;
}
} // namespace

bool RecordProperty::write(const QMetaObject& meta, void* gadget, const QString& name, const QVariant& value)
{
    const int index = meta.indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return false;
    const QMetaProperty p = meta.property(index);
    const std::optional<QVariant> v = converted(p, value);
    if (!v)
        return false;
    if (kindOf(p.metaType()) == Kind::Text && v->toString().isEmpty()) {
        // A MEMBER property is only assigned when the value compares different, and QString compares the
        // empty and the null text equal: pass through another text so the kind of emptiness is kept.
        p.writeOnGadget(gadget, QVariant(QStringLiteral(" ")));
    }
    // Returns writeOnGadget's result, so the call is false whenever the meta-property cannot be
    // written.
    return p.writeOnGadget(gadget, *v);
}
