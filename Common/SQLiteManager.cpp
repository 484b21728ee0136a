/*
 * Keeps the app's records in one SQLite file, one table per record type, with one column per
 * property of the type and every value written as text. The columns come from each type's property
 * list (RecordProperty::listOf on its meta object). initDatabase opens the file, or moves an
 * unreadable one aside and starts a new one, then creates or widens the tables. replaceRows writes
 * records inside one transaction, and selectAll with fillFromRow turns rows back into a record.
 * The password and session properties never reach the file: they go to the credential store under
 * a "table/property" key, read back synchronously by the fetch methods or asynchronously by
 * restoreSecrets, whose pending mark changes what storeSecrets does while those reads run.
 */
#include "SQLiteManager.h"

#include "CredentialStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcStore, "kestrune.store")

SQLiteManager* s_instance = nullptr;

// One connection name for the whole store: openFile adds it and every close removes it by this
// name, so only one store connection exists at a time and reopening reuses the name.
const QString kConnectionName = QStringLiteral("kestrune.store");
const QString kFileName = QStringLiteral("Base.sqlite");
// Seven extra columns follow the property columns when a table is first created; addMissingColumns
// adds only property columns, never these, to an existing table.
const QString kExtraColumns = QStringLiteral("ot1,ot2,ot3,ot4,ot5,ot6,ot7");

// Properties whose values live in the credential store; their column always holds the empty text.
bool isSecret(const QString& property)
{
    return property == QLatin1String("password") || property == QLatin1String("session");
}

// The shortest text that reads back as the same double, e.g. 0.1 gives "0.1" rather than a
// seventeen-digit form.
QString textForNumber(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// The stored text of a property value. Absent texts and lists become the empty text.
QString storedText(RecordProperty::Kind kind, const QVariant& value)
{
    using Kind = RecordProperty::Kind;
    switch (kind) {
    case Kind::Text: {
        const QString text = value.toString();
        return text.isNull() ? emptyText() : text;
    }
    // Lists and dictionaries are kept as compact JSON text, e.g. a list of 1 and "a" becomes
    // [1,"a"]; fillFromRow parses it back.
    case Kind::List: {
        const OptionalList list = value.value<OptionalList>();
        if (!list)
            return emptyText();
        return QString::fromUtf8(QJsonDocument(*list).toJson(QJsonDocument::Compact));
    }
    case Kind::Dictionary: {
        const OptionalDictionary dict = value.value<OptionalDictionary>();
        if (!dict)
            return emptyText();
        return QString::fromUtf8(QJsonDocument(*dict).toJson(QJsonDocument::Compact));
    }
    // Flags become "1" or "0", which int64Of reads back as a nonzero or zero number.
    case Kind::Flag:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Both signed widths go through qlonglong, so an Int32 and an Int64 of the same value store
    // the same decimal text.
    case Kind::Int32:
    case Kind::Int64:
        return QString::number(value.toLongLong());
    // Unsigned values have their own conversion, so a value above the signed maximum keeps all its
    // digits.
    case Kind::UInt64:
        return QString::number(value.toULongLong());
    case Kind::Double:
        return textForNumber(value.toDouble());
    // An unsupported kind stores emptyText(), and fillFromRow skips it on reading.
    case Kind::Unsupported:
        break;
    }
    return emptyText();
}

// Bool counts as numeric, so a boolean value reads as 0 or 1 rather than through its text.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Numbers from a column: decimal text as stored, or a number an older table typed; anything else is 0.
qint64 int64Of(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (isNumeric(v))
        return v.typeId() == QMetaType::Double ? qint64(v.toDouble()) : v.toLongLong();
    const QString text = v.toString().trimmed();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    // Text that is not an integer falls back to a double, so "1e3" gives 1000 and "2.5" gives 2;
    // NaN and infinity give 0.
    const double d = text.toDouble(&ok);
    return ok && qIsFinite(d) ? qint64(d) : 0;
}

quint64 uint64Of(const QVariant& v)
{
    if (v.isNull())
        return 0;
    // A ULongLong value is taken as is; anything else goes through its text, so digits above the
    // signed range are not lost.
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong();
    const QString text = v.toString().trimmed();
    bool ok = false;
    const quint64 n = text.toULongLong(&ok);
    if (ok)
        return n;
    // Text that is not an unsigned integer, such as "3.5", goes through int64Of, giving 3.
    return quint64(int64Of(v));
}

double doubleOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (isNumeric(v))
        return v.toDouble();
    // Text that does not parse as a number gives 0.
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}
} // namespace

