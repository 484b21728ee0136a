#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// Small persistent values of the app (flags, the last user type, cached lists), kept in the user's settings
// file. Secrets never go here: they belong in the CredentialStore.
class UserDefaults
{
public:
    static UserDefaults& standard();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    bool contains(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void removeObjectForKey(const QString& key);
    bool synchronize();

    // Where the values are kept (tests look into it).
    QString fileName() const;

    // Another settings file of the app beside the standard one, by name ("Device" keeps the installation's
    // push identity), made the user's alone as the standard one is, before anything is written to it. Each
    // call opens the file afresh, so it follows QSettings::setPath().
    static std::unique_ptr<QSettings> privateSettings(const QString& name);

private:
    UserDefaults();
    QSettings m_settings;
};
