/*
 * Tests the local store against real SQLite files in a temporary folder and the credential store
 * of the test session. Before each test, init removes the password and session items of both
 * record tables and reopens the store on an empty file, so no test sees another's rows or secrets.
 * RawFile opens a second named connection to the same file and reads every value back as text,
 * which lets a test check exactly what the store wrote. openPrepared uses it to build a file by
 * hand before the store opens it. LogCapture gathers log messages so a test can check that
 * failures log statements but no values.
 */
#include "Common/TextBound.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "platform/CredentialStore.h"
#include "platform/UserDefaults.h"
#include "tests/support/FileScan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// Fixed secrets, so a test can look for these exact bytes in the files on disk and in the
// credential store.
const QString kPassword = QStringLiteral("Secret8472pw");
const QString kSession = QStringLiteral("sess-5b1e7c2d9f");

// A second connection to the store's file, to look at the tables the way another reader would.
class RawFile
{
public:
    // The connection name comes from the object's address, so two RawFile objects alive at once
    // get two registry entries instead of one replacing the other.
    explicit RawFile(const QString& path)
        : m_name(QStringLiteral("raw-%1").arg(quintptr(this))),
          m_db(QSqlDatabase::addDatabase("QSQLITE", m_name))
    {
        m_db.setDatabaseName(path);
        // The result of open is not checked; a file that fails to open shows up later as exec
        // returning false or rows returning nothing.
        m_db.open();
    }
    ~RawFile()
    {
        m_db.close();
        // The handle is dropped before removeDatabase, because Qt warns about removing a
        // connection that is still in use while a QSqlDatabase copy of it exists.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(m_db);
        // On failure the statement and the driver's error text are logged, so a failing QVERIFY
        // around exec shows why it failed.
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
        return true;
    }
    // All values of a query, row by row, as text; NULL as "<null>".
    QList<QStringList> rows(const QString& sql)
    {
        QList<QStringList> result;
        QSqlQuery q(m_db);
        // A query that fails gives an empty list, the same result as a query with no rows.
        if (!q.exec(sql))
            return result;
        while (q.next()) {
            QStringList row;
            // The column count is taken from each row's record, and NULL is written as "<null>" so
            // that it stays distinct from the empty text.
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            result << row;
        }
        return result;
    }
    QString one(const QString& sql)
    {
        const auto r = rows(sql);
        // Returns the first column of the first row, or a null QString when there is no row. For
        // example, "select count(*) from table_user;" on one stored user gives "1".
        return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
    }
    QStringList columns(const QString& table)
    {
        QStringList names;
        for (const QStringList& row : rows(QStringLiteral("PRAGMA table_info(%1);").arg(table)))
            names << row.at(1);
        return names;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

UserInfo fullUser()
{
    // Every field holds a value at an edge that a lossy path would change: quotes and SQL in the
    // name, an empty birthday, an id above the 32-bit range, a salary of 2^53+1, the largest
    // quint64, a negative age, the largest int, and a JSON array mixing string and number ids.
    UserInfo u;
    u.isLogin = true;
    u.userId = QStringLiteral("13800138000");
    u.password = kPassword;
    u.name = QStringLiteral("O'Brien; DROP TABLE table_user;--");
    u.sexType = 1;
    u.birthday = QStringLiteral(""); // empty, not absent
    u.photo = QStringLiteral("upload/u/1.png");
    u.phone = QStringLiteral("13800138000");
    u.qq = QStringLiteral("10001");
    u.weChat = QStringLiteral("wx'id");
    u.departId = 3000000000LL; // above 2,147,483,647
    u.longitude = 116.397;
    u.latitude = 39.916527;
    u.rememberPass = true;
    u.age = -3;
    u.coin = 2147483647;
    u.session = kSession;
    u.salary = 9007199254740993LL; // not exact as a double
    u.job = QStringLiteral("工程师");
    u.duty = QStringLiteral("经理;主管");
    u.interestArray =
        QJsonDocument::fromJson(
            R"([{"SpecialtyID":"1","SpecialtyName":"书法"},{"SpecialtyID":2,"SpecialtyName":"it's"}])")
            .array();
    u.userType = 18446744073709551615ULL;
    u.currentHouseId = 4294967296LL;
    u.currentCourtId = 77;
    u.isExamYL = true;
    u.isExamYH = false;
    u.dbId = 9223372036854775807LL;
    return u;
}

WorkerInfo fullWorker()
{
    WorkerInfo w;
    // dbId is one past the largest 32-bit int. The password and session carry a trailing "w", so
    // the worker's secrets can be told apart from the user's.
    w.dbId = 2147483648LL;
    w.isLogin = true;
    w.workerId = QStringLiteral("w-001");
    w.password = kPassword + "w";
    w.name = QStringLiteral("王五");
    w.userType = 2;
    w.courtId = 12;
    w.courtName = QStringLiteral("东区");
    w.organizationId = 5;
    w.phone = QStringLiteral("13700000000");
    w.salary = -1;
    w.rememberPass = true;
    w.session = kSession + "w";
    return w;
}

HouseInfo house(qint64 id, const QString& no)
{
    // Only the id and the number vary between houses, so list comparisons depend on order and
    // those two fields.
    HouseInfo h;
    h.userId = QStringLiteral("13800138000");
    h.phone = h.userId;
    h.houseId = id;
    h.houseNo = no;
    h.floorName = QStringLiteral("3栋");
    h.courtId = 8;
    h.canEditHouseOwner = 1;
    return h;
}

// Collects the store's log lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The lines are static, so they are cleared on construction to start each capture empty;
        // the previous handler is kept so the destructor can restore it.
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QString all() { return s_lines.join(QLatin1Char('\n')); }

private:
    // Messages are only recorded, not passed on. Each line is the category followed by the text.
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        s_lines << QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
    }
    // Static, because the handler installed is a plain function pointer and cannot reach an
    // instance.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
} // namespace

// The local store on real SQLite files and the real keychain of the test session.
class TestLocalStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The file the store uses in the current test; RawFile opens the same path.
    QString m_path;

