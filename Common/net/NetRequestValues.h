#pragma once

#include "Common/net/FormFields.h"

#include <QJsonObject>
#include <QString>

// How request methods put values into a body: a text that is absent (a null QString) leaves its key out,
// never sent empty or null; integers go as decimal text.
namespace NetRequestValues {

inline QString number(qint64 value)
{
    return QString::number(value);
}

inline void setText(QJsonObject& body, const QString& key, const QString& value)
{
    if (!value.isNull())
        body.insert(key, value);
}

inline void setText(FormFields& body, const QString& key, const QString& value)
{
    if (!value.isNull())
        body.set(key, value);
}

// A text that is always sent: an absent one goes as the empty text.
inline QString orEmpty(const QString& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

} // namespace NetRequestValues
