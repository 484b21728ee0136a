/*
 * Builds request bodies from lists of Key values. A value that should not be sent is marked
 * undefined, and jsonBody, addKeys and formBody skip those keys while copying the rest over a head
 * object or form. The signed-in records and user type come from ModelsManager. sendKeys puts the
 * keys over the common head and sends the body as JSON.
 */
#include "Common/net/RequestKeys.h"

#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"

namespace RequestKeys {
namespace {
// The user type value that isResident treats as a resident.
constexpr quint64 kResident = 10;

QJsonValue textValue(const QString& text)
{
    // An empty but non-null text is still sent; only a null one is dropped.
    return text.isNull() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(text);
}
} // namespace

Key::Key(const char* name, const QString& text) : name(QString::fromLatin1(name)), value(textValue(text)) {}

Key::Key(const char* name, qint64 number) : name(QString::fromLatin1(name)), value(QString::number(number)) {}

// A JSON null taken from a row is left out too, not sent as null.
Key::Key(const char* name, const QJsonValue& rowValue)
    : name(QString::fromLatin1(name)), value(rowValue.isNull() ? QJsonValue(QJsonValue::Undefined) : rowValue)
{
}

Key::Key(const QString& name, const QString& text) : name(name), value(textValue(text)) {}

Key positive(const char* name, qint64 number)
{
    Key key(name, number);
    // Zero and negative numbers are dropped: positive("x", 0) leaves "x" out of the body.
    if (number < 1)
        key.value = QJsonValue(QJsonValue::Undefined);
    return key;
}

Key always(const char* name, const QString& text)
{
    return Key(name, text.isNull() ? QString(QLatin1String("")) : text);
}

Key when(bool condition, Key key)
{
    if (!condition)
        key.value = QJsonValue(QJsonValue::Undefined);
    return key;
}

QJsonObject jsonBody(QJsonObject head, const QList<Key>& keys)
{
    for (const Key& key : keys) {
        // The keys are inserted in list order, and a key already in the head overwrites the head's
        // value.
        if (!key.value.isUndefined())
            head.insert(key.name, key.value);
    }
    return head;
}

void addKeys(FormFields& fields, std::initializer_list<Key> keys)
{
    for (const Key& key : keys) {
        if (!key.value.isUndefined())
            fields.set(key.name, key.value.toVariant().toString());
    }
}

FormFields formBody(const QJsonObject& head, std::initializer_list<Key> keys)
{
    FormFields fields = FormFields::fromObject(head);
    addKeys(fields, keys);
    return fields;
}

const UserInfo& resident()
{
    return ModelsManager::sharedInstance()->userInfo();
}

const WorkerInfo& staff()
{
    return ModelsManager::sharedInstance()->workerInfo();
}

qint64 userType()
{
    return qint64(ModelsManager::sharedInstance()->userType());
}

bool isResident()
{
    return ModelsManager::sharedInstance()->userType() == kResident;
}

} // namespace RequestKeys

// The head is built fresh for each call, then the keys are laid over it.
CallbackRequest* NetDataManager::sendKeys(int act, const QList<RequestKeys::Key>& keys,
                                          CallbackBlock callback)
{
    return sendJson(act, RequestKeys::jsonBody(createDicWithHead(), keys), std::move(callback));
}
