/*
 * Wraps a user-scope ini QSettings as one process-wide store, made on the first call of
 * standard(), with typed readers that accept values the ini file gives back as text.
 * privateSettings() opens further ini files of the same application, each made private before it
 * is returned. Writes go to QSettings and reach the disk on its own schedule or on synchronize().
 */
#include "platform/UserDefaults.h"

#include "platform/PrivateFiles.h"

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

UserDefaults::UserDefaults()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrune"),
                 QStringLiteral("Kestrune"))
{
    // The settings file is the user's alone. Made here with its mode, it keeps it.
    PrivateFiles::makeSettingsFile(m_settings);
}

std::unique_ptr<QSettings> UserDefaults::privateSettings(const QString& name)
{
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Kestrune"), name);
    PrivateFiles::makeSettingsFile(*settings);
    return settings;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return m_settings.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = m_settings.value(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return false;
    // The ini format reads booleans back as text.
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    // Any non-zero number is true, fractions included (as integerForKey reads them).
    bool ok = false;
    // So "1", "2.5" and "-0.1" read as true, while "0", "no", "false" and any other text read as
    // false.
    const double d = text.toDouble(&ok);
    return ok && d != 0;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return 0;
    const QString text = v.toString().trimmed();
    // Only lowercase "true" maps to 1 here, as the text is not lowercased; "True" falls through
    // both parses and gives 0. "2.9" fails toLongLong, parses as a double and truncates to 2.
    if (text == QLatin1String("true"))
        return 1;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    const double d = text.toDouble(&ok);
    return ok ? qint64(d) : 0;
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings.contains(key);
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    // An invalid QVariant deletes the key instead, so contains() then answers false rather than
    // finding an empty value.
    if (!value.isValid()) {
        m_settings.remove(key);
        return;
    }
    m_settings.setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    m_settings.remove(key);
}

bool UserDefaults::synchronize()
{
    // sync() writes pending changes and rereads the file; the status afterwards reports any access
    // or format error.
    m_settings.sync();
    return m_settings.status() == QSettings::NoError;
}

QString UserDefaults::fileName() const
{
    return m_settings.fileName();
}
