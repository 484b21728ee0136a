#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

// The text fields of a form request, in the order they were set. Setting a name that is already there
// replaces its value in place (a request method's own "VillageID" replaces the common head's).
class FormFields
{
public:
    FormFields() = default;
    // The text members of a dictionary (the common head); members of another type are skipped.
    static FormFields fromObject(const QJsonObject& object);

    void set(const QString& name, const QString& value);
    bool contains(const QString& name) const;
    QString value(const QString& name) const;
    void remove(const QString& name);

    qsizetype size() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.isEmpty(); }
    const QList<std::pair<QString, QString>>& fields() const { return m_fields; }

    // "application/x-www-form-urlencoded": every name and value percent-encoded in full, so "+", "&", "=",
    // "#", "%" and non-ASCII text arrive as typed.
    QByteArray urlEncoded() const;

private:
    QList<std::pair<QString, QString>> m_fields;
};