// Creates and opens the store on first use; when the open fails the instance still exists, with
// isOpen false, so saves are refused and reads come back empty.
SQLiteManager* SQLiteManager::sharedInstance()
{
    if (!s_instance) {
        s_instance = new SQLiteManager;
        s_instance->initDatabase();
    }
    return s_instance;
}

void SQLiteManager::destroyInstance()
{
    // The destructor closes the database and removes the connection; the next sharedInstance
    // builds and opens a new instance.
    delete s_instance;
    s_instance = nullptr;
}

SQLiteManager::SQLiteManager() = default;

SQLiteManager::~SQLiteManager()
{
    closeDB();
}

QString SQLiteManager::defaultDatabasePath()
{
    // Base.sqlite in the app's writable data folder; initDatabase creates the folder, this method
    // does not.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(kFileName);
}

QString SQLiteManager::databasePath() const
{
    // The open file's path when one is open; otherwise the path initDatabase would open, the
    // custom path before the default.
    if (!m_openPath.isEmpty())
        return m_openPath;
    return m_customPath.isEmpty() ? defaultDatabasePath() : m_customPath;
}

QString SQLiteManager::credentialKey(const QString& table, const QString& property)
{
    // The key a secret lives under in the credential store, e.g. table "user" and property
    // "session" give "user/session".
    return table + QLatin1Char('/') + property;
}

bool SQLiteManager::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

bool SQLiteManager::openFile(const QString& path)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
    m_db.setDatabaseName(path);
    // On failure the connection is removed again, so the name is free for the next attempt and
    // isOpen stays false.
    if (!m_db.open()) {
        qCWarning(lcStore) << "cannot open the store:" << m_db.lastError().text();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnectionName);
        return false;
    }
    return true;
}

// Opening never reads the file; the first statement tells whether it is a database at all.
bool SQLiteManager::isUnreadableFile()
{
    QSqlQuery query(m_db);
    if (query.exec(QStringLiteral("select count(*) from sqlite_master;")))
        return false;
    const QString code = query.lastError().nativeErrorCode();
    qCWarning(lcStore) << "the store cannot be read:" << query.lastError().text();
    // SQLITE_NOTADB and SQLITE_CORRUPT; a busy or locked file is left alone.
    return code == QLatin1String("26") || code == QLatin1String("11");
}

void SQLiteManager::moveAsideUnreadable(const QString& path)
{
    QString target = path + QStringLiteral(".unreadable");
    // Takes the first free name: path.unreadable, then path.unreadable2, path.unreadable3 and so
    // on, so an earlier kept file is never overwritten.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable%1").arg(n);
    if (QFile::rename(path, target))
        qCWarning(lcStore) << "kept the unreadable store as" << QFileInfo(target).fileName()
                           << "and started a new one";
    else
        qCWarning(lcStore) << "could not move the unreadable store aside";
}

