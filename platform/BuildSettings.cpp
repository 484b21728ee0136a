/*
 * Looks up build settings by name. A run-time override table is checked first, then the compiled
 * default entries; with neither, the result is an empty string. Overrides come from direct calls
 * or from environment variables, whose names are built from each known setting name. The override
 * table is a function-local static, made on first use and shared by every caller in the process.
 */
#include "platform/BuildSettings.h"

#include "BuildSettingsDefaults.h"

#include <QHash>

namespace {
QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> table;
    return table;
}

// Turns a camel-case name into upper snake case. For example "ServerBaseURL": 'B' and 'U' follow
// lowercase letters and so get '_'. 'R' follows 'U' and is followed by 'L', so it gets none, and
// the result is SERVER_BASE_URL.
QString environmentName(const QString& name)
{
    // "ServerBaseURL" -> "KESTRUNE_SERVER_BASE_URL"
    QString snake;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // An uppercase letter starts a word when the letter before it is lowercase, or when it
        // starts a new word after a run of capitals. By the first rule the 'B' in "MiB" follows
        // 'i', which yields "_MI_B".
        const bool boundary = i > 0 && c.isUpper() &&
                              (name.at(i - 1).isLower() || (i + 1 < name.size() && name.at(i + 1).isLower()));
        if (boundary)
            snake += QLatin1Char('_');
        snake += c.toUpper();
    }
    // A unit stays whole: "ReplySizeLimitMiB" -> "KESTRUNE_REPLY_SIZE_LIMIT_MIB", as CMake names it.
    if (snake.endsWith(QLatin1String("_MI_B")))
        snake.replace(snake.size() - 5, 5, QStringLiteral("_MIB"));
    return QStringLiteral("KESTRUNE_") + snake;
}
} // namespace

namespace BuildSettings {

QString value(const QString& name)
{
    // An override wins even for a name that has no default, and an override with an empty value
    // hides the default.
    const auto it = overrides().constFind(name);
    if (it != overrides().constEnd())
        return it.value();
    for (const auto& entry : BuildSettingsDefaults::entries) {
        if (name == QLatin1String(entry.name))
            return QString::fromUtf8(entry.value);
    }
    // An unknown name with no override gives a null QString.
    return {};
}

bool isKnown(const QString& name)
{
    for (const auto& entry : BuildSettingsDefaults::entries) {
        if (name == QLatin1String(entry.name))
            return true;
    }
    return false;
}

QStringList names()
{
    QStringList list;
    for (const auto& entry : BuildSettingsDefaults::entries)
        list << QString::fromUtf8(entry.name);
    return list;
}

void setOverride(const QString& name, const QString& value)
{
    // Inserting again replaces the earlier override for that name.
    overrides().insert(name, value);
}
void clearOverride(const QString& name)
{
    overrides().remove(name);
}
void clearOverrides()
{
    overrides().clear();
}

void applyEnvironmentOverrides()
{
    for (const QString& name : names()) {
        const QByteArray env = qgetenv(environmentName(name).toLatin1().constData());
        // An unset or empty variable adds nothing and leaves an existing override in place, so the
        // environment cannot set a setting to empty.
        if (!env.isEmpty())
            setOverride(name, QString::fromUtf8(env));
    }
}

} // namespace BuildSettings
