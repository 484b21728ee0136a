#include "Common/session/SQLiteManager.h"
#include "Common/session/UserInfo.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The mode bits of a path as the system keeps them.
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}
} // namespace

// The user's own files, the store and the settings, are readable by the user alone once the app has used
// them: folders 0700, files 0600, whether the app makes them or finds them made by an older build.
class TestFileModes : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SQLiteManager::destroyInstance();
        QFile::remove(SQLiteManager::defaultDatabasePath());
    }

    void storeAndSettingsAreTheUsersAlone_data()
    {
        QTest::addColumn<bool>("olderFiles");
        QTest::newRow("first start") << false;
        QTest::newRow("files of an older build, open to others") << true;
    }

    void storeAndSettingsAreTheUsersAlone()
    {
        QFETCH(bool, olderFiles);
        const QString store = SQLiteManager::defaultDatabasePath();
        const QString storeFolder = QFileInfo(store).absolutePath();
        if (olderFiles) {
            QVERIFY(QDir().mkpath(storeFolder));
            QVERIFY(QFile::setPermissions(storeFolder, QFile::Permissions(0x7755)));
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(QFile::setPermissions(store, QFile::Permissions(0x6644)));
            QCOMPARE(modeOf(store), 0644);
        } else {
            QVERIFY(!QFileInfo::exists(store));
        }

        SQLiteManager* manager = SQLiteManager::sharedInstance();
        manager->initDatabase();
        QVERIFY(manager->isOpen());
        UserInfo user;
        user.userId = QStringLiteral("13800000001");
        user.name = QStringLiteral("王建国");
        QVERIFY(manager->saveUser(user));
        QCOMPARE(manager->fetchUserInfo().userId, user.userId);

        QCOMPARE(modeOf(storeFolder), 0700);
        QCOMPARE(modeOf(store), 0600);
        for (const QString& name : QDir(storeFolder).entryList(QDir::Files))
            QVERIFY2(modeOf(QDir(storeFolder).filePath(name)) == 0600, qPrintable(name));

        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(QStringLiteral("loginUserType"), 10);
        QVERIFY(defaults.synchronize());
        // A second save writes the file anew.
        defaults.setObject(QStringLiteral("loginUserType"), 2);
        QVERIFY(defaults.synchronize());
        const QString settings = defaults.fileName();
        QCOMPARE(modeOf(QFileInfo(settings).absolutePath()), 0700);
        QCOMPARE(modeOf(settings), 0600);
        QCOMPARE(defaults.integerForKey(QStringLiteral("loginUserType")), 2);
    }
};

QTEST_MAIN(TestFileModes)
#include "tst_filemodes.moc"
