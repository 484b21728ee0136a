/*
 * Keeps the registry of road factories and the shared context that every road consults. Static
 * registration objects fill a name-ordered map as they are initialised, and makeSampleRoads builds
 * one road per name, in that order. The context, built over a data folder, loads the accounts from
 * the canned sign-in replies and gives the upload store the demo's own pictures. It then tracks
 * sessions in two hashes kept in step: session to account, and account to its sessions, oldest
 * first. It also merges request fields, looks up canned files and builds the reply envelopes the
 * roads answer with.
 */
#include "sample-server/SampleRoad.h"

#include "sample-server/DemoPictures.h"
#include "sample-server/SampleData.h"
#include "sample-server/UploadStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <map>

namespace {
// A function-local static, so the map exists before the first registration uses it, whatever order
// the source files' static objects are initialised in.
std::map<std::string, SampleRoadRegistration::Factory>& registry()
{
    static std::map<std::string, SampleRoadRegistration::Factory> roads;
    return roads;
}

// An empty path, a file that cannot be opened, or content that is not a JSON object all give an
// empty object.
QJsonObject readObject(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
} // namespace

// A second registration under the same name replaces the first factory, so only the last one is
// built.
SampleRoadRegistration::SampleRoadRegistration(const char* name, Factory make)
{
    registry()[name] = std::move(make);
}

// std::map iterates its keys in ascending order, which is the order the roads are asked in; with
// nothing registered the list is empty.
std::vector<std::unique_ptr<SampleRoad>> makeSampleRoads()
{
    std::vector<std::unique_ptr<SampleRoad>> roads;
    for (const auto& [name, make] : registry())
        roads.push_back(make());
    return roads;
}

SampleContext::SampleContext(QString dataDirectory, const QString& uploadFolder, Sessions sessions)
    : m_data(std::move(dataDirectory)), m_sessions(sessions),
      m_uploads(std::make_unique<UploadStore>(uploadFolder))
{
    // Without a data folder there are no accounts, and no demo pictures are kept either.
    if (m_data.isEmpty())
        return;
    loadAccounts();
    // Every demo account has its avatar; the approval the demo starts with has its receipt photo.
    for (const SampleAccount& account : std::as_const(m_accounts))
        m_uploads->keepOwn(QStringLiteral("upload/head/%1.png").arg(account.id),
                           DemoPictures::avatarPng(account.id));
    m_uploads->keepOwn(QStringLiteral("upload/approval/receipt-1.png"), DemoPictures::receiptPng());
}

SampleContext::~SampleContext() = default;

void SampleContext::loadAccounts()
{
    // The canned sign-in replies name each account's session and what it may do.
    for (const QString& action :
         {QStringLiteral("services/GetUser.ashx"), QStringLiteral("services/AdminGetUser.ashx")}) {
        // Only the Admin action gives staff accounts; this decides whether modules and estates or
        // houses are read below.
        const bool staff = action.contains(QStringLiteral("Admin"));
        const QDir dir(m_data + QLatin1Char('/') + action);
        // Each reply file is named after its account: for 13800000001.json, chopped(5) drops
        // ".json" and leaves the id 13800000001.
        for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            const QJsonObject reply =
                readObject(SampleData::fileInside(m_data, action + QLatin1Char('/') + name));
            // Only a reply that reports success defines an account; a missing isSuccess reads as
            // 0, so an unreadable file is skipped too.
            if (reply.value(QStringLiteral("isSuccess")).toInt() != 1)
                continue;
            const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
            SampleAccount account;
            account.id = name.chopped(5);
            account.staff = staff;
            if (staff) {
                // Going through toVariant lets a RowID given as a number or as a numeric string
                // both convert: 22 and "22" both give RepairOrders.
                for (const QJsonValue& module : data.value(QStringLiteral("ModuleList")).toArray())
                    account.modules.insert(
                        module.toObject().value(QStringLiteral("RowID")).toVariant().toInt());
                // A staff account's estates come from an access reply with the same file name;
                // without that file the account serves no estate.
                const QString access =
                    SampleData::fileInside(m_data, QStringLiteral("services/GetVillageAccess.ashx/") + name);
                for (const QJsonValue& estate : readObject(access).value(QStringLiteral("Data")).toArray())
                    account.estates.insert(
                        estate.toObject().value(QStringLiteral("VillageID")).toVariant().toLongLong());
            } else {
                // A resident serves the estates of the houses it owns.
                for (const QJsonValue& value : data.value(QStringLiteral("OwnerList")).toArray()) {
                    const QJsonObject house = value.toObject();
                    account.houses << house.value(QStringLiteral("HouseID")).toVariant().toString();
                    account.estates.insert(house.value(QStringLiteral("VillageID")).toVariant().toLongLong());
                }
            }
            // A later file for the same id replaces an earlier one, so an account listed under
            // both actions ends up as the Admin one, which is read last.
            m_accounts.insert(account.id, account);
            // Only fixed sessions are known before any sign-in; issued ones arrive through
            // openSession.
            if (m_sessions == Sessions::Fixed)
                addSession(reply.value(QStringLiteral("Session")).toString(), account.id);
        }
    }
}

