#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/AccountScreens.h"
#include "app/accounts/HousesListViewController.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeScreens.h"
#include "app/home/OfficeScreens.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/start/AppDelegate.h"
#include "app/start/GuideView.h"
#include "app/start/ViewController.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/CredentialStore.h"
#include "platform/ImageLoader.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PhotoPicker.h"
#include "platform/PhotoPickerTestSource.h"
#include "platform/ProgressHud.h"
#include "platform/PushClient.h"
#include "platform/UserDefaults.h"
#include "tests/app/SignInFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TestImages.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace {
// The throw-away machine of this program: a home whose configuration, data and cache folders do not exist
// yet (the app makes them), and a runtime folder as the system gives it (0700). Pictures the user picks
// lie outside the home.
struct Machine
{
    QTemporaryDir base;
    QString home() const { return base.filePath(QStringLiteral("home")); }
    QString runtime() const { return base.filePath(QStringLiteral("runtime")); }
    QString outside() const { return base.filePath(QStringLiteral("outside")); }
};

Machine& machine()
{
    static Machine m;
    return m;
}

// Every file and folder under `root` whose mode is not the user's alone (files 0600, folders 0700), with
// its mode; and, in `seen`, every path looked at.
QStringList openToOthers(const QString& root, QStringList& seen)
{
    QStringList open;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        seen << path;
        struct stat st;
        if (lstat(QFile::encodeName(path).constData(), &st) != 0) {
            open << path + QStringLiteral(" (gone while looked at)");
            continue;
        }
        const mode_t mode = st.st_mode & 07777;
        const bool dir = S_ISDIR(st.st_mode);
        const bool file = S_ISREG(st.st_mode);
        if ((dir && mode != 0700) || (file && mode != 0600) || (!dir && !file))
            open << QStringLiteral("%1 %2").arg(path).arg(mode, 4, 8, QLatin1Char('0'));
    }
    return open;
}

} // namespace

// Every file and folder the app makes is the user's alone, whatever the umask it was started with: this
// program runs with umask 000 from its first line, starts the app as it starts, signs in over HTTP, caches a
// picture, picks one in the album dialog and takes one with the camera, then walks the whole home and the
// runtime folder. (The keyring's files are made by the keyring daemon, another process, in its own home.)
class TestAppFileModes : public QObject
{
    Q_OBJECT

    FixtureServer* m_server = nullptr;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainWindow> m_window;

    NavigationController* nav() const { return m_window->rootViewController(); }

    void launch()
    {
        m_delegate = std::make_unique<AppDelegate>();
        m_window.reset(
            Application::sharedApplication()->launch(m_delegate.get(), [] { return new ViewController; }));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The first launch shows the guide over everything: it goes when its last picture is tapped.
        QTRY_VERIFY(!nav()->findChildren<GuideView*>().isEmpty());
        for (GuideView* guide : nav()->findChildren<GuideView*>()) {
            guide->scrollView()->setContentOffset(QPoint(640, 0));
            QTest::mouseClick(guide->closeButton(), Qt::LeftButton, {}, QPoint(160, 100));
        }
        QTRY_VERIFY(nav()->findChildren<GuideView*>().isEmpty());
        // The push registration has made the device's identity by now.
        QTRY_VERIFY(!ModelsManager::sharedInstance()->pushTocken().isEmpty());
    }

    void signIn()
    {
        m_server->setJsonReply(QStringLiteral("services/GetUser.ashx"), SignIn::residentReply(1));
        auto* login = qobject_cast<LoginViewController*>(nav()->topViewController());
        QVERIFY(login);
        login->phoneField()->setText(QStringLiteral("13800000001"));
        login->passField()->setText(QStringLiteral("123456"));
        QTest::mouseClick(login->loginBtn(), Qt::LeftButton);
        QTRY_VERIFY(ProgressHud::state() != ProgressHud::State::BusyBlocking);
        if (auto* houses = qobject_cast<HousesListViewController*>(nav()->topViewController()))
            houses->housesTable()->selectRowAtIndexPath({0, 0});
        QTRY_VERIFY(ModelsManager::sharedInstance()->userInfo().isLogin);
        QCOMPARE(SQLiteManager::sharedInstance()->fetchUserInfo().userId, QStringLiteral("13800000001"));
    }

