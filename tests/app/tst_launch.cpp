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

#include <algorithm>

namespace {
// Libraries mapped into this process whose path contains one of `parts`.
QStringList mappedLibraries(const QStringList& parts)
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
        const bool wanted = std::any_of(parts.begin(), parts.end(),
                                        [&path](const QString& part) { return path.contains(part); });
        if (wanted && !found.contains(path))
            found << path;
    }
    return found;
}

// The browser engine's libraries mapped into this process.
QStringList mappedEngineLibraries()
{
    return mappedLibraries({QStringLiteral("WebEngine"), QStringLiteral("kestrune_web")});
}

// Qt SQL and its driver plugins mapped into this process.
QStringList mappedQtSql()
{
    return mappedLibraries({QStringLiteral("libQt6Sql"), QStringLiteral("sqldrivers")});
}
} // namespace

// Launching the app and showing screens without a web page never loads the browser engine: it doubles
// the start time and the memory of the app when merely linked. Nor does the launch load Qt SQL: its driver
// plugin is looked up and loaded when the store opens; the store uses SQLite directly.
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

    void theExecutableLinksSQLiteButNotQtSql()
    {
        const QString app = QCoreApplication::applicationDirPath() + "/../app/kestrune";
        QVERIFY2(QFileInfo::exists(app), qPrintable(app));
        QProcess ldd;
        ldd.start("ldd", {app});
        QVERIFY(ldd.waitForFinished(30000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY2(libraries.contains("libsqlite3"), qPrintable(libraries));
        QVERIFY2(!libraries.contains("Qt6Sql"), qPrintable(libraries));
    }

    void launchingOpensTheStoreWithoutQtSql()
    {
        QVERIFY2(mappedQtSql().isEmpty(), qPrintable(mappedQtSql().join(", ")));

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

        // The launch did open the store, and the check sees SQLite's own library.
        QVERIFY(SQLiteManager::sharedInstance()->isOpen());
        QCOMPARE(SQLiteManager::sharedInstance()->databasePath(), dir.filePath("Base.sqlite"));
        QVERIFY(QFileInfo::exists(dir.filePath("Base.sqlite")));
        QVERIFY(!mappedLibraries({QStringLiteral("libsqlite3")}).isEmpty());
        QVERIFY2(mappedQtSql().isEmpty(), qPrintable(mappedQtSql().join(", ")));
        SQLiteManager::sharedInstance()->closeDB();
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
