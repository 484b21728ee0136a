#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "Common/views/SuperViewController.h"
#include "Common/web/WebViewController.h"
#include "app/home/HomeScreens.h"
#include "app/home/MainViewController.h"
#include "app/start/AppDelegate.h"
#include "app/start/ViewController.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/NetModule.h"
#include "platform/ProgressHud.h"
#include "platform/UserDefaults.h"
#include "platform/WebModule.h"
#include "tests/support/MappedLibraries.h"
#include "tests/support/StoredSignIn.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The browser engine's libraries mapped into this process.
QStringList mappedEngineLibraries()
{
    return mappedLibraries({QStringLiteral("WebEngine"), QStringLiteral("kestrune_web")});
}

// Qt Network and the network module mapped into this process.
QStringList mappedNetworkLibraries()
{
    return mappedLibraries({QStringLiteral("libQt6Network"), QStringLiteral("kestrune_net")});
}

// Qt SQL and its driver plugins mapped into this process.
QStringList mappedQtSql()
{
    return mappedLibraries({QStringLiteral("libQt6Sql"), QStringLiteral("sqldrivers")});
}

void removeStoredSecrets()
{
    for (const QString& table : {SQLiteManager::kTableUser, SQLiteManager::kTableWorker}) {
        for (const char* property : {"password", "session"})
            CredentialStore::shared().remove(
                SQLiteManager::credentialKey(table, QString::fromLatin1(property)));
    }
}
} // namespace

// Launching the app and showing screens without a web page never loads the browser engine: it doubles
// the start time and the memory of the app when merely linked. Nor does reaching the home load Qt Network,
// which the first request brings in with the network module, or Qt SQL: the store uses SQLite directly.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void theExecutableLinksNeitherTheEngineNorQtNetworkNorQtSql()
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
        QVERIFY2(!libraries.contains("libQt6Network"), qPrintable(libraries));
        // The store uses SQLite directly.
        QVERIFY2(libraries.contains("libsqlite3"), qPrintable(libraries));
        QVERIFY2(!libraries.contains("Qt6Sql"), qPrintable(libraries));
        // The keychain library comes with the keychain module, at the first secret read after the first
        // frame.
        QVERIFY2(!libraries.contains("keychain"), qPrintable(libraries));
    }

    // Runs before anything else here sends a request: a loaded module stays for the whole run.
    void homeOfARestoredSessionLeavesQtNetworkUnloaded()
    {
        QVERIFY2(mappedNetworkLibraries().isEmpty(), qPrintable(mappedNetworkLibraries().join(", ")));

        // A resident signed in on an earlier run, with one house: the launch root goes straight to the home.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SQLiteManager* store = SQLiteManager::sharedInstance();
        // Afterwards as it was for the tests that follow: nobody signed in, nothing stored.
        const auto restore = qScopeGuard([store] {
            NetDataManager::destroyInstance();
            ProgressHud::dismiss();
            UserDefaults::standard().removeObjectForKey("loginUserType");
            UserDefaults::standard().removeObjectForKey("isFirstIn");
            removeStoredSecrets();
            store->closeDB();
            ModelsManager::destroyInstance();
            HomeScreens::setResidentHomeFactory(nullptr);
            HomeScreens::setStaffHomeFactory(nullptr);
            BuildSettings::clearOverrides();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        const UserInfo user = StoredSignIn::resident(QStringLiteral("launch-session"));
        QVERIFY(
            StoredSignIn::storeResident(dir.filePath("Base.sqlite"), user, {StoredSignIn::houseOf(user)}));
        // Nobody answers there: the launch's requests fail, which shows only a message.
        BuildSettings::setOverride("ServerBaseURL", "http://127.0.0.1:9/");
        HomeScreens::registerAppHomes();

        AppDelegate delegate;
        std::unique_ptr<MainWindow> window(
            Application::sharedApplication()->launch(&delegate, [] { return new ViewController; }));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        NavigationController* nav = window->rootViewController();
        QTRY_VERIFY(qobject_cast<MainViewController*>(nav->topViewController()));
        QTRY_VERIFY(nav->topViewController()->isVisible());
        window->repaint();

        // Nothing but the network module brings Qt Network into the process, and no request goes out
        // before the home is painted.
        QCOMPARE(!mappedNetworkLibraries().filter("libQt6Network").isEmpty(), NetModule::isLoaded());
        QVERIFY2(!NetModule::isLoaded(), qPrintable(mappedNetworkLibraries().join(", ")));
        // Then the session comes from the keychain and the home's requests go.
        QTRY_COMPARE(ModelsManager::sharedInstance()->userInfo().session, QString("launch-session"));
        QTRY_VERIFY(NetModule::isLoaded());
    }

    void launchingAndScreensWithoutPagesLeaveTheEngineUnloaded()
    {
        QVERIFY(mappedEngineLibraries().isEmpty());
        QVERIFY2(mappedQtSql().isEmpty(), qPrintable(mappedQtSql().join(", ")));

        // As the program's entry does it, with this test's own store. The settings stay in the program's
        // own folder: the user defaults outlive any test's folder and write their file again at exit.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->setDatabasePath(dir.filePath("Base.sqlite"));
        BuildSettings::setOverride("ServerBaseURL", "http://127.0.0.1:9/");
        AppDelegate delegate;
        std::unique_ptr<MainWindow> window(
            Application::sharedApplication()->launch(&delegate, [] { return new ViewController; }));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The launch opened the store through SQLite's own library, without Qt SQL or its driver plugins.
        QVERIFY(SQLiteManager::sharedInstance()->isOpen());
        QCOMPARE(SQLiteManager::sharedInstance()->databasePath(), dir.filePath("Base.sqlite"));
        QVERIFY(QFileInfo::exists(dir.filePath("Base.sqlite")));
        QVERIFY(!mappedLibraries({QStringLiteral("libsqlite3")}).isEmpty());
        QVERIFY2(mappedQtSql().isEmpty(), qPrintable(mappedQtSql().join(", ")));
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
        QTRY_VERIFY_WITH_TIMEOUT(web->webView(), TestWaits::kSlowLimitMs);
        QVERIFY(WebModule::isLoaded());
        const QStringList loaded = mappedEngineLibraries();
        QVERIFY2(loaded.join(' ').contains("libQt6WebEngineCore"), qPrintable(loaded.join(", ")));
    }
};

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
