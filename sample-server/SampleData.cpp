/*
 * Answers the sample server's requests in a fixed order. First comes the SMS gateway. For POSTs it
 * then runs the access check, the stateful roads, the per-account file, the rotating list and the
 * plain canned file; for GETs and HEADs, the uploads, the roads and the static folder. All mutable
 * state (rotation counters, the context with its sessions and uploads, and the roads) lives in one
 * shared Rotation behind its mutex, and every file path goes through fileInside().
 */
#include "sample-server/SampleData.h"

#include "sample-server/SampleAccess.h"
#include "sample-server/SmsGateway.h"
#include "sample-server/UploadStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>

// Each Rotation gets its own roads from this, so separately built SampleData objects keep separate
// state, while copies share it through the pointer.
std::vector<std::unique_ptr<SampleRoad>> makeSampleRoads(); // SampleRoad.cpp

SampleData::Rotation::Rotation(const QString& root, const QString& uploadFolder,
                               SampleContext::Sessions sessions)
    : context(root, uploadFolder, sessions), roads(makeSampleRoads())
{
}

SampleData::SampleData(const QString& directory, const QString& uploadFolder,
                       SampleContext::Sessions sessions)
    : m_root(QFileInfo(directory).canonicalFilePath())
{
    // A missing folder already canonicalizes to empty, and a path that is not a folder is emptied
    // too, making isValid() false. The Rotation is still built so the other calls keep working.
    if (!m_root.isEmpty() && !QFileInfo(m_root).isDir())
        m_root.clear();
    m_rotation = std::make_shared<Rotation>(m_root, uploadFolder, sessions);
}

QString SampleData::incomingFolder() const
{
    std::lock_guard lock(m_rotation->mutex);
    return m_rotation->context.uploads().incomingFolder();
}