QString SampleContext::sessionOf(const FixtureRequest& request)
{
    // fields() merges JSON and form bodies, so a session works in either; a non-string JSON value
    // counts as no session.
    const QJsonValue session = fields(request).value(QStringLiteral("Session"));
    return session.isString() ? session.toString() : QString();
}

QString SampleContext::account(const FixtureRequest& request) const
{
    const QString session = sessionOf(request);
    // An empty session is never looked up; an unknown one gives an empty id through QHash::value.
    return session.isEmpty() ? QString() : m_accountBySession.value(session);
}

SampleAccount SampleContext::signedIn(const FixtureRequest& request) const
{
    return accountOf(account(request));
}

SampleAccount SampleContext::accountOf(const QString& id) const
{
    return id.isEmpty() ? SampleAccount() : m_accounts.value(id);
}

void SampleContext::addSession(const QString& session, const QString& account)
{
    if (session.isEmpty() || account.isEmpty())
        return;
    // A session held by another account is first taken from that account's list, so one session
    // never maps to two accounts; re-adding one the same account holds moves it to the newest
    // place instead of listing it twice.
    const QString before = m_accountBySession.value(session);
    if (!before.isEmpty())
        m_sessionsByAccount[before].removeAll(session);
    m_accountBySession.insert(session, account);
    QStringList& sessions = m_sessionsByAccount[account];
    sessions.append(session);
    // With the limit of 16, adding a 17th session removes the oldest from both maps.
    while (sessions.size() > kSessionsPerAccount)
        m_accountBySession.remove(sessions.takeFirst());
}

QString SampleContext::openSession(const QString& account, const QString& cannedSession)
{
    // A canned session is used only with fixed sessions; otherwise, or when the reply names none,
    // a random one is issued.
    const QString session =
        m_sessions == Sessions::Fixed && !cannedSession.isEmpty() ? cannedSession : newSession();
    addSession(session, account);
    return session;
}

void SampleContext::endSessions(const QString& account, const QString& keep)
{
    // The whole list is taken out and only `keep` put back, so with an empty `keep` the account
    // has no entry left at all.
    const QStringList sessions = m_sessionsByAccount.take(account);
    for (const QString& session : sessions) {
        if (session == keep)
            m_sessionsByAccount[account].append(session);
        else
            m_accountBySession.remove(session);
    }
}

void SampleContext::addAccount(const SampleAccount& account)
{
    if (account.isValid())
        m_accounts.insert(account.id, account);
}

void SampleContext::noteVerified(const QString& phone)
{
    // Ten minutes in milliseconds; verifying the number again restarts the deadline.
    m_verified.insert(phone, QDeadlineTimer(10 * 60 * 1000));
}

bool SampleContext::takeVerified(const QString& phone)
{
    const auto it = m_verified.constFind(phone);
    const bool fresh = it != m_verified.cend() && !it->hasExpired();
    // The entry goes whether or not it was fresh, so each verification allows at most one use and
    // an expired one is cleared.
    m_verified.remove(phone);
    return fresh;
}

QString SampleContext::newSession()
{
    // Four 32-bit words make 16 random bytes, hex-encoded into 32 characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QJsonObject SampleContext::fields(const FixtureRequest& request)
{
    // A JSON body is returned as sent, its values keeping their JSON types.
    if (request.isJson)
        return request.json;
    QJsonObject values;
    for (const auto& [key, value] : request.formFields) {
        // For a form key sent twice, the first value wins.
        if (!values.contains(key))
            values.insert(key, value);
    }
    return values;
}

std::optional<QJsonObject> SampleContext::canned(const QString& path, const QString& account) const
{
    QString file;
    // The account's own file is tried first, e.g. services/GetUser.ashx/13800000001.json, then the
    // shared services/GetUser.ashx.json.
    if (!account.isEmpty())
        file = SampleData::fileInside(m_data, path + QLatin1Char('/') + account + QStringLiteral(".json"));
    if (file.isEmpty())
        file = SampleData::fileInside(m_data, path + QStringLiteral(".json"));
    if (file.isEmpty())
        return std::nullopt;
    // A file that exists but does not parse still answers, as an empty object.
    return readObject(file);
}

FixtureReply SampleContext::success(const QJsonValue& data, const QString& result)
{
    // isSuccess 1 marks success, the same field loadAccounts reads from the canned replies.
    FixtureReply reply = FixtureReply::json({{QStringLiteral("isSuccess"), 1},
                                             {QStringLiteral("Result"), result},
                                             {QStringLiteral("Data"), data}});
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

FixtureReply SampleContext::failure(const QString& result, int code)
{
    // `code` goes into isSuccess: 0 by default, -2 for a missing session.
    FixtureReply reply = FixtureReply::json({{QStringLiteral("isSuccess"), code},
                                             {QStringLiteral("Result"), result},
                                             {QStringLiteral("Data"), QString()}});
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

FixtureReply SampleContext::notSignedIn()
{
    // The -2 code sets this refusal apart from notAllowed's 0.
    return failure(QStringLiteral("请先登录"), -2);
}

FixtureReply SampleContext::notAllowed()
{
    return failure(QStringLiteral("没有操作权限"));
}