void SQLiteManager::initDatabase()
{
    // Does nothing once open; a call after a failed open tries again from the start.
    if (isOpen())
        return;
    const QString path = m_customPath.isEmpty() ? defaultDatabasePath() : m_customPath;
    // The data folder may not exist on first run, and the file cannot be created without it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!openFile(path))
        return;
    if (isUnreadableFile()) {
        // A file that is not a database would fail every later save: keep it aside and start afresh, so the
        // session can be kept again.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnectionName);
        moveAsideUnreadable(path);
        if (!openFile(path))
            return;
    }
    // Set only once a readable file is open; databasePath reports it and closeDB clears it.
    m_openPath = path;
    // Rows deleted by a save (an older build's clear-text password among them) must not linger in free
    // pages of the file.
    exec(QStringLiteral("PRAGMA secure_delete = ON;"));
    // A new table gets one column per property of its type; an existing table gains only the
    // columns it lacks.
    createTableWithName(kTableUser, UserInfo::staticMetaObject);
    createTableWithName(kTableWorker, WorkerInfo::staticMetaObject);
    createTableWithName(kTableHouses, HouseInfo::staticMetaObject);
    createTableWithName(kTableCourts, CourtInfo::staticMetaObject);
    createTableWithName(kTableModule, ModuleInfo::staticMetaObject);
}

void SQLiteManager::closeDB()
{
    // With no valid connection nothing is closed, but the open path is cleared either way, so
    // databasePath falls back to the configured path.
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConnectionName);
    }
    m_openPath.clear();
}

bool SQLiteManager::exec(const QString& statement)
{
    // Runs one statement with no bound values and logs a failure with its text; the caller decides
    // whether to roll back.
    QSqlQuery query(m_db);
    if (query.exec(statement))
        return true;
    qCWarning(lcStore) << "statement failed:" << statement << query.lastError().text();
    return false;
}

bool SQLiteManager::createTableWithName(const QString& name, const QMetaObject& andClass)
{
    if (!isOpen())
        return false;
    // Columns get names only, no types, so each keeps whatever value is bound; replaceRows binds
    // only texts.
    QString statement = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + name + QLatin1Char('(');
    for (const RecordProperty& p : RecordProperty::listOf(andClass))
        statement += p.name + QLatin1Char(',');
    statement += kExtraColumns + QStringLiteral(");");

    m_db.transaction();
    if (!exec(statement)) {
        m_db.rollback();
        return false;
    }
    // The create is committed before the columns are checked, because addMissingColumns opens its
    // own transaction.
    m_db.commit();
    return addMissingColumns(name, andClass);
}

bool SQLiteManager::addMissingColumns(const QString& table, const QMetaObject& meta)
{
    QSqlQuery info(m_db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"))) {
        qCWarning(lcStore) << "cannot read the columns of" << table << info.lastError().text();
        return false;
    }
    QStringList present;
    while (info.next())
        present << info.value(1).toString().toLower();
    info.finish();

    QStringList missing;
    for (const RecordProperty& p : RecordProperty::listOf(meta)) {
        if (!present.contains(p.name.toLower()))
            missing << p.name;
    }
    if (missing.isEmpty())
        return true;
    // Missing columns are added all together or not at all: one failed ALTER rolls back the ones
    // before it.
    m_db.transaction();
    for (const QString& column : missing) {
        if (!exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
                  QLatin1Char(';'))) {
            m_db.rollback();
            return false;
        }
    }
    m_db.commit();
    qCInfo(lcStore) << "added" << missing.size() << "columns to" << table;
    return true;
}

