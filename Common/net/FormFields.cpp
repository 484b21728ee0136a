/*
 * Holds a form's text fields as ordered name and value pairs and writes them as a URL-encoded
 * body; lookups scan by exact name, and set keeps each name once, so the first match found is the
 * only one.
 */
#include "Common/net/FormFields.h"

#include <QUrl>

FormFields FormFields::fromObject(const QJsonObject& object)
{
    FormFields fields;
    // QJsonObject walks its keys in sorted order, so fields taken from a dictionary come out
    // sorted by name.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString())
            fields.set(it.key(), it.value().toString());
    }
    return fields;
}

void FormFields::set(const QString& name, const QString& value)
{
    for (auto& field : m_fields) {
        if (field.first == name) {
            field.second = value;
            return;
        }
    }
    m_fields.append({name, value});
}

bool FormFields::contains(const QString& name) const
{
    for (const auto& field : m_fields) {
        if (field.first == name)
            return true;
    }
    return false;
}

QString FormFields::value(const QString& name) const
{
    for (const auto& field : m_fields) {
        if (field.first == name)
            return field.second;
    }
    return {};
}

void FormFields::remove(const QString& name)
{
    m_fields.removeIf([&](const auto& field) { return field.first == name; });
}

QByteArray FormFields::urlEncoded() const
{
    QByteArray body;
    for (const auto& [name, value] : m_fields) {
        // No fields give an empty body; a separator goes only between pairs.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name);
        body += '=';
        body += QUrl::toPercentEncoding(value);
    }
    return body;
}
