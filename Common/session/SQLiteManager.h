#pragma once

#include "Common/session/CourtInfo.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModuleInfo.h"
#include "Common/session/RecordProperty.h"
#include "Common/session/UserInfo.h"
#include "Common/session/WorkerInfo.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

struct sqlite3;

// The local store "Base.sqlite": one table per record class, its columns the record's properties in
// declaration order plus "ot1".."ot7". Every value is stored as text and bound as a statement parameter; a
// save rewrites a table whole inside one transaction. Passwords and session strings go to the credential
// store, never into the tables. Failures are logged (statement text only) and the caller goes on: a store
// that cannot be read yields empty records. Main thread only; calls are synchronous.
class SQLiteManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString kTableUser = QStringLiteral("table_user");
    static inline const QString kTableWorker = QStringLiteral("table_worker");
    static inline const QString kTableHouses = QStringLiteral("table_houses");
    static inline const QString kTableCourts = QStringLiteral("table_courts");
    static inline const QString kTableModule = QStringLiteral("table_modleList");

    // Creating the instance opens the store.
    static SQLiteManager* sharedInstance();
    static void destroyInstance();

    // Opens the store (creating the file, its folder and missing tables and columns) unless it is open.
    void initDatabase();
    // Closes the store; the next initDatabase opens the same file again.
    void closeDB();
    bool isOpen() const;

    // "Base.sqlite" in the application's data folder.
    static QString defaultDatabasePath();
    // Another file for the store (tests); an empty path restores the default. Takes effect at the next
    // initDatabase.
    void setDatabasePath(const QString& path) { m_customPath = path; }
    QString databasePath() const;
    // How long a statement waits for another connection's lock before it fails (5 s); tests shorten it.
    // Takes effect at the next initDatabase.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }

    // Creates the table for a record class when it does not exist, and adds the columns of properties that
    // an existing table lacks.
    bool createTableWithName(const QString& name, const QMetaObject& andClass);
    // The mark of this build's tables and columns, kept in the file once they are all in place.
    static int schemaVersion();

    // Replace a table's content; true when it was written.
    bool saveUser(const UserInfo& user);
    bool saveWorker(const WorkerInfo& worker);
    bool saveHouses(const QList<HouseInfo>& houses);
    bool saveCourts(const QList<CourtInfo>& courts);
    bool saveModule(const QList<ModuleInfo>& modules);

    // Appends one row for the record (its own transaction).
    template <class Record> bool saveWithTableName(const QString& table, const Record& obj)
    {
        return replaceRows(table, Record::staticMetaObject, {&obj}, false);
    }

    // Records never come back absent: an empty record or list when there is no row or the table is
    // unreadable. With Secrets::Later the password and session are not read from the credential store
    // (the fields hold what the columns hold, normally empty texts): restoreSecrets reads them later.
    enum class Secrets { Now, Later };
    UserInfo fetchUserInfo(Secrets secrets = Secrets::Now);
    WorkerInfo fetchWorkerInfo(Secrets secrets = Secrets::Now);

    // The secrets of the user or worker table read without waiting. `ok` is false when the credential
    // store could not be read; a secret without a keychain item stays nullopt (the record keeps the column's
    // value, as a synchronous fetch would).
    struct RestoredSecrets
    {
        bool ok = false;
        std::optional<QString> password;
        std::optional<QString> session;
    };
    // `done` runs on a later turn of the event loop unless `context` is gone by then. Until it has run,
    // saving that table leaves an empty password or session alone (it has not been read yet, it was not
    // cleared), except the session of a record saved as signed out, which is removed.
    void restoreSecrets(const QString& table, QObject* context,
                        std::function<void(const RestoredSecrets&)> done);
    bool secretsPending(const QString& table) const { return m_secretsPending.contains(table); }
    QList<HouseInfo> fetchHouse() { return fetchAll<HouseInfo>(kTableHouses); }
    QList<CourtInfo> fetchCourt() { return fetchAll<CourtInfo>(kTableCourts); }
    QList<ModuleInfo> fetchModule() { return fetchAll<ModuleInfo>(kTableModule); }

    // Names of the credential-store items of a table's secret property ("password", "session").
    static QString credentialKey(const QString& table, const QString& property);

private:
    SQLiteManager();
    ~SQLiteManager() override;
    // The schema mark the open file carries (0 when none or unreadable).
    int storedSchemaVersion();

    // One row of a select: the column names as the table spells them and the values as SQLite typed them
    // (text, integer, real, bytes; NULL as a null QVariant).
    struct StoredRow
    {
        QStringList names;
        QList<QVariant> values;
        // Column names compare without regard to case, as in SQL; the first match counts.
        qsizetype indexOf(const QString& name) const;
    };

    // Runs one statement to its end without logging; SQLITE_OK or the failing result code, its message in
    // `message`.
    int run(const QString& statement, QString* message = nullptr);
    // Runs one statement; a failure is logged with the statement text.
    bool exec(const QString& statement);
    bool openFile(const QString& path);
    void closeHandle();
    bool isUnreadableFile();
    void moveAsideUnreadable(const QString& path);
    bool addMissingColumns(const QString& table, const QMetaObject& meta);

    // Deletes every row when `clear`, then inserts one row per record, all in one transaction.
    bool replaceRows(const QString& table, const QMetaObject& meta, const QList<const void*>& records,
                     bool clear);
    template <class Record> bool replaceTable(const QString& table, const QList<Record>& records)
    {
        QList<const void*> pointers;
        pointers.reserve(records.size());
        for (const Record& r : records)
            pointers.append(&r);
        return replaceRows(table, Record::staticMetaObject, pointers, true);
    }

    // Rows of "select * from <table>"; empty when the table cannot be read.
    QList<StoredRow> selectAll(const QString& table);
    // The store's door for what it reads back: fills the record from the row, within the bound on outside
    // text (TextBound). Every text of a record may go back to the server, so none is cut: a row holding a
    // longer one (a file written by something else) is not read, and false is returned.
    static bool fillFromRow(const StoredRow& row, const QMetaObject& meta, void* gadget);
    template <class Record> QList<Record> fetchAll(const QString& table)
    {
        QList<Record> list;
        for (const StoredRow& row : selectAll(table)) {
            Record r;
            if (fillFromRow(row, Record::staticMetaObject, &r))
                list.append(r);
        }
        return list;
    }

    void storeSecret(const QString& table, const QString& property, const QString& value);
    void storeSecrets(const QString& table, const QString& password, const QString& session, bool signedIn);
    // Reads the secrets of a fetched record: the credential store first, then a non-empty value an older
    // build left in the column. Returns false when the credential store could not be read.
    bool restoreSecret(const QString& table, const QString& property, QString& value);

    QString m_customPath;
    QString m_openPath;
    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 5000;
    QSet<QString> m_secretsPending;
};