// With clear false the new rows are appended to what the table already holds.
bool SQLiteManager::replaceRows(const QString& table, const QMetaObject& meta,
                                const QList<const void*>& records, bool clear)
{
    if (!isOpen()) {
        qCWarning(lcStore) << "store closed: nothing saved to" << table;
        return false;
    }
    const QList<RecordProperty> properties = RecordProperty::listOf(meta);
    QStringList names;
    QStringList marks;
    // One placeholder per property, bound by position in the same order as the names.
    for (const RecordProperty& p : properties) {
        names << p.name;
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into ") + table + QLatin1Char('(') +
                           names.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                           marks.join(QLatin1Char(',')) + QStringLiteral(");");

    // All or nothing: a failure leaves the table as it was.
    if (!m_db.transaction()) {
        qCWarning(lcStore) << "cannot begin a transaction on" << table << m_db.lastError().text();
        return false;
    }
    if (clear && !exec(QStringLiteral("delete from ") + table + QLatin1Char(';'))) {
        m_db.rollback();
        return false;
    }
    QSqlQuery query(m_db);
    // An empty list with clear set just empties the table; nothing is prepared because nothing is
    // inserted.
    if (!records.isEmpty() && !query.prepare(insert)) {
        qCWarning(lcStore) << "statement failed:" << insert << query.lastError().text();
        m_db.rollback();
        return false;
    }
    for (const void* record : records) {
        for (int i = 0; i < properties.size(); ++i) {
            const RecordProperty& p = properties.at(i);
            // Secret properties are written as emptyText(), so the file holds no secret value, and
            // a column an older file filled is emptied on this save.
            const QString text = isSecret(p.name)
                                     ? emptyText()
                                     : storedText(p.kind, RecordProperty::read(meta, record, p.name));
            // Every value is bound as text whatever its kind; fillFromRow converts it back.
            query.bindValue(i, text);
        }
        if (!query.exec()) {
            qCWarning(lcStore) << "statement failed:" << insert << query.lastError().text();
            // The statement is finished before the rollback, so no statement is still active on
            // the connection.
            query.finish();
            m_db.rollback();
            return false;
        }
    }
    query.finish();
    if (!m_db.commit()) {
        qCWarning(lcStore) << "cannot commit the save of" << table << m_db.lastError().text();
        m_db.rollback();
        return false;
    }
    return true;
}

QList<QSqlRecord> SQLiteManager::selectAll(const QString& table, const QMetaObject& meta)
{
    QList<QSqlRecord> rows;
    if (!isOpen())
        return rows;
    // The driver hands out NULL and the empty text alike; ask SQLite which text columns are NULL, so an
    // absent text stays apart from an empty one.
    const QSqlRecord columns = m_db.record(table);
    QStringList texts;
    QString statement = QStringLiteral("select *");
    for (const RecordProperty& p : RecordProperty::listOf(meta)) {
        // Only text properties whose column exists get a flag; naming a missing column would make
        // the whole select fail.
        if (p.kind == RecordProperty::Kind::Text && columns.indexOf(p.name) >= 0) {
            texts << p.name;
            // For text properties name and phone the statement reads "select *, (name is null),
            // (phone is null) from table;", so the flags follow every stored column, in property
            // order.
            statement += QStringLiteral(", (") + p.name + QStringLiteral(" is null)");
        }
    }
    statement += QStringLiteral(" from ") + table + QLatin1Char(';');

    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        qCWarning(lcStore) << "statement failed:" << statement << query.lastError().text();
        return rows;
    }
    while (query.next()) {
        QSqlRecord row = query.record();
        // The count of real columns; flag i sits at stored + i. Example: 10 columns and 2 flags
        // give 12 values, with the flags at 10 and 11.
        const int stored = row.count() - int(texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const int index = row.indexOf(texts.at(i));
            // A flag of 0 means the column is not NULL, so a null string from the driver there was
            // the empty text and becomes emptyText().
            if (index >= 0 && index < stored && row.value(stored + i).toInt() == 0 &&
                row.value(index).toString().isNull()) {
                QSqlField field = row.field(index);
                // Query record fields are read-only, and setValue does nothing on a read-only
                // field.
                field.setReadOnly(false);
                field.setValue(QVariant(emptyText()));
                row.replace(index, field);
            }
        }
        // The flag columns are dropped, so callers see only the table's own columns.
        for (int i = row.count() - 1; i >= stored; --i)
            row.remove(i);
        rows.append(row);
    }
    if (query.lastError().isValid()) {
        // A read that breaks off part way gives nothing rather than a partial session.
        qCWarning(lcStore) << "reading" << table << "failed:" << query.lastError().text();
        rows.clear();
    }
    return rows;
}