    SQLiteManager* store() { return SQLiteManager::sharedInstance(); }

    // Points the store at a new, empty folder.
    void freshStore()
    {
        // The store is closed before m_dir is replaced, because replacing it deletes the old
        // temporary folder holding the file the store had open.
        store()->closeDB();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("Base.sqlite"));
        store()->setDatabasePath(m_path);
        store()->initDatabase();
        QVERIFY(store()->isOpen());
    }

    void removeSecrets()
    {
        // Both secrets of both record tables are removed, so an item left by an earlier test or
        // run cannot answer a fetch.
        for (const QString& table : {SQLiteManager::kTableUser, SQLiteManager::kTableWorker}) {
            CredentialStore::shared().remove(SQLiteManager::credentialKey(table, "password"));
            CredentialStore::shared().remove(SQLiteManager::credentialKey(table, "session"));
        }
    }

    // Reopens the store on a file prepared by hand.
    void openPrepared(const std::function<void(RawFile&)>& prepare)
    {
        // Same order as freshStore: close first, then replace the folder.
        store()->closeDB();
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("Base.sqlite"));
        {
            // RawFile lives only inside this block, so the hand-made file is closed and unlocked
            // before the store opens it.
            RawFile raw(m_path);
            prepare(raw);
        }
        store()->setDatabasePath(m_path);
        // Whether the store opened is left for each caller to check.
        store()->initDatabase();
    }

