// Linked into every test program (not the support library, so it always runs): before main, the program
// gets its own settings, data and cache folders and its own keychain service, so test programs running side
// by side never see each other's user defaults, database or stored secrets. The folders go when it exits.
// It also draws with the suite's own fonts, whatever else the machine has (tests/support/fonts.conf.in).

#include "platform/BuildSettings.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& isolationDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void isolateTestProgram()
{
    // Before anything starts fontconfig; programs the test starts (the app, the browser engine) inherit it.
    qputenv("FONTCONFIG_FILE", KESTRUNE_TEST_FONTS_CONF);
    const QByteArray id = qgetenv("KESTRUNE_TEST_ID");
    if (id.isEmpty())
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString base = runtime.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(runtime);
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kestrune-test-") +
                                               QString::fromLatin1(id) + QStringLiteral("-XXXXXX"));
    if (!dir->isValid())
        return;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir->filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    BuildSettings::setOverride(QStringLiteral("KeychainService"),
                               QStringLiteral("Kestrune-test-") + QString::fromLatin1(id));
    isolationDir() = std::move(dir);
}
} // namespace

Q_CONSTRUCTOR_FUNCTION(isolateTestProgram)
