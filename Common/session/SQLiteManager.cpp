#include "Common/session/SQLiteManager.h"

#include "Common/TextBound.h"

#include "platform/CredentialStore.h"
#include "platform/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcStore, "kestrune.store")

SQLiteManager* s_instance = nullptr;

const QString kBegin = QStringLiteral("BEGIN");
const QString kCommit = QStringLiteral("COMMIT");
const QString kRollback = QStringLiteral("ROLLBACK");
const QString kFileName = QStringLiteral("Base.sqlite");
const QString kExtraColumns = QStringLiteral("ot1,ot2,ot3,ot4,ot5,ot6,ot7");

// A compiled statement, finalized when it goes out of scope (an unfinalized one would keep the file open).
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

QString errorText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Not a result code of SQLite: the text of a statement held no statement or more than one.
constexpr int kNotOneStatement = -1;

// The message of a failed call; SQLite's messages never hold the values bound to a statement.
QString failureText(sqlite3* db, int code)
{
    if (code == kNotOneStatement)
        return QStringLiteral("not exactly one statement");
    return errorText(db);
}

// Compiles `text`, which must hold exactly one statement (the names in it come from our record classes,
// the values are bound). Null with the result code in `code` when it does not compile.
Statement prepare(sqlite3* db, const QString& text, int& code)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* compiled = nullptr;
    const char* tail = nullptr;
    code = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()) + 1, &compiled, &tail);
    Statement statement(compiled, &sqlite3_finalize);
    if (code != SQLITE_OK)
        return Statement(nullptr, &sqlite3_finalize);
    const qsizetype used = tail ? qsizetype(tail - utf8.constData()) : utf8.size();
    if (!statement || !utf8.mid(used).trimmed().isEmpty()) {
        code = kNotOneStatement;
        return Statement(nullptr, &sqlite3_finalize);
    }
    return statement;
}

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// A column's value as SQLite typed it: NULL stays apart from the empty text.
QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return QVariant();
    default: {
        const QString text = columnText(statement, column);
        return QVariant(text.isNull() ? emptyText() : text);
    }
    }
}

// Properties whose values live in the credential store; their column always holds the empty text.
bool isSecret(const QString& property)
{
    return property == QLatin1String("password") || property == QLatin1String("session");
}

QString textForNumber(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// The stored text of a property value, kept whole. Absent texts and lists become the empty text.
QString storedText(RecordProperty::Kind kind, const QVariant& value)
{
    using Kind = RecordProperty::Kind;
    switch (kind) {
    case Kind::Text: {
        const QString text = value.toString();
        return text.isNull() ? emptyText() : text;
    }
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
    case Kind::Flag:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Int32:
    case Kind::Int64:
        return QString::number(value.toLongLong());
    case Kind::UInt64:
        return QString::number(value.toULongLong());
    case Kind::Double:
        return textForNumber(value.toDouble());
    case Kind::Unsupported:
        break;
    }
    return emptyText();
}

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
    const double d = text.toDouble(&ok);
    return ok && qIsFinite(d) ? qint64(d) : 0;
}

quint64 uint64Of(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong();
    const QString text = v.toString().trimmed();
    bool ok = false;
    const quint64 n = text.toULongLong(&ok);
    if (ok)
        return n;
    return quint64(int64Of(v));
}

double doubleOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (isNumeric(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}
} // namespace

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
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(kFileName);
}

QString SQLiteManager::databasePath() const
{
    if (!m_openPath.isEmpty())
        return m_openPath;
    return m_customPath.isEmpty() ? defaultDatabasePath() : m_customPath;
}

QString SQLiteManager::credentialKey(const QString& table, const QString& property)
{
    return table + QLatin1Char('/') + property;
}

bool SQLiteManager::isOpen() const
{
    return m_db != nullptr;
}

