#pragma once

#include "Common/net/FormFields.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>

struct UserInfo;
struct WorkerInfo;

// A request body written as a table of keys, each with its value: an absent text (a null QString) leaves
// its key out, never sent empty or null; integers go as decimal text; a value taken from a server row goes
// as it came. The keys follow the common head in the order given (forms keep that order), and a key that
// the head has already replaces the head's value.
namespace RequestKeys {

struct Key
{
    Key(const char* name, const QString& text);
    Key(const char* name, qint64 number);
    Key(const char* name, const QJsonValue& rowValue);
    Key(const QString& name, const QString& text);

    QString name;
    QJsonValue value; // undefined: the key is left out
};

// An integer sent only when it is 1 or more.
Key positive(const char* name, qint64 number);
// A text that is always sent: an absent one goes as the empty text.
Key always(const char* name, const QString& text);
// `key` only when `condition` holds.
Key when(bool condition, Key key);

QJsonObject jsonBody(QJsonObject head, const QList<Key>& keys);
FormFields formBody(const QJsonObject& head, std::initializer_list<Key> keys);
// Adds more keys to a form, in order.
void addKeys(FormFields& fields, std::initializer_list<Key> keys);

// The signed-in records the values come from.
const UserInfo& resident();
const WorkerInfo& staff();
// The signed-in user type (10: a resident).
qint64 userType();
bool isResident();

} // namespace RequestKeys