    // The journal SQLite keeps beside the store while a write is under way; gone once it ends, so looked
    // at while it lasts (through a second connection, as another reader of the file would).
    QString journalMode()
    {
        const QString store = SQLiteManager::sharedInstance()->databasePath();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            return QStringLiteral("store not opened");
        }
        QString mode = QStringLiteral("no journal");
        if (sqlite3_exec(db, "BEGIN IMMEDIATE; CREATE TABLE probe(x); INSERT INTO probe VALUES(1);", nullptr,
                         nullptr, nullptr) == SQLITE_OK) {
            struct stat st;
            if (lstat(QFile::encodeName(store + QStringLiteral("-journal")).constData(), &st) == 0)
                mode = QString::number(st.st_mode & 07777, 8);
        }
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return mode;
    }

    void cacheAPicture()
    {
        m_server->setReply(QStringLiteral("images/door.png"),
                           FixtureReply::bytes(TestImages::filledPng({24, 16}, Qt::red), "image/png"));
        std::optional<QImage> loaded;
        QObject context;
        ImageLoader::shared().load(QUrl(m_server->baseUrl() + QStringLiteral("images/door.png")), &context,
                                   [&loaded](const QImage& image) { loaded = image; });
        QTRY_VERIFY(loaded);
        QCOMPARE(loaded->size(), QSize(24, 16));
        // Kept as it arrived, in the folders of the cache.
        QVERIFY(QDirIterator(ImageLoader::shared().diskCacheDirectory(), QDir::Files,
                             QDirIterator::Subdirectories)
                    .hasNext());
    }

    // The album as the desktop shows it, Qt's own dialog: it keeps its own settings when it closes.
    void pickFromTheAlbum()
    {
        QVERIFY(!PhotoPicker::testSource());
        QVERIFY(QDir().mkpath(machine().outside()));
        const QString picture = QDir(machine().outside()).filePath(QStringLiteral("门口.png"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestImages::filledPng({24, 16}, Qt::blue));
        file.close();

        std::optional<PhotoPicker::Result> answer;
        QObject context;
        PhotoPicker::pickFromAlbum(1, &context, [&answer](const PhotoPicker::Result& r) { answer = r; });
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<QFileDialog*>()) && dialog->isVisible());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(picture);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(answer);
        QCOMPARE(answer->status, PhotoPicker::Status::Picked);
        QTRY_VERIFY(!m_window->findChild<QFileDialog*>());
        QVERIFY(QFileInfo::exists(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName()));
    }

    // A camera shot, saved by the camera into the app's folder of this run; kept while its photo lives.
    QList<Photo> takeAPhoto()
    {
        PhotoPickerTestSource source;
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(Qt::green);
        source.setCameraFrames({frame});
        std::optional<PhotoPicker::Result> answer;
        QObject context;
        PhotoPicker::takePhoto(&context, [&answer](const PhotoPicker::Result& r) { answer = r; });
        [&] {
            QTRY_VERIFY(source.pressShutter());
        }();
        [&] {
            QTRY_VERIFY(answer);
        }();
        if (!answer || answer->photos.isEmpty())
            return {};
        return answer->photos;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(machine().base.isValid());
        QCOMPARE(umask(0), mode_t(0)); // still what main() set
        QVERIFY(
            QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).startsWith(machine().home()));
        QVERIFY(!QFileInfo::exists(machine().home() + QStringLiteral("/.config")));
        m_server = new FixtureServer(this);
        m_server->setDefaultReply(
            FixtureReply::json(QJsonObject{{"isSuccess", 1}, {"Result", ""}, {"Data", ""}}));
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server->baseUrl());
        BuildSettings::setOverride(QStringLiteral("MallBaseURL"),
                                   m_server->baseUrl() + QStringLiteral("mall/"));
        CredentialStore::shared().setTimeout(10000);
        GuideView::setRemovalDelayMs(20);
        GuideView::setFadeDurationMs(20);
        // The screens as the app's main() registers them.
        HomeScreens::registerAppHomes();
        AccountScreens::registerScreens();
        ServiceRequestScreens::registerScreens();
        OfficeScreens::registerScreens();
    }

    void cleanupTestCase()
    {
        SignIn::removeSecrets();
        m_window.reset();
        m_delegate.reset();
        BuildSettings::clearOverrides();
        SQLiteManager::destroyInstance();
    }

    void everyFileAndFolderTheAppMakesIsTheUsersOnly()
    {
        launch();
        if (QTest::currentTestFailed())
            return;
        signIn();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(journalMode(), QStringLiteral("600"));
        cacheAPicture();
        pickFromTheAlbum();
        const QList<Photo> shot = takeAPhoto();
        QCOMPARE(shot.size(), 1);
        if (QTest::currentTestFailed())
            return;

        QStringList seen;
        const QStringList open =
            openToOthers(machine().home(), seen) + openToOthers(machine().runtime(), seen);
        // The roads made what they make, so the walk has something to look at.
        const QSettings device(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrune"),
                               QStringLiteral("Device"));
        QVERIFY(!device.value(QStringLiteral("deviceToken")).toByteArray().isEmpty());
        QCOMPARE(device.value(QStringLiteral("pushRegistrationID")).toString(),
                 PushClient::sharedClient()->registrationID());
        const QStringList made{
            UserDefaults::standard().fileName(),
            device.fileName(),
            QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(),
            SQLiteManager::sharedInstance()->databasePath(),
            ImageLoader::shared().diskCacheDirectory(),
            shot.first().filePath(),
        };
        for (const QString& path : made)
            QVERIFY2(seen.contains(QFileInfo(path).absoluteFilePath()), qPrintable(path));
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char* argv[])
{
    // Before anything is made, by this program or by Qt: whatever the app makes without its own care would be
    // open to every user of the machine.
    umask(0);
    Machine& m = machine();
    if (!m.base.isValid())
        return 1;
    for (const QString& folder : {m.home(), m.runtime()}) {
        if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
            return 1;
    }
    const QByteArray home = QFile::encodeName(m.home());
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m.runtime()));

    QApplication app(argc, argv);
    // As the app's main() names itself: the folders it keeps its files in follow.
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    TestAppFileModes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appfilemodes.moc"