void SQLiteManager::fillFromRow(const QSqlRecord& row, const QMetaObject& meta, void* gadget)
{
    using Kind = RecordProperty::Kind;
    for (const RecordProperty& p : RecordProperty::listOf(meta)) {
        // A property with no column in the row keeps its current value, so a row from an older
        // table leaves the record's defaults.
        const int index = row.indexOf(p.name);
        if (index < 0)
            continue;
        const QVariant v = row.value(index);
        QVariant value;
        switch (p.kind) {
        case Kind::Text:
            // NULL becomes a null QString (an absent text); a present value whose string is null
            // becomes emptyText().
            value = v.isNull() ? QString() : (v.toString().isNull() ? emptyText() : v.toString());
            break;
        case Kind::List:
        case Kind::Dictionary: {
            const QString text = v.isNull() ? QString() : v.toString();
            if (text.size() < 2)
                continue; // too short to be JSON: the property stays as it is
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            // Text that parses to the wrong JSON type, or not at all, gives an empty optional
            // instead of keeping the old value.
            if (p.kind == Kind::List)
                value = QVariant::fromValue(doc.isArray() ? OptionalList(doc.array()) : OptionalList());
            else
                value = QVariant::fromValue(doc.isObject() ? OptionalDictionary(doc.object())
                                                           : OptionalDictionary());
            break;
        }
        case Kind::Flag:
            // Any nonzero number is true.
            value = int64Of(v) != 0;
            break;
        case Kind::Int32:
            value = int(int64Of(v));
            break;
        case Kind::Int64:
            value = int64Of(v);
            break;
        case Kind::UInt64:
            value = uint64Of(v);
            break;
        case Kind::Double:
            value = doubleOf(v);
            break;
        case Kind::Unsupported:
            continue;
        }
        RecordProperty::write(meta, gadget, p.name, value);
    }
}

void SQLiteManager::storeSecret(const QString& table, const QString& property, const QString& value)
{
    const QString key = credentialKey(table, property);
    // An empty value removes the entry instead of storing an empty one; removing a key that is not
    // there is not logged.
    const CredentialStore::Result result =
        value.isEmpty() ? CredentialStore::shared().remove(key) : CredentialStore::shared().write(key, value);
    if (!result.ok && !result.notFound)
        qCWarning(lcStore) << "credential store: cannot keep" << key << result.error;
}

bool SQLiteManager::restoreSecret(const QString& table, const QString& property, QString& value)
{
    const CredentialStore::Result result = CredentialStore::shared().read(credentialKey(table, property));
    // Returns false only when the credential store itself failed; a key that is not found counts
    // as read.
    if (result.ok) {
        value = result.value;
        return true;
    }
    // Not in the credential store: a file of an older build may still hold it in the column; the next save
    // moves it over and empties the column.
    if (value.isEmpty())
        value = QString();
    if (!result.notFound) {
        qCWarning(lcStore) << "credential store: cannot read" << credentialKey(table, property)
                           << result.error;
        return false;
    }
    return true;
}

UserInfo SQLiteManager::fetchUserInfo(Secrets secrets)
{
    UserInfo user;
    const QList<QSqlRecord> rows = selectAll(kTableUser, UserInfo::staticMetaObject);
    // Every row is applied in turn, so when several rows exist the later row's values win.
    for (const QSqlRecord& row : rows)
        fillFromRow(row, UserInfo::staticMetaObject, &user);
    // With Secrets::Later the secrets stay as the columns held them, for restoreSecrets to fill in
    // later.
    if (rows.isEmpty() || secrets == Secrets::Later)
        return user;
    const bool passwordRead = restoreSecret(kTableUser, QStringLiteral("password"), user.password);
    const bool sessionRead = restoreSecret(kTableUser, QStringLiteral("session"), user.session);
    if (!passwordRead || !sessionRead) {
        // Without the credential store the session cannot be resumed: start signed out.
        user.isLogin = false;
    }
    return user;
}

