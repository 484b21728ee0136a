/*
 * Checks that the SQLite-backed session store keeps working when the credential store cannot reach
 * a keychain, because the session bus address points nowhere. The database lives in a temporary
 * directory, and a message handler that writes to `s_self` captures log output during the save and
 * fetch. A signed-in user round-trip must come back signed out with null secrets. The failure must
 * be logged without the secrets, and no file under the scanned roots may hold them. A worker row
 * written straight into the table, with secrets in its columns, must still load its password while
 * signed out.
 */
#include "Common/session/SQLiteManager.h"
#include "platform/CredentialStore.h"
#include "tests/support/FileScan.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The store without any keychain (the session bus leads nowhere): a signed-in record comes back signed out,
// secrets are written nowhere, and nothing breaks.
class TestLocalStoreNoBus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    // Holds every message the handler receives while `collect` is installed; its lines are joined
    // later to search for the failure text and for leaked secrets.
    QStringList m_log;

    // A static pointer is needed because `qInstallMessageHandler` takes a plain function with no
    // context. It is set at the end of `initTestCase`, so `collect` must not be installed before
    // then.
    static inline TestLocalStoreNoBus* s_self = nullptr;
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        s_self->m_log << message;
    }

private slots:
    void initTestCase()
    {
        // Guards against a run where a real session bus is reachable: the secrets could then land
        // in a keychain, and the expectations below would not hold.
        QVERIFY2(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("nonexistent")),
                 "run through ctest, which points the session bus at nothing");
        QVERIFY(m_dir.isValid());
        CredentialStore::shared().setTimeout(3000);
        m_path = m_dir.filePath(QStringLiteral("Base.sqlite"));
        // The shared manager may already hold an open database at another path, so it is closed
        // first; `initDatabase` then opens the file in the temporary directory.
        SQLiteManager::sharedInstance()->closeDB();
        SQLiteManager::sharedInstance()->setDatabasePath(m_path);
        SQLiteManager::sharedInstance()->initDatabase();
        QVERIFY(SQLiteManager::sharedInstance()->isOpen());
        s_self = this;
    }

    void cleanupTestCase() { SQLiteManager::destroyInstance(); }

    void signedInRecordComesBackSignedOut()
    {
        UserInfo user;
        user.isLogin = true;
        user.userId = QStringLiteral("13800138000");
        user.name = QStringLiteral("钱七");
        user.password = QStringLiteral("NoBusPass91");
        user.session = QStringLiteral("nobus-session-4411");

        // The handler covers only the save and the fetch, and the previous one is restored before
        // any check. A failing QVERIFY returns early, so a check placed earlier would leave
        // `collect` installed.
        const QtMessageHandler previous = qInstallMessageHandler(&TestLocalStoreNoBus::collect);
        QVERIFY(SQLiteManager::sharedInstance()->saveUser(user));
        const UserInfo back = SQLiteManager::sharedInstance()->fetchUserInfo();
        qInstallMessageHandler(previous);

        // The record was saved with `isLogin` true, yet it comes back false because its secrets
        // could not be stored. Non-secret fields such as the name still round-trip.
        QVERIFY(!back.isLogin);
        QCOMPARE(back.name, user.name);
        QVERIFY(back.password.isNull());
        QVERIFY(back.session.isNull());

        // The failure is logged, the secrets are not, and no file got them instead.
        const QString log = m_log.join('\n');
        QVERIFY(log.contains("credential store"));
        QVERIFY(!log.contains(user.password));
        QVERIFY(!log.contains(user.session));
        // Scans the database directory and the usual configuration, data and home locations, so
        // that a fallback file holding the secrets would be caught.
        const QStringList roots{m_dir.path(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME")};
        QCOMPARE(filesContaining(roots, user.password.toUtf8()), QStringList());
        QCOMPARE(filesContaining(roots, user.session.toUtf8()), QStringList());
    }

    // An older build's file with the secrets in their columns still resumes its session, signed out: the
    // password stays available to pre-fill the login form.
    void olderFileWithoutKeychain()
    {
        {
            // Opens a second connection named "raw" that bypasses SQLiteManager and writes the row
            // directly. The inner scope destroys `raw` and `q` before `removeDatabase`, because Qt
            // warns about connections that are still in use when they are removed.
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "raw");
            raw.setDatabaseName(m_path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec("delete from table_worker;"));
            QVERIFY(q.exec("insert into table_worker(isLogin, workerId, password, session) "
                           "values ('1', 'w9', 'ColumnPass5', 'column-session');"));
            q.finish();
            raw.close();
        }
        QSqlDatabase::removeDatabase("raw");
        // Reads back through the manager's own connection, which sees the row written via "raw".
        const WorkerInfo worker = SQLiteManager::sharedInstance()->fetchWorkerInfo();
        QCOMPARE(worker.workerId, QStringLiteral("w9"));
        QCOMPARE(worker.password, QStringLiteral("ColumnPass5"));
        // The stored '1' for `isLogin` is not honoured, so the worker resumes signed out with only
        // the column password available.
        QVERIFY(!worker.isLogin);
    }
};

QTEST_MAIN(TestLocalStoreNoBus)
#include "tst_localstore_nobus.moc"
