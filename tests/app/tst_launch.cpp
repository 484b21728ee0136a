#include "AppDelegate.h"
#include "Application.h"
#include "BuildSettings.h"
#include "MainWindow.h"
#include "NavigationController.h"
#include "SQLiteManager.h"
#include "SuperViewController.h"
#include "ViewController.h"
#include "WebModule.h"
#include "WebViewController.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The browser engine's libraries mapped into this process.
QStringList mappedEngineLibraries()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no /proc/self/maps>")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if ((path.contains(QLatin1String("WebEngine")) || path.contains(QLatin1String("kestrune_web"))) &&
            !found.contains(path))
            found << path;
    }
    return found;
}
} // namespace

// Launching the app and showing screens without a web page never loads the browser engine: it doubles
// the start time and the memory of the app when merely linked.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void theExecutableDoesNotLinkTheEngine()
    {
        const QString app = QCoreApplication::applicationDirPath() + "/../app/kestrune";
        QVERIFY2(QFileInfo::exists(app), qPrintable(app));
        QProcess ldd;
        ldd.start("ldd", {app});
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains("libQt6Widgets"), qPrintable(libraries)); // the check sees the libraries
        QVERIFY2(!libraries.contains("WebEngine"), qPrintable(libraries));
    }

    void launchingAndScreensWithoutPagesLeaveTheEngineUnloaded()
    {
        QVERIFY(mappedEngineLibraries().isEmpty());

        // As the program's entry does it, with this test's own settings and store.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("config"));
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->setDatabasePath(dir.filePath("Base.sqlite"));
        BuildSettings::setOverride("ServerBaseURL", "http://127.0.0.1:9/");
        AppDelegate delegate;
        std::unique_ptr<MainWindow> window(
            Application::sharedApplication()->launch(&delegate, [] { return new ViewController; }));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        NavigationController* nav = window->rootViewController();
        auto* screen = new SuperViewController;
        screen->setTitle("首页");
        nav->push(screen, false);
        QCoreApplication::processEvents();
        QVERIFY(screen->isVisible());

        QVERIFY(!WebModule::isLoaded());
        QVERIFY2(mappedEngineLibraries().isEmpty(), qPrintable(mappedEngineLibraries().join(", ")));

        // The first web screen loads it, and the check above sees that.
        auto* web = new WebViewController;
        web->setUrl("about:blank");
        nav->push(web, false);
        QCoreApplication::processEvents();
        QVERIFY(WebModule::isLoaded());
        QVERIFY(web->webView());
        const QStringList loaded = mappedEngineLibraries();
        QVERIFY2(loaded.join(' ').contains("libQt6WebEngineCore"), qPrintable(loaded.join(", ")));
    }
};

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