WorkerInfo SQLiteManager::fetchWorkerInfo(Secrets secrets)
{
    WorkerInfo worker;
    const QList<QSqlRecord> rows = selectAll(kTableWorker, WorkerInfo::staticMetaObject);
    for (const QSqlRecord& row : rows)
        fillFromRow(row, WorkerInfo::staticMetaObject, &worker);
    if (rows.isEmpty() || secrets == Secrets::Later)
        return worker;
    const bool passwordRead = restoreSecret(kTableWorker, QStringLiteral("password"), worker.password);
    const bool sessionRead = restoreSecret(kTableWorker, QStringLiteral("session"), worker.session);
    if (!passwordRead || !sessionRead)
        worker.isLogin = false;
    return worker;
}

void SQLiteManager::restoreSecrets(const QString& table, QObject* context,
                                   std::function<void(const RestoredSecrets&)> done)
{
    m_secretsPending.insert(table);
    struct Reading
    {
        RestoredSecrets secrets{true, std::nullopt, std::nullopt};
        int outstanding = 2;
    };
    // Both reads share one Reading; done runs once, after the second callback, with ok false when
    // either read failed (not found is no failure).
    auto reading = std::make_shared<Reading>();
    // guard becomes null when the context is destroyed; hadContext tells that case apart from a
    // call made without a context, where done always runs.
    QPointer<QObject> guard(context);
    // The pending mark ends with the reads even when the caller has gone.
    auto finishOne = [this, table, reading, guard, hadContext = context != nullptr, done](
                         const QString& property, const CredentialStore::Result& result) {
        if (result.ok)
            (property == QLatin1String("password") ? reading->secrets.password : reading->secrets.session) =
                result.value;
        else if (!result.notFound) {
            reading->secrets.ok = false;
            qCWarning(lcStore) << "credential store: cannot read" << credentialKey(table, property)
                               << result.error;
        }
        if (--reading->outstanding > 0)
            return;
        m_secretsPending.remove(table);
        if (guard || !hadContext)
            done(reading->secrets);
    };
    for (const QString& property : {QStringLiteral("password"), QStringLiteral("session")}) {
        CredentialStore::shared().readAsync(credentialKey(table, property), this,
                                            [finishOne, property](const CredentialStore::Result& result) {
                                                finishOne(property, result);
                                            });
    }
}

bool SQLiteManager::saveUser(const UserInfo& user)
{
    // Secrets go to the credential store even when the row save fails; the result reports only the
    // table.
    const bool saved = replaceTable<UserInfo>(kTableUser, {user});
    storeSecrets(kTableUser, user.password, user.session, user.isLogin);
    return saved;
}

bool SQLiteManager::saveWorker(const WorkerInfo& worker)
{
    const bool saved = replaceTable<WorkerInfo>(kTableWorker, {worker});
    storeSecrets(kTableWorker, worker.password, worker.session, worker.isLogin);
    return saved;
}

void SQLiteManager::storeSecrets(const QString& table, const QString& password, const QString& session,
                                 bool signedIn)
{
    // While the secrets are still being read, an empty one in the record means "not read yet", not
    // "cleared"; only signing out clears the session then.
    const bool pending = m_secretsPending.contains(table);
    // Example: while the reads are pending, a signed-in record with an empty password and session
    // writes nothing; the same record signed out removes the session.
    if (!pending || !password.isEmpty())
        storeSecret(table, QStringLiteral("password"), password);
    if (!pending || !session.isEmpty() || !signedIn)
        storeSecret(table, QStringLiteral("session"), session);
}

bool SQLiteManager::saveHouses(const QList<HouseInfo>& houses)
{
    // Replaces every row of the table with the list; these types have no secret columns.
    return replaceTable(kTableHouses, houses);
}

bool SQLiteManager::saveCourts(const QList<CourtInfo>& courts)
{
    return replaceTable(kTableCourts, courts);
}

bool SQLiteManager::saveModule(const QList<ModuleInfo>& modules)
{
    return replaceTable(kTableModule, modules);
}