qsizetype SQLiteManager::StoredRow::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool SQLiteManager::openFile(const QString& path)
{
    // The connection is used from the main thread only, so SQLite's own locking is not needed.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        qCWarning(lcStore) << "cannot open the store:"
                           << (db ? errorText(db) : QString::fromUtf8(sqlite3_errstr(code)));
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    // Another reader of the file (an older build still running, a backup) holds its lock only briefly.
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

void SQLiteManager::closeHandle()
{
    // Every statement is finalized where it was prepared, so the file is released here.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Opening never reads the file; the first statement tells whether it is a database at all.
bool SQLiteManager::isUnreadableFile()
{
    QString message;
    const int code = run(QStringLiteral("select count(*) from sqlite_master;"), &message);
    if (code == SQLITE_OK)
        return false;
    qCWarning(lcStore) << "the store cannot be read:" << message;
    // A busy or locked file is left alone.
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

void SQLiteManager::moveAsideUnreadable(const QString& path)
{
    QString target = path + QStringLiteral(".unreadable");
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
    if (isOpen())
        return;
    const QString path = m_customPath.isEmpty() ? defaultDatabasePath() : m_customPath;
    // The store holds the user's records: its folder and files are the user's alone. SQLite gives its
    // journal the mode of the file.
    PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    PrivateFiles::makeFile(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        PrivateFiles::restrictFile(path + QLatin1String(suffix));
    if (!openFile(path))
        return;
    if (isUnreadableFile()) {
        // A file that is not a database would fail every later save: keep it aside and start afresh, so the
        // session can be kept again.
        closeHandle();
        moveAsideUnreadable(path);
        PrivateFiles::makeFile(path);
        if (!openFile(path))
            return;
    }
    m_openPath = path;
    // Rows deleted by a save (an older build's clear-text password among them) must not linger in free
    // pages of the file.
    exec(QStringLiteral("PRAGMA secure_delete = ON;"));
    // A file written by this build already has every table and column: the schema's mark in the file
    // (SQLite's user_version) spares the table checks on each start.
    const int version = schemaVersion();
    if (storedSchemaVersion() == version)
        return;
    bool complete = true;
    complete &= createTableWithName(kTableUser, UserInfo::staticMetaObject);
    complete &= createTableWithName(kTableWorker, WorkerInfo::staticMetaObject);
    complete &= createTableWithName(kTableHouses, HouseInfo::staticMetaObject);
    complete &= createTableWithName(kTableCourts, CourtInfo::staticMetaObject);
    complete &= createTableWithName(kTableModule, ModuleInfo::staticMetaObject);
    if (complete)
        exec(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

int SQLiteManager::schemaVersion()
{
    // The tables and their columns, folded into a positive 31-bit number: a build whose records gain a
    // property gets another mark, so its first start adds the column.
    static const int version = [] {
        QString schema;
        const std::pair<QString, const QMetaObject*> tables[] = {
            {kTableUser, &UserInfo::staticMetaObject},     {kTableWorker, &WorkerInfo::staticMetaObject},
            {kTableHouses, &HouseInfo::staticMetaObject},  {kTableCourts, &CourtInfo::staticMetaObject},
            {kTableModule, &ModuleInfo::staticMetaObject},
        };
        for (const auto& [name, meta] : tables) {
            schema += name + QLatin1Char('(');
            for (const RecordProperty& p : RecordProperty::listOf(*meta))
                schema += p.name + QLatin1Char(',');
            schema += kExtraColumns + QStringLiteral(");");
        }
        const QByteArray digest = QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1);
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | quint8(digest.at(i));
        value &= 0x7fffffff;
        return int(value == 0 ? 1 : value);
    }();
    return version;
}

int SQLiteManager::storedSchemaVersion()
{
    int code = SQLITE_OK;
    Statement statement = prepare(m_db, QStringLiteral("PRAGMA user_version;"), code);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int(statement.get(), 0);
}

void SQLiteManager::closeDB()
{
    if (m_db)
        closeHandle();
    m_openPath.clear();
}

int SQLiteManager::run(const QString& statement, QString* message)
{
    int code = SQLITE_OK;
    Statement compiled = prepare(m_db, statement, code);
    if (compiled) {
        while ((code = sqlite3_step(compiled.get())) == SQLITE_ROW) {
        }
        if (code == SQLITE_DONE)
            return SQLITE_OK;
    }
    if (message)
        *message = failureText(m_db, code);
    return code;
}

bool SQLiteManager::exec(const QString& statement)
{
    QString message;
    if (run(statement, &message) == SQLITE_OK)
        return true;
    qCWarning(lcStore) << "statement failed:" << statement << message;
    return false;
}

bool SQLiteManager::createTableWithName(const QString& name, const QMetaObject& andClass)
{
    if (!isOpen())
        return false;
    QString statement = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + name + QLatin1Char('(');
    for (const RecordProperty& p : RecordProperty::listOf(andClass))
        statement += p.name + QLatin1Char(',');
    statement += kExtraColumns + QStringLiteral(");");

    run(kBegin);
    if (!exec(statement)) {
        run(kRollback);
        return false;
    }
    run(kCommit);
    return addMissingColumns(name, andClass);
}

bool SQLiteManager::addMissingColumns(const QString& table, const QMetaObject& meta)
{
    QStringList present;
    {
        const QString statement = QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");");
        int code = SQLITE_OK;
        Statement info = prepare(m_db, statement, code);
        if (info) {
            while ((code = sqlite3_step(info.get())) == SQLITE_ROW)
                present << columnText(info.get(), 1).toLower();
        }
        if (code != SQLITE_DONE) {
            qCWarning(lcStore) << "cannot read the columns of" << table << failureText(m_db, code);
            return false;
        }
    }

    QStringList missing;
    for (const RecordProperty& p : RecordProperty::listOf(meta)) {
        if (!present.contains(p.name.toLower()))
            missing << p.name;
    }
    if (missing.isEmpty())
        return true;
    run(kBegin);
    for (const QString& column : missing) {
        if (!exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column +
                  QLatin1Char(';'))) {
            run(kRollback);
            return false;
        }
    }
    run(kCommit);
    qCInfo(lcStore) << "added" << missing.size() << "columns to" << table;
    return true;
}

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
    for (const RecordProperty& p : properties) {
        names << p.name;
        marks << QStringLiteral("?");
    }
    const QString insert = QStringLiteral("insert into ") + table + QLatin1Char('(') +
                           names.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                           marks.join(QLatin1Char(',')) + QStringLiteral(");");

    // All or nothing: a failure leaves the table as it was.
    QString message;
    if (run(kBegin, &message) != SQLITE_OK) {
        qCWarning(lcStore) << "cannot begin a transaction on" << table << message;
        return false;
    }
    if (clear && !exec(QStringLiteral("delete from ") + table + QLatin1Char(';'))) {
        run(kRollback);
        return false;
    }
    // The statement is finalized before the transaction ends either way.
    const bool inserted = [&] {
        if (records.isEmpty())
            return true;
        // The bytes bound to the statement, made before it so that they outlive it: SQLite reads them in
        // place instead of taking a copy of its own of each (an outside text of megabytes would be held
        // once more).
        QList<QByteArray> bound(properties.size());
        int code = SQLITE_OK;
        Statement query = prepare(m_db, insert, code);
        if (!query) {
            qCWarning(lcStore) << "statement failed:" << insert << failureText(m_db, code);
            return false;
        }
        for (const void* record : records) {
            sqlite3_reset(query.get());
            for (int i = 0; i < properties.size(); ++i) {
                const RecordProperty& p = properties.at(i);
                const QString text = isSecret(p.name)
                                         ? emptyText()
                                         : storedText(p.kind, RecordProperty::read(meta, record, p.name));
                // A bound value, never pasted into the statement. The empty text stays a text (a null
                // pointer would bind NULL).
                bound[i] = text.toUtf8();
                code = sqlite3_bind_text(query.get(), i + 1, bound.at(i).constData(), int(bound.at(i).size()),
                                         SQLITE_STATIC);
                if (code != SQLITE_OK)
                    break;
            }
            if (code == SQLITE_OK)
                code = sqlite3_step(query.get());
            if (code != SQLITE_DONE) {
                qCWarning(lcStore) << "statement failed:" << insert << failureText(m_db, code);
                return false;
            }
        }
        return true;
    }();
    if (!inserted) {
        run(kRollback);
        return false;
    }
    if (run(kCommit, &message) != SQLITE_OK) {
        qCWarning(lcStore) << "cannot commit the save of" << table << message;
        run(kRollback);
        return false;
    }
    return true;
}

QList<SQLiteManager::StoredRow> SQLiteManager::selectAll(const QString& table)
{
    QList<StoredRow> rows;
    if (!isOpen())
        return rows;
    const QString statement = QStringLiteral("select * from ") + table + QLatin1Char(';');
    int code = SQLITE_OK;
    Statement query = prepare(m_db, statement, code);
    if (!query) {
        qCWarning(lcStore) << "statement failed:" << statement << failureText(m_db, code);
        return rows;
    }
    QStringList names;
    const int count = sqlite3_column_count(query.get());
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(query.get(), i));
    while ((code = sqlite3_step(query.get())) == SQLITE_ROW) {
        StoredRow row{names, {}};
        row.values.reserve(count);
        for (int i = 0; i < count; ++i)
            row.values.append(columnValue(query.get(), i));
        rows.append(row);
    }
    if (code != SQLITE_DONE) {
        // A read that breaks off part way gives nothing rather than a partial session.
        qCWarning(lcStore) << "reading" << table << "failed:" << failureText(m_db, code);
        rows.clear();
    }
    return rows;
}

bool SQLiteManager::fillFromRow(const StoredRow& row, const QMetaObject& meta, void* gadget)
{
    using Kind = RecordProperty::Kind;
    QList<QPair<QString, QVariant>> values;
    for (const RecordProperty& p : RecordProperty::listOf(meta)) {
        const qsizetype index = row.indexOf(p.name);
        if (index < 0)
            continue;
        const QVariant v = row.values.at(index);
        QVariant value;
        switch (p.kind) {
        case Kind::Text:
            value = v.isNull() ? QString() : (v.toString().isNull() ? emptyText() : v.toString());
            if (value.toString().size() > TextBound::kMostChars) {
                qCWarning(lcStore) << "a stored" << p.name
                                   << "is over the bound on texts; its row is not read";
                return false;
            }
            break;
        case Kind::List:
        case Kind::Dictionary: {
            const QString text = v.isNull() ? QString() : v.toString();
            if (text.size() < 2)
                continue; // too short to be JSON: the property stays as it is
            const std::optional<QByteArray> json = TextBound::boundedJson(text.toUtf8());
            if (!json) {
                qCWarning(lcStore) << "a stored" << p.name
                                   << "is over the bounds on outside text; its row is not read";
                return false;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(*json);
            if (p.kind == Kind::List)
                value = QVariant::fromValue(doc.isArray() ? OptionalList(doc.array()) : OptionalList());
            else
                value = QVariant::fromValue(doc.isObject() ? OptionalDictionary(doc.object())
                                                           : OptionalDictionary());
            break;
        }
        case Kind::Flag:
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
        values.append({p.name, value});
    }
    // Written only once the whole row is known to be within the bound.
    for (const auto& [name, value] : std::as_const(values))
        RecordProperty::write(meta, gadget, name, value);
    return true;
}

void SQLiteManager::storeSecret(const QString& table, const QString& property, const QString& value)
{
    const QString key = credentialKey(table, property);
    const CredentialStore::Result result =
        value.isEmpty() ? CredentialStore::shared().remove(key) : CredentialStore::shared().write(key, value);
    if (!result.ok && !result.notFound)
        qCWarning(lcStore) << "credential store: cannot keep" << key << result.error;
}

bool SQLiteManager::restoreSecret(const QString& table, const QString& property, QString& value)
{
    const CredentialStore::Result result = CredentialStore::shared().read(credentialKey(table, property));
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
    const QList<StoredRow> rows = selectAll(kTableUser);
    bool read = false;
    for (const StoredRow& row : rows)
        read = fillFromRow(row, UserInfo::staticMetaObject, &user) || read;
    if (!read || secrets == Secrets::Later)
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
    const QList<StoredRow> rows = selectAll(kTableWorker);
    bool read = false;
    for (const StoredRow& row : rows)
        read = fillFromRow(row, WorkerInfo::staticMetaObject, &worker) || read;
    if (!read || secrets == Secrets::Later)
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
    auto reading = std::make_shared<Reading>();
    QPointer<QObject> guard(context);
    // The pending mark ends with the reads even when the caller has gone.
    auto finishOne = [this, table, reading, guard, hadContext = context != nullptr,
                      done](const QString& property, const CredentialStore::Result& result) {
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
        CredentialStore::shared().readAsync(
            credentialKey(table, property), this,
            [finishOne, property](const CredentialStore::Result& result) { finishOne(property, result); });
    }
}

bool SQLiteManager::saveUser(const UserInfo& user)
{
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
    if (!pending || !password.isEmpty())
        storeSecret(table, QStringLiteral("password"), password);
    if (!pending || !session.isEmpty() || !signedIn)
        storeSecret(table, QStringLiteral("session"), session);
}

bool SQLiteManager::saveHouses(const QList<HouseInfo>& houses)
{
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
