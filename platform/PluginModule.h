#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QPluginLoader;

// One of the app's own plugins (build/modules/), loaded on first use and kept for the whole run: it is
// looked for at the file named by an environment variable when that is set, else as "modules/<file>" next
// to the executable's folder or inside it. A failed load is logged and tried again at the next use.
class PluginModule
{
public:
    // `environmentVariable` names the override, `baseName` the library ("kestrune_web"), `description` what
    // the log calls it ("web module").
    PluginModule(const char* environmentVariable, const char* baseName, const char* description);

    // The plugin's root object, loading it now if it is not loaded yet; nullptr when it cannot be.
    QObject* instance();

    bool isLoaded() const { return m_instance != nullptr; }
    // Why the last load failed (empty when it did not).
    QString errorString() const { return m_error; }
    // The library's file name on this platform.
    QString fileName() const;
    // Where the library is looked for, in order.
    QStringList candidatePaths() const;
    // The first candidate that exists; empty when none does.
    QString existingPath() const;

private:
    const char* m_environmentVariable;
    const char* m_baseName;
    const char* m_description;
    QObject* m_instance = nullptr;
    QString m_error;
};