private slots:
    void initTestCase()
    {
        // A service name of its own keeps this suite's credential items under a separate name.
        CredentialStore::shared().setServiceName(QStringLiteral("Kestrune-test-localstore"));
        CredentialStore::shared().setTimeout(10000);
    }

    void init()
    {
        removeSecrets();
        freshStore();
    }

    void cleanupTestCase()
    {
        // The secrets are removed while the singleton still exists, then the singleton is
        // destroyed.
        removeSecrets();
        SQLiteManager::destroyInstance();
    }

    void defaultFileIsInTheDataFolder()
    {
        QCOMPARE(SQLiteManager::defaultDatabasePath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Base.sqlite");
    }

    void tablesAndColumnsAsSpecified()
    {
        // Ordering sqlite_master by rowid lists the tables in the order they were created.
        RawFile raw(m_path);
        QCOMPARE(
            raw.one(
                "select group_concat(name, ',') from (select name from sqlite_master where type = 'table' "
                "order by rowid);"),
            QStringLiteral("table_user,table_worker,table_houses,table_courts,table_modleList"));
        QStringList expected;
        for (const RecordProperty& p : ModuleInfo::propertyList())
            expected << p.name;
        // Seven spare columns follow the property columns in every table.
        expected << "ot1"
                 << "ot2"
                 << "ot3"
                 << "ot4"
                 << "ot5"
                 << "ot6"
                 << "ot7";
        QCOMPARE(raw.columns("table_modleList"), expected);
        // The user table has one column per property plus the same seven spare ones.
        QCOMPARE(raw.columns("table_user").size(), UserInfo::propertyList().size() + 7);
        // No declared types, no keys.
        QCOMPARE(raw.one("select count(*) from pragma_table_info('table_user') where type != '' or pk != 0;"),
                 QStringLiteral("0"));
    }

    void userRoundTrip()
    {
        const UserInfo user = fullUser();
        QVERIFY(store()->saveUser(user));
        const UserInfo back = store()->fetchUserInfo();
        // The whole record is compared first; the separate checks below name the fields that a
        // pass through int or double would change.
        QCOMPARE(back, user);
        QCOMPARE(back.longitude, 116.397);
        QCOMPARE(back.departId, 3000000000LL);
        QCOMPARE(back.salary, 9007199254740993LL);
        QCOMPARE(back.userType, 18446744073709551615ULL);
        QCOMPARE(back.name, QStringLiteral("O'Brien; DROP TABLE table_user;--"));
        // An empty birthday must come back empty, not null.
        QVERIFY(!back.birthday.isNull());
        QCOMPARE(back.password, kPassword);
        QCOMPARE(back.session, kSession);

        // Every value is stored as text; the extra columns stay NULL.
        RawFile raw(m_path);
        QCOMPARE(raw.one("select count(*) from table_user;"), QStringLiteral("1"));
        // typeof gives "text" for each column, so numbers and flags are stored as text.
        QCOMPARE(raw.one("select typeof(departId) || typeof(longitude) || typeof(isLogin) from table_user;"),
                 QStringLiteral("texttexttext"));
        QCOMPARE(raw.one("select longitude from table_user;"), QStringLiteral("116.397"));
        // Flags are stored as "1" and "0": isLogin true, rememberPass true and isExamYH false join
        // to "110".
        QCOMPARE(raw.one("select isLogin || rememberPass || isExamYH from table_user;"),
                 QStringLiteral("110"));
        QCOMPARE(raw.one("select count(*) from table_user where ot1 is null and ot7 is null;"),
                 QStringLiteral("1"));
    }

    void workerRoundTrip()
    {
        const WorkerInfo worker = fullWorker();
        QVERIFY(store()->saveWorker(worker));
        QCOMPARE(store()->fetchWorkerInfo(), worker);
    }

    void absentTextsStoreTheEmptyText()
    {
        UserInfo user;
        user.userId = QStringLiteral("1");
        QVERIFY(store()->saveUser(user));
        RawFile raw(m_path);
        // quote('') is two quote marks, so three empty texts give six. A NULL in any column would
        // make the whole concatenation NULL.
        QCOMPARE(raw.one("select quote(name) || quote(password) || quote(session) from table_user;"),
                 QStringLiteral("''''''"));
    }

    // Every text of a record may go back to the server, so the store never cuts one: a text within the bound
    // on outside text is kept whole, ids included, and a row holding a longer one (written by something
    // else) is not read back at all.
    void textsAreKeptWholeOrTheRowIsNotRead_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<qsizetype>("length");
        // For each of three properties there is one row below the bound, one exactly at
        // TextBound::kMostChars, and one a single character over it.
        for (const char* property : {"userId", "name", "phone"}) {
            QTest::addRow("%s short", property) << QString::fromLatin1(property) << qsizetype(3);
            QTest::addRow("%s at the bound", property)
                << QString::fromLatin1(property) << TextBound::kMostChars;
            QTest::addRow("%s one over", property)
                << QString::fromLatin1(property) << TextBound::kMostChars + 1;
        }
    }

    void textsAreKeptWholeOrTheRowIsNotRead()
    {
        QFETCH(QString, property);
        QFETCH(qsizetype, length);
        UserInfo user = fullUser();
        const QString text(length, QLatin1Char('7'));
        // The property is set by name through the meta-object, so one test body covers all three
        // fields.
        QVERIFY(RecordProperty::write(UserInfo::staticMetaObject, &user, property, text));
        QVERIFY(store()->saveUser(user));
        RawFile raw(m_path);
        // The stored length equals the length written, even over the bound. Only the read refuses
        // the row.
        QCOMPARE(raw.one(QStringLiteral("select length(%1) from table_user;").arg(property)).toLongLong(),
                 length);
        const UserInfo back = store()->fetchUserInfo();
        // A row over the bound reads as an empty record: no user id, and not signed in.
        if (length > TextBound::kMostChars) {
            QVERIFY(back.userId.isNull() || back.userId.isEmpty());
            QVERIFY(!back.isLogin);
            return;
        }
        QCOMPARE(RecordProperty::read(UserInfo::staticMetaObject, &back, property).toString(), text);
        QCOMPARE(back.isLogin, user.isLogin);
    }

    void emptyAndAbsentListsStayApart_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        // An empty list is stored as "[]" and an absent one as the empty text. NULL would read as
        // "<null>" here, so "" really means empty text.
        QTest::newRow("empty list") << true << "[]";
        QTest::newRow("absent list") << false << "";
    }
    void emptyAndAbsentListsStayApart()
    {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        UserInfo user;
        if (present)
            user.interestArray = QJsonArray();
        QVERIFY(store()->saveUser(user));
        RawFile raw(m_path);
        QCOMPARE(raw.one("select interestArray from table_user;"), stored);
        const UserInfo back = store()->fetchUserInfo();
        QCOMPARE(back.interestArray.has_value(), present);
        if (present)
            QVERIFY(back.interestArray->isEmpty());
    }

    void fetchOfEmptyTablesGivesEmptyRecords()
    {
        // Every fetch of an empty table gives a default record or an empty list, not an error.
        const UserInfo user = store()->fetchUserInfo();
        QCOMPARE(user.userType, quint64(0));
        QVERIFY(!user.isLogin);
        QVERIFY(user.password.isNull());
        QCOMPARE(store()->fetchWorkerInfo(), WorkerInfo());
        QVERIFY(store()->fetchHouse().isEmpty());
        QVERIFY(store()->fetchCourt().isEmpty());
        QVERIFY(store()->fetchModule().isEmpty());
    }

    void listsKeepTheirOrder()
    {
        // The ids 30, 10, 20 are out of order, so a fetch that sorted by id would fail the
        // comparison.
        const QList<HouseInfo> houses{house(30, "3-1"), house(10, "1-1"), house(20, "2-1")};
        QVERIFY(store()->saveHouses(houses));
        QCOMPARE(store()->fetchHouse(), houses);

        // A save replaces the whole table.
        QVERIFY(store()->saveHouses({house(40, "4-1")}));
        QCOMPARE(store()->fetchHouse(), QList<HouseInfo>({house(40, "4-1")}));
        // Saving an empty list succeeds and leaves the table empty.
        QVERIFY(store()->saveHouses({}));
        QVERIFY(store()->fetchHouse().isEmpty());

        ModuleInfo m1, m2;
        m1.moduleId = 7;
        m1.moduleName = QStringLiteral("报修");
        // An id above the 32-bit range, which must survive the text column.
        m2.moduleId = 2147483650LL;
        m2.moduleName = QStringLiteral("审批");
        QVERIFY(store()->saveModule({m1, m2}));
        QCOMPARE(store()->fetchModule(), QList<ModuleInfo>({m1, m2}));
        // saveWithTableName appends one row without clearing the table, which is why m1 appears a
        // second time at the end.
        QVERIFY(store()->saveWithTableName(SQLiteManager::kTableModule, m1));
        QCOMPARE(store()->fetchModule(), QList<ModuleInfo>({m1, m2, m1}));
    }

    void secretsStayOutOfTheTables()
    {
        QVERIFY(store()->saveUser(fullUser()));
        QVERIFY(store()->saveWorker(fullWorker()));
        {
            RawFile raw(m_path);
            // Both columns hold the empty text, not NULL, in both tables.
            QCOMPARE(raw.one("select quote(password) || quote(session) from table_user;"),
                     QStringLiteral("''''"));
            QCOMPARE(raw.one("select quote(password) || quote(session) from table_worker;"),
                     QStringLiteral("''''"));
        }
        // They read back through the fetch, from the credential store.
        QCOMPARE(store()->fetchUserInfo().password, kPassword);
        QCOMPARE(store()->fetchUserInfo().session, kSession);
        QCOMPARE(store()->fetchWorkerInfo().password, kPassword + "w");
        QCOMPARE(store()->fetchWorkerInfo().session, kSession + "w");
        // Reading the item directly shows the password is kept under the key built from the table
        // name and the field.
        QCOMPARE(CredentialStore::shared().read(SQLiteManager::credentialKey("table_user", "password")).value,
                 kPassword);

        // An absent password removes its item.
        UserInfo user = fullUser();
        // A null password removes the item; the session item is left alone.
        user.password = QString();
        QVERIFY(store()->saveUser(user));
        QVERIFY(
            CredentialStore::shared().read(SQLiteManager::credentialKey("table_user", "password")).notFound);
        QVERIFY(store()->fetchUserInfo().password.isNull());
        QCOMPARE(store()->fetchUserInfo().session, kSession);
    }

    // What a sign-in leaves on disk: the store, the settings and the push marks.
    // A resumed record's secrets are read after it is shown: a save meanwhile holds empty texts that were
    // never read and must not wipe the keychain; a sign-out meanwhile still drops the session.
    void savesWhileTheSecretsAreBeingReadKeepThem_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("record changed") << false;
        QTest::newRow("signed out") << true;
    }

    void savesWhileTheSecretsAreBeingReadKeepThem()
    {
        QFETCH(bool, signOut);
        UserInfo user;
        user.userId = QStringLiteral("13800000077");
        user.isLogin = true;
        user.password = QStringLiteral("pw-pending-1");
        user.session = QStringLiteral("s-pending-1");
        QVERIFY(store()->saveUser(user));

        // Secrets::Later returns the record at once with empty password and session.
        // restoreSecrets then reads them and calls back on context, and secretsPending stays true
        // until then.
        UserInfo resumed = store()->fetchUserInfo(SQLiteManager::Secrets::Later);
        QVERIFY(resumed.isLogin);
        QVERIFY(resumed.password.isEmpty() && resumed.session.isEmpty());
        QObject context;
        std::optional<SQLiteManager::RestoredSecrets> restored;
        store()->restoreSecrets(SQLiteManager::kTableUser, &context,
                                [&restored](const SQLiteManager::RestoredSecrets& r) { restored = r; });
        QVERIFY(store()->secretsPending(SQLiteManager::kTableUser));
        resumed.name = QStringLiteral("改过的名字");
        resumed.isLogin = !signOut;
        // This save happens while the read is pending and carries empty secrets that were never
        // read, so the stored items must not be wiped.
        QVERIFY(store()->saveUser(resumed));

        QTRY_VERIFY(restored);
        QVERIFY(!store()->secretsPending(SQLiteManager::kTableUser));
        QVERIFY(restored->ok);
        QCOMPARE(restored->password, std::optional<QString>(QStringLiteral("pw-pending-1")));
        const UserInfo back = store()->fetchUserInfo();
        QCOMPARE(back.name, QStringLiteral("改过的名字"));
        QCOMPARE(back.password, QStringLiteral("pw-pending-1"));
        // With isLogin false the session is dropped even though the read was pending, while the
        // password comes back.
        QCOMPARE(back.session, signOut ? QString() : QStringLiteral("s-pending-1"));

        // Once the reading is over an empty secret clears again.
        resumed.isLogin = true;
        // With nothing pending, saving the empty password removes the item, so the fetch returns
        // it empty.
        QVERIFY(store()->saveUser(resumed));
        QVERIFY(store()->fetchUserInfo().password.isEmpty());
    }

    void noFileHoldsTheSecretsAfterASignIn()
    {
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setUserInfo(fullUser());
        models->setUserType(10);
        UserDefaults::standard().setInteger("loginUserType", 10);
        store()->closeDB();
        store()->initDatabase();
        QVERIFY(store()->saveUser(models->userInfo()));
        models->setHousesArray({house(1, "1-1")});
        QVERIFY(models->pushInfo());
        models->savePushInfo();
        UserDefaults::standard().synchronize();
        store()->closeDB();

        // The roots are the store's temporary folder, the folder of the settings file, and the
        // app's data folder.
        const QStringList roots{m_dir->path(), QFileInfo(UserDefaults::standard().fileName()).absolutePath(),
                                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
        QVERIFY(QFileInfo::exists(m_path));
        QVERIFY(QFileInfo::exists(UserDefaults::standard().fileName()));
        // Each secret is looked for as UTF-8 and as UTF-16, two bytes per QChar in the platform's
        // byte order.
        for (const QString& secret : {kPassword, kSession}) {
            QCOMPARE(filesContaining(roots, secret.toUtf8()), QStringList());
            QCOMPARE(filesContaining(
                         roots, QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)),
                     QStringList());
        }
        // The store does hold the rest of the record.
        QVERIFY(fileBytes(m_path).contains("13800138000"));

        // Reopening must still find the session, now only in the credential store.
        store()->initDatabase();
        QCOMPARE(store()->fetchUserInfo().session, kSession);
        // The settings keys and the model singleton are removed, so they do not carry into later
        // tests.
        UserDefaults::standard().removeObjectForKey("loginUserType");
        UserDefaults::standard().removeObjectForKey("pushInfo13800138000");
        ModelsManager::destroyInstance();
    }

    // A file of an older build kept the password and the session in their columns.
    void olderFileMovesItsSecretsToTheCredentialStore()
    {
        const QString oldPassword = QStringLiteral("OldPass0417");
        const QString oldSession = QStringLiteral("old-session-77f3");
        openPrepared([&](RawFile& raw) {
            QStringList cols;
            for (const RecordProperty& p : UserInfo::propertyList())
                cols << p.name;
            // The table has the property columns and the seven spare ones, like the store's own,
            // but the secrets sit in their columns.
            QVERIFY(raw.exec("CREATE TABLE table_user(" + cols.join(',') + ",ot1,ot2,ot3,ot4,ot5,ot6,ot7);"));
            QVERIFY(
                raw.exec(QStringLiteral("insert into table_user(isLogin, userId, password, session, name) "
                                        "values ('1', '13900000000', '%1', '%2', '赵六');")
                             .arg(oldPassword, oldSession)));
        });
        // First confirm the old password really is in the file's bytes as plain text.
        QVERIFY(fileBytes(m_path).contains(oldPassword.toUtf8()));

        // With no credential items present, the fetch takes the secrets from the columns.
        UserInfo user = store()->fetchUserInfo();
        QVERIFY(user.isLogin);
        QCOMPARE(user.password, oldPassword);
        QCOMPARE(user.session, oldSession);

        QVERIFY(store()->saveUser(user));
        {
            RawFile raw(m_path);
            // After the save both secret columns hold the empty text, while the name stays.
            QCOMPARE(raw.one("select quote(password) || quote(session) || name from table_user;"),
                     QStringLiteral("''''赵六"));
        }
        QCOMPARE(CredentialStore::shared().read(SQLiteManager::credentialKey("table_user", "password")).value,
                 oldPassword);
        const UserInfo again = store()->fetchUserInfo();
        QCOMPARE(again.password, oldPassword);
        QCOMPARE(again.session, oldSession);
        // The deleted row does not linger in the file.
        store()->closeDB();
        QVERIFY(!fileBytes(m_path).contains(oldPassword.toUtf8()));
        QVERIFY(!fileBytes(m_path).contains(oldSession.toUtf8()));
    }

    void reopeningChangesNothing()
    {
        QVERIFY(store()->saveUser(fullUser()));
        QVERIFY(store()->saveHouses({house(1, "1-1"), house(2, "1-2")}));
        store()->closeDB();
        // The bytes are taken after a close. Two more open and close cycles must leave the file
        // identical down to its hash.
        const QByteArray before = fileBytes(m_path);
        store()->initDatabase();
        store()->closeDB();
        store()->initDatabase();
        store()->closeDB();
        QCOMPARE(QCryptographicHash::hash(fileBytes(m_path), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(before, QCryptographicHash::Sha256));
        store()->initDatabase();
        // The file still opens and holds both houses afterwards.
        QCOMPARE(store()->fetchHouse().size(), 2);
    }

    void olderTableGainsNewColumnsAndKeepsItsRows_data()
    {
        // The schema mark an older file carries: none (builds before the mark), or another build's.
        QTest::addColumn<int>("mark");
        QTest::newRow("no mark") << 0;
        QTest::newRow("another build's mark") << 7;
    }

    void olderTableGainsNewColumnsAndKeepsItsRows()
    {
        QFETCH(int, mark);
        // An older build's table without the last properties and without the extra columns.
        openPrepared([mark](RawFile& raw) {
            // This table lacks canEditHouseOwner, organizationName and the spare columns.
            QVERIFY(
                raw.exec("CREATE TABLE table_houses(userId,phone,houseId,houseNo,floorId,floorName,unitId,"
                         "unitName,courtId,courtName);"));
            QVERIFY(
                raw.exec("insert into table_houses(houseId, houseNo, courtId) values ('5', '5-5', '2');"));
            // user_version is where SQLite keeps the mark; 0 is also its value in a file that
            // never set one.
            QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version = %1;").arg(mark)));
        });
        QVERIFY(store()->isOpen());
        {
            RawFile raw(m_path);
            QVERIFY(raw.columns("table_houses").contains("canEditHouseOwner"));
            QVERIFY(raw.columns("table_houses").contains("organizationName"));
            // The file now carries this build's mark, so the next start skips the table checks.
            QCOMPARE(raw.one("PRAGMA user_version;"), QString::number(SQLiteManager::schemaVersion()));
        }
        const QList<HouseInfo> houses = store()->fetchHouse();
        QCOMPARE(houses.size(), 1);
        QCOMPARE(houses.first().houseId, qint64(5));
        QCOMPARE(houses.first().houseNo, QStringLiteral("5-5"));
        // The added column is NULL in the old row, and it reads as 0 for a number field.
        QCOMPARE(houses.first().canEditHouseOwner, qint64(0));
        QVERIFY(houses.first().organizationName.isNull()); // NULL in a new column: absent
        QVERIFY(houses.first().userId.isNull());

        QVERIFY(store()->saveHouses({house(6, "6-6")}));
        QCOMPARE(store()->fetchHouse(), QList<HouseInfo>({house(6, "6-6")}));
    }

    void rowsOfTheWrongShapeReadAsEmpty()
    {
        openPrepared([](RawFile& raw) {
            // A table of other columns, and numbers that are not numbers.
            QVERIFY(raw.exec("CREATE TABLE table_user(foo, bar);"));
            QVERIFY(raw.exec("insert into table_user(foo, bar) values ('x', 'y');"));
            QVERIFY(raw.exec("CREATE TABLE table_worker(dbId, isLogin, courtId, name, salary, userType);"));
            // A hand-built row: "abc" as dbId reads as 0, the empty isLogin as false, "12abc" as
            // courtId as 0 (not 12), the integer 5 as the name "5", plus a blob salary.
            QVERIFY(raw.exec("insert into table_worker values ('abc', '', '12abc', 5, x'00ff', '-4');"));
            QVERIFY(raw.exec("CREATE TABLE table_modleList(moduleId, moduleName);"));
            // "1e3" reads as 1000, so a number in exponent form is accepted, and the NULL name
            // reads as a null text.
            QVERIFY(raw.exec("insert into table_modleList values ('1e3', NULL);"));
        });
        // A user table whose columns match no property reads as an empty record.
        const UserInfo user = store()->fetchUserInfo();
        QVERIFY(!user.isLogin);
        QVERIFY(user.userId.isNull());

        const WorkerInfo worker = store()->fetchWorkerInfo();
        QCOMPARE(worker.dbId, qint64(0));
        QVERIFY(!worker.isLogin);
        QCOMPARE(worker.courtId, qint64(0));
        QCOMPARE(worker.name, QStringLiteral("5"));

        const QList<ModuleInfo> modules = store()->fetchModule();
        QCOMPARE(modules.size(), 1);
        QCOMPARE(modules.first().moduleId, qint64(1000));
        QVERIFY(modules.first().moduleName.isNull());

        // Saving still works on such tables.
        QVERIFY(store()->saveUser(fullUser()));
        // The full user round-trips even in a table that began as (foo, bar).
        QCOMPARE(store()->fetchUserInfo(), fullUser());
    }

    void aFailedSaveLeavesTheTableAsItWasAndLogsNoValues()
    {
        QVERIFY(store()->saveHouses({house(1, "1-1"), house(2, "1-2")}));
        {
            RawFile raw(m_path);
            // The trigger aborts only the insert of "bad". Since "3-1" goes in first, an unchanged
            // table shows the whole save was undone.
            QVERIFY(raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON table_houses WHEN NEW.houseNo = 'bad' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        }
        LogCapture log;
        QVERIFY(!store()->saveHouses({house(3, "3-1"), house(4, "bad")}));
        QCOMPARE(store()->fetchHouse(), QList<HouseInfo>({house(1, "1-1"), house(2, "1-2")}));
        // The log names the statement but holds none of the row's values, neither the house number
        // nor the user id.
        QVERIFY(log.all().contains("insert into table_houses("));
        QVERIFY(!log.all().contains("3-1"));
        QVERIFY(!log.all().contains("13800138000"));
    }

    void aFileThatIsNotADatabaseDoesNotStopTheLaunch()
    {
        store()->closeDB();
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("Base.sqlite"));
        QByteArray junk("this is not a database, but it holds 13800138000 and other text\n");
        // About 13 KB of text; the phone number inside must not reach the log either.
        junk = junk.repeated(200);
        {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(junk);
        }
        store()->setDatabasePath(m_path);
        LogCapture log;
        // The launch: open, read the records, put the houses back.
        store()->initDatabase();
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setUserInfo(store()->fetchUserInfo());
        models->setHousesArray(store()->fetchHouse());
        // The launch goes on with an empty record and no houses instead of stopping.
        QVERIFY(!models->userInfo().isLogin);
        QVERIFY(models->housesArray().isEmpty());
        QVERIFY(!log.all().contains("13800138000"));

        // The unreadable file is kept aside, and the new store keeps the session again.
        QCOMPARE(fileBytes(m_path + ".unreadable"), junk);
        QVERIFY(store()->saveUser(fullUser()));
        store()->closeDB();
        store()->initDatabase();
        QCOMPARE(store()->fetchUserInfo(), fullUser());
        ModelsManager::destroyInstance();
    }

    // A damaged file is kept aside like one that is no database at all; a file another connection has
    // locked is a good store that is merely busy, and is left where it is.
    void aDamagedFileIsKeptAsideButALockedOneIsLeftAlone_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("damaged first page") << false;
        QTest::newRow("locked by another connection") << true;
    }
    void aDamagedFileIsKeptAsideButALockedOneIsLeftAlone()
    {
        QFETCH(bool, locked);
        const QList<HouseInfo> houses{house(1, "1-1"), house(2, "1-2")};
        QVERIFY(store()->saveHouses(houses));
        store()->closeDB();

        std::unique_ptr<RawFile> holder;
        QByteArray damaged;
        if (locked) {
            // The EXCLUSIVE transaction held by the second connection keeps the store from reading
            // the file until it ends.
            holder = std::make_unique<RawFile>(m_path);
            QVERIFY(holder->exec("BEGIN EXCLUSIVE;"));
        } else {
            // The b-tree of the schema starts at byte 100 with its page type; no valid page has type 0.
            damaged = fileBytes(m_path);
            // The first 16 bytes are the SQLite file header, a check that the byte changed next
            // lies inside a real database file.
            QCOMPARE(damaged.left(16), QByteArray("SQLite format 3\0", 16));
            damaged[100] = 0;
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(damaged), damaged.size());
        }
        // Without waiting for the lock: the store must not take a busy file for a broken one.
        store()->setBusyTimeout(0);
        LogCapture log;
        store()->initDatabase();
        // Set back to 5000 right after the open, so later steps wait for locks as usual.
        store()->setBusyTimeout(5000);
        QVERIFY(store()->isOpen());
        // Both cases log "cannot be read", but no row values.
        QVERIFY(log.all().contains("cannot be read"));
        QVERIFY(!log.all().contains("1-2"));

        QCOMPARE(QFileInfo::exists(m_path + ".unreadable"), !locked);
        if (locked) {
            // Once the lock is released, the store, still on the same file, reads both houses.
            QVERIFY(holder->exec("ROLLBACK;"));
            holder.reset();
            QCOMPARE(store()->fetchHouse(), houses);
        } else {
            QCOMPARE(fileBytes(m_path + ".unreadable"), damaged);
            // The new store starts empty and takes saves normally.
            QVERIFY(store()->fetchHouse().isEmpty());
            QVERIFY(store()->saveHouses({house(3, "3-1")}));
            QCOMPARE(store()->fetchHouse(), QList<HouseInfo>({house(3, "3-1")}));
        }
    }

    void aClosedStoreSavesNothingAndFetchesEmpty()
    {
        QVERIFY(store()->saveHouses({house(1, "1-1")}));
        store()->closeDB();
        QVERIFY(!store()->isOpen());
        // A closed store refuses even an empty save and fetches nothing. After reopening, the row
        // saved before the close is still there.
        QVERIFY(!store()->saveHouses({}));
        QVERIFY(store()->fetchHouse().isEmpty());
        store()->initDatabase();
        QCOMPARE(store()->fetchHouse().size(), 1);
    }
};

// Each test class builds as its own executable with its own main.
QTEST_MAIN(TestLocalStore)
#include "tst_localstore.moc"
