/*
 * Saves grabs of widgets as PNG files in a folder taken from the environment or a build default,
 * first failing the test when widgets are styled one by one.
 */
#include "tests/support/Screenshot.h"

#include "tests/support/StyleSheetCheck.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString screenshotsDirectory()
{
    const QByteArray env = qgetenv("KESTRUNE_SCREENS_DIR");
    // A variable that is set but empty also falls back to the default folder.
    return env.isEmpty() ? QStringLiteral(KESTRUNE_SCREENS_DEFAULT_DIR) : QString::fromLocal8Bit(env);
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    failOnWidgetsStyledOneByOne(widget, __FILE__, __LINE__);
    const QString dir = screenshotsDirectory();
    // mkpath creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return {};
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    return widget->grab().save(path, "PNG") ? path : QString();
}
