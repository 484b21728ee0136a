/*
 * Finds and loads one plugin library on demand. Candidate paths come from an environment override,
 * or else from two folders relative to the executable. instance() tries them in order and keeps
 * the first root object that loads. On failure it records and logs every path tried with its
 * reason, and does not remember the failure, so the next call tries again.
 */
#include "platform/PluginModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPluginLoader>

Q_LOGGING_CATEGORY(lcModules, "kestrune.platform")

PluginModule::PluginModule(const char* environmentVariable, const char* baseName, const char* description)
    : m_environmentVariable(environmentVariable), m_baseName(baseName), m_description(description)
{
}

QString PluginModule::fileName() const
{
#if defined(Q_OS_WIN)
    // For base name "kestrune_web": "kestrune_web.dll" on Windows, "libkestrune_web.so" elsewhere.
    return QLatin1String(m_baseName) + QStringLiteral(".dll");
#else
    return QStringLiteral("lib") + QLatin1String(m_baseName) + QStringLiteral(".so");
#endif
}

QStringList PluginModule::candidatePaths() const
{
    const QString override = qEnvironmentVariable(m_environmentVariable);
    // A set override is the only place looked, with no fallback to the module folders.
    if (!override.isEmpty())
        return {override};
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {appDir.filePath(QStringLiteral("../modules/") + fileName()),
            appDir.filePath(QStringLiteral("modules/") + fileName())};
}

QString PluginModule::existingPath() const
{
    for (const QString& path : candidatePaths()) {
        if (QFileInfo::exists(path))
            return QFileInfo(path).canonicalFilePath();
    }
    return {};
}

QObject* PluginModule::instance()
{
    if (m_instance)
        return m_instance;
    const QStringList candidates = candidatePaths();
    QStringList tried;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            tried << path;
            continue;
        }
        // The loader stays for the whole run: a module is never unloaded once objects of it exist.
        auto* loader = new QPluginLoader(QFileInfo(path).canonicalFilePath(), QCoreApplication::instance());
        if (QObject* root = loader->instance()) {
            m_instance = root;
            m_error.clear();
            qCInfo(lcModules) << m_description << "loaded from" << loader->fileName();
            return root;
        }
        // Missing files are listed by path alone, and files that failed to load are listed with
        // the loader's reason.
        tried << path + QStringLiteral(" (") + loader->errorString() + QLatin1Char(')');
        delete loader;
    }
    m_error =
        QLatin1String(m_description) + QStringLiteral(" not found: ") + tried.join(QStringLiteral(", "));
    qCWarning(lcModules).noquote() << m_error;
    return nullptr;
}