QString SampleData::fileInside(const QString& base, const QString& relative)
{
    // Backslashes, NULs and absolute paths are refused before the file system is asked.
    if (relative.isEmpty() || relative.contains(QLatin1Char('\\')) || relative.contains(QChar(0)) ||
        QDir::isAbsolutePath(relative))
        return {};
    const QStringList segments = relative.split(QLatin1Char('/'));
    if (segments.contains(QStringLiteral("..")))
        return {};
    const QString root = QFileInfo(base).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QFileInfo info(root + QLatin1Char('/') + relative);
    // The canonical path resolves symbolic links, so a link pointing out of the folder is refused too.
    const QString path = info.canonicalFilePath();
    // The slash after root keeps a sibling such as "/srv/data2" from passing for "/srv/data" and
    // excludes the root itself; isFile() turns away folders.
    if (path.isEmpty() || !path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return {};
    return path;
}

QByteArray SampleData::contentTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // Server pages keep their server-side suffixes.
    if (suffix == QLatin1String("aspx") || suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html; charset=utf-8";
    if (suffix == QLatin1String("json") || suffix == QLatin1String("ashx"))
        return "application/json; charset=utf-8";
    static const QMimeDatabase db;
    // Any other suffix is looked up by extension alone; an unknown one gives the database's
    // default type.
    return db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toUtf8();
}

QByteArray SampleData::missingActionBody()
{
    return QByteArray(R"({"isSuccess":0,"Result":"示例服务器没有这个接口的数据","Data":""})");
}

QString SampleData::accountFileName(const FixtureRequest& request)
{
    QString value;
    if (request.isJson) {
        const QJsonValue v = request.json.value(kAccountField);
        value = v.isString() ? v.toString() : QString();
    } else {
        value = request.field(kAccountField);
    }
    return accountFileName(value);
}

QString SampleData::accountFileName(const QString& account)
{
    // A plain name only: no dots, slashes or anything else that could walk out of the action's folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The pattern allows 1 to 64 characters, so an empty or longer value also gives an empty name.
    if (!plain.match(account).hasMatch())
        return {};
    return account + QStringLiteral(".json");
}

FixtureReply SampleData::reply(const FixtureRequest& request) const
{
    if (!isValid())
        return FixtureReply::text("no data folder", 500);
    if (const std::optional<FixtureReply> sms = SmsGateway::reply(request)) {
        // Only a verify whose reply says "right" marks the phone as verified; the SMS reply itself
        // goes back unchanged.
        if (request.path == QLatin1String("sms/verify") &&
            QJsonDocument::fromJson(sms->body).object().value(QStringLiteral("result")).toString() ==
                QLatin1String("right")) {
            std::lock_guard lock(m_rotation->mutex);
            m_rotation->context.noteVerified(request.json.value(QStringLiteral("phone")).toString());
        }
        return *sms;
    }
    if (request.method == QLatin1String("POST")) {
        QString account;
        {
            std::lock_guard lock(m_rotation->mutex);
            // Who asks is checked once here, for the roads and the canned files alike.
            if (std::optional<FixtureReply> refused = SampleAccess::refusal(request, m_rotation->context))
                return *refused;
            for (const std::unique_ptr<SampleRoad>& road : m_rotation->roads) {
                // Roads are asked in order and the first answer wins; none of them is asked for a
                // refused request.
                if (std::optional<FixtureReply> answer = road->reply(request, m_rotation->context))
                    return *answer;
            }
            account = m_rotation->context.account(request);
        }
        // Sign-ins (whose password the accounts road checked) answer the account they name; every other
        // action answers the account of the session, never one the body names.
        const bool signIn = SampleAccess::ruleOf(request.path).who == SampleAccess::Who::Anyone;
        QString path;
        if (const QString file = signIn ? accountFileName(request) : accountFileName(account);
            !file.isEmpty())
            path = fileInside(m_root, request.path + QLatin1Char('/') + file);
        // No per-account file, or no plain account name: the rotating list is tried next, then
        // <path>.json, then the failure envelope.
        if (path.isEmpty()) {
            // This call sits outside the locked block because rotatingReply() takes the same
            // non-recursive mutex itself; calling it inside would deadlock.
            if (const std::optional<QByteArray> rotating = rotatingReply(request.path))
                return FixtureReply::bytes(*rotating, "application/json; charset=utf-8");
            path = fileInside(m_root, request.path + QStringLiteral(".json"));
        }
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            return FixtureReply::bytes(file.readAll(), "application/json; charset=utf-8");
        return FixtureReply::bytes(missingActionBody(), "application/json; charset=utf-8");
    }
    if (request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD")) {
        {
            // Files the app uploaded, then what a road keeps.
            std::lock_guard lock(m_rotation->mutex);
            if (std::optional<FixtureReply> kept = m_rotation->context.uploads().serve(request.path))
                return *kept;
            for (const std::unique_ptr<SampleRoad>& road : m_rotation->roads) {
                if (std::optional<FixtureReply> answer = road->reply(request, m_rotation->context))
                    return *answer;
            }
        }
        const QString path = fileInside(m_root + QStringLiteral("/static"), request.path);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly))
            return FixtureReply::bytes(file.readAll(), contentTypeFor(path));
        return FixtureReply::text("not found", 404);
    }
    return FixtureReply::text("method not allowed", 405);
}

std::optional<QByteArray> SampleData::rotatingReply(const QString& path) const
{
    const QString file = fileInside(m_root, path + QStringLiteral(".rotate.json"));
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The list file is read on every call, so edits take effect without a restart. A document that
    // is not a list parses to an empty array and falls through.
    const QJsonArray replies = QJsonDocument::fromJson(f.readAll()).array();
    if (replies.isEmpty())
        return std::nullopt;
    qsizetype index = 0;
    {
        std::lock_guard lock(m_rotation->mutex);
        qsizetype& next = m_rotation->next[path];
        index = next % replies.size();
        // Storing index + 1 keeps the counter within the list. With 3 elements it answers 0, 1, 2,
        // 0; if the file shrinks to 2 while next is 3, 3 % 2 gives 1.
        next = index + 1;
    }
    const QJsonValue reply = replies.at(index);
    if (reply.isObject())
        return QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact);
    if (reply.isArray())
        return QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact);
    // An element that is neither object nor array gives nothing, so the caller falls back to the
    // plain file, but the counter has still moved on.
    return std::nullopt;
}
