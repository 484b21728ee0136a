/*
 * Keeps the service requests (repairs, complaints, consultations and other requests) in memory and
 * answers the POST service actions on them. reply loads the requests from the
 * roads/ServiceRoad*.json files on the first call it handles. It then checks the signed-in account
 * and passes the call either to a handler registered through addAction or to one of its eight
 * built-in actions, chosen by path. Each request holds its category, estate, filing account,
 * worker ids, replies and the row object that the lists return. Handlers find a request by the
 * ServiceID in its row, and seeding and submit take these ids from one shared counter.
 */
#include "sample-server/roads/ServiceRoad.h"

#include "sample-server/SampleData.h"
#include "sample-server/UploadStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

KESTRUNE_SAMPLE_ROAD(ServiceRoad);

namespace {
FixtureReply notSignedIn()
{
    return SampleContext::notSignedIn();
}

// The table is a function-local static, so it is built on first use, whichever caller reaches it
// first.
QHash<QString, ServiceRoad::Action>& registeredActions()
{
    static QHash<QString, ServiceRoad::Action> actions;
    return actions;
}
} // namespace

// Registering a path a second time replaces the earlier handler.
void ServiceRoad::addAction(const QString& path, Action action)
{
    registeredActions().insert(path, action);
}

// Takes both JSON numbers and numeric strings, so 7 and " 7 " both give 7. A fractional number is
// truncated (3.9 gives 3), and a missing or non-numeric value gives 0, which callers treat as "no
// filter" or reject.
qint64 ServiceRoad::integer(const QJsonValue& value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    return value.toString().trimmed().toLongLong();
}

// Local time to the minute, the format used by the rows' time fields.
QString ServiceRoad::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Stores each uploaded file as upload/service/<prefix>_<n>.jpg with n counting from 1, so prefix
// "12" with two files gives 12_1.jpg and 12_2.jpg. It stops at the first file that fails to be
// kept and returns nullopt, without removing the files already kept.
std::optional<QStringList> ServiceRoad::keepPhotos(const FixtureRequest& request, SampleContext& context,
                                                   const QString& prefix)
{
    QStringList paths;
    for (int i = 0; i < request.files.size(); ++i) {
        const QString path = QStringLiteral("upload/service/%1_%2.jpg").arg(prefix).arg(i + 1);
        if (!context.uploads().keep(path, request.files.at(i)))
            return std::nullopt;
        paths << path;
    }
    return paths;
}

// A resident may follow only the requests they filed. Staff may follow any request in an estate
// they serve, provided they hold at least one of the four service permissions.
bool ServiceRoad::mayFollow(const Request& request, const SampleAccount& account)
{
    if (account.isResident())
        return request.account == account.id;
    return account.serves(request.villageId) &&
           (account.has(SampleAccount::ServiceDesk) || account.has(SampleAccount::Complaints) ||
            account.has(SampleAccount::RepairOrders) || account.has(SampleAccount::RepairFees));
}

// Non-POST calls and unknown paths return nullopt, meaning this road gives no answer. Seeding
// happens before the sign-in check, so the first matching call seeds the list even if it is then
// refused.
std::optional<FixtureReply> ServiceRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    static const QStringList actions = {QStringLiteral("services/AddUserService.ashx"),
                                        QStringLiteral("services/GetSelfServiceList.ashx"),
                                        QStringLiteral("services/GetUserServiceList.ashx"),
                                        QStringLiteral("services/GetUserServiceListCount.ashx"),
                                        QStringLiteral("services/GetServiceRepairDetail.ashx"),
                                        QStringLiteral("services/GetServiceReply.ashx"),
                                        QStringLiteral("services/AddServiceReply.ashx"),
                                        QStringLiteral("services/UserEvaluateServer.ashx")};
    if (request.method != QLatin1String("POST"))
        return std::nullopt;
    // The position of the path in the list picks the switch case below, so the list order and the
    // cases must stay aligned.
    const int action = int(actions.indexOf(request.path));
    const Action registered = registeredActions().value(request.path);
    if (action < 0 && !registered)
        return std::nullopt;
    if (!m_seeded)
        seed(context);
    const SampleAccount who = context.signedIn(request);
    if (!who.isValid())
        return notSignedIn();
    const QString account = who.id;
    const QJsonObject fields = SampleContext::fields(request);
    // A registered handler takes precedence over a built-in action with the same path.
    if (registered)
        return registered(*this, Call{request, context, account, fields, who});
    switch (action) {
    case 0:
        return submit(request, who, context);
    case 1:
        return residentList(fields, account);
    case 2:
        return officeList(fields, who);
    case 3:
        return stateCounts(fields, who);
    case 4:
        return detail(fields, who);
    case 5:
        return replies(fields, who);
    case 6:
        return addReply(fields, who, context);
    // Only index 7 (UserEvaluateServer) reaches here, because unknown paths and registered paths
    // have already returned.
    default:
        return rate(fields, account);
    }
}

void ServiceRoad::seed(const SampleContext& context)
{
    // The flag is set before any file is read, so seeding runs once even if no file opens.
    m_seeded = true;
    // ServiceRoad.json first, then the seeds of the later steps (ServiceRoad.<step>.json) by name.
    QStringList names = QDir(context.dataDirectory() + QStringLiteral("/roads"))
                            .entryList({QStringLiteral("ServiceRoad*.json")}, QDir::Files, QDir::Name);
    // By name "ServiceRoad.json" would come after "ServiceRoad.a….json": the base goes first, so its
    // requests keep their numbers whatever the steps add.
    if (names.removeOne(QStringLiteral("ServiceRoad.json")))
        names.prepend(QStringLiteral("ServiceRoad.json"));
    // The order of the files, and of the requests within each file, decides the ServiceID each
    // seed receives from the counter. Any ServiceID written in the seed's Row is overwritten.
    for (const QString& name : names) {
        const QString file = SampleData::fileInside(context.dataDirectory(), QStringLiteral("roads/") + name);
        QFile in(file);
        // A file that fileInside refuses (empty path) or that cannot be opened is skipped without
        // error.
        if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
            continue;
        const QJsonArray seeds =
            QJsonDocument::fromJson(in.readAll()).object().value(QStringLiteral("requests")).toArray();
        for (const QJsonValue& value : seeds) {
            const QJsonObject seed = value.toObject();
            Request request;
            request.account = seed.value(QStringLiteral("Account")).toString();
            request.category = integer(seed.value(QStringLiteral("Category")));
            request.villageId = integer(seed.value(QStringLiteral("VillageID")));
            request.replies = seed.value(QStringLiteral("Replies")).toArray();
            // Worker ids are read with toString, so the seed must give them as JSON strings to
            // keep them.
            for (const QJsonValue& id : seed.value(QStringLiteral("WorkerIDs")).toArray())
                request.workerIds << id.toString();
            request.row = seed.value(QStringLiteral("Row")).toObject();
            request.row.insert(QStringLiteral("ServiceID"), m_nextId++);
            m_requests << request;
        }
    }
}

// Linear search by the row's ServiceID. It returns a pointer into m_requests that stays valid only
// until the list changes, since an append may reallocate it.
ServiceRoad::Request* ServiceRoad::find(qint64 serviceId)
{
    for (Request& request : m_requests) {
        if (integer(request.row.value(QStringLiteral("ServiceID"))) == serviceId)
            return &request;
    }
    return nullptr;
}

// Tries the resident user reply first, then the staff one. A name is accepted only when the
// reply's UserID matches the account; otherwise the account id itself is returned as the name.
QString ServiceRoad::nameOf(const QString& account, const SampleContext& context) const
{
    for (const QString& action :
         {QStringLiteral("services/GetUser.ashx"), QStringLiteral("services/AdminGetUser.ashx")}) {
        if (const auto reply = context.canned(action, account)) {
            const QString name =
                reply->value(QStringLiteral("Data")).toObject().value(QStringLiteral("UserName")).toString();
            if (!name.isEmpty() &&
                reply->value(QStringLiteral("Data")).toObject().value(QStringLiteral("UserID")).toString() ==
                    account)
                return name;
        }
    }
    return account;
}

FixtureReply ServiceRoad::submit(const FixtureRequest& request, const SampleAccount& who,
                                 SampleContext& context)
{
    const QString account = who.id;
    const QJsonObject fields = SampleContext::fields(request);
    // Filed for one of the resident's own houses, in that house's estate.
    const QString houseId = fields.value(QStringLiteral("HouseID")).toVariant().toString();
    // An empty HouseID skips the house check, but the VillageID must still be an estate the
    // resident serves.
    if ((!houseId.isEmpty() && !who.houses.contains(houseId)) ||
        !who.serves(integer(fields.value(QStringLiteral("VillageID")))))
        return SampleContext::notAllowed();
    const QString content = fields.value(QStringLiteral("ServiceContent")).toString();
    if (content.trimmed().isEmpty())
        return SampleContext::failure(QStringLiteral("请详细描述您的问题"));
    const qint64 category = integer(fields.value(QStringLiteral("ServiceType")));
    // Only categories 1 to 4 are accepted; 1 is the repair category that dispatch, grab and
    // finance act on.
    if (category < 1 || category > 4)
        return SampleContext::failure(QStringLiteral("服务类型不正确"));
    Request filed;
    filed.account = account;
    filed.category = category;
    filed.villageId = integer(fields.value(QStringLiteral("VillageID")));
    // The id is read before the photos are saved, and the counter advances only after they are
    // kept. A failed upload therefore uses up no id, and the photos are named after the id the
    // request gets.
    const qint64 id = m_nextId;
    // The photos are kept while the server runs and served at the paths the request records.
    const std::optional<QStringList> kept = keepPhotos(request, context, QString::number(id));
    if (!kept)
        return SampleContext::failure(QStringLiteral("图片保存失败"));
    ++m_nextId;
    const QStringList pics = *kept;
    QString house;
    if (const auto user = context.canned(QStringLiteral("services/GetUser.ashx"), account)) {
        for (const QJsonValue& value :
             user->value(QStringLiteral("Data")).toObject().value(QStringLiteral("OwnerList")).toArray()) {
            const QJsonObject owned = value.toObject();
            // HouseInfo comes from the owned house with the same HouseID. With no match it stays
            // empty, and if several match, the last one wins.
            if (owned.value(QStringLiteral("HouseID")).toString() ==
                fields.value(QStringLiteral("HouseID")).toString())
                house = owned.value(QStringLiteral("VillageName")).toString() +
                        owned.value(QStringLiteral("HXName")).toString() +
                        owned.value(QStringLiteral("UnitName")).toString();
        }
    }
    // ServicePic ends with '#', for example "upload/service/12_1.jpg#upload/service/12_2.jpg#",
    // and is empty with no photos. UserName falls back to nameOf only when the form sends no
    // UserName string.
    filed.row = QJsonObject{
        {"ServiceID", id},
        {"ServiceContent", content},
        {"UserSubmitTime", now()},
        {"ServiceState", 1},
        {"ServiceType", category},
        {"ServicePic", pics.isEmpty() ? QString() : pics.join(QLatin1Char('#')) + QLatin1Char('#')},
        {"UserName", fields.value(QStringLiteral("UserName")).toString(nameOf(account, context))},
        {"UserTel", fields.value(QStringLiteral("UserTel")).toString()},
        {"HouseInfo", house},
        {"RepairTime", fields.value(QStringLiteral("RepairTime")).toString()},
        {"BillingUserName", ""},
        {"RepairUserName", ""},
        {"RepairTypeName", ""},
        {"ExpectReachTime", fields.value(QStringLiteral("RepairTime")).toString()},
        {"ActualReachTime", ""},
        {"ActualReachPic", ""},
        {"ExpectCompleteTime", ""},
        {"CompleteTime", ""},
        {"CompletePic", ""},
        {"Remarks", ""},
        {"IsTimely", -1},
        {"Satisfied", 0},
        {"list_UserServiceRepairCost", QJsonArray()},
        {"LaborCost", 0},
        {"TotalCost", 0}};
    // New requests are appended at the end, and the lists walk the list backwards, so newer
    // requests come first.
    m_requests << filed;
    return SampleContext::success(QString(), QStringLiteral("提交成功"));
}

FixtureReply ServiceRoad::residentList(const QJsonObject& fields, const QString& account) const
{
    const qint64 category = integer(fields.value(QStringLiteral("ServiceType")));
    const qint64 state = integer(fields.value(QStringLiteral("ServiceState")));
    QJsonArray rows;
    // Shows only the caller's own requests. A ServiceType or ServiceState of 0 or less means no
    // filter on that field.
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (it->account != account || (category > 0 && it->category != category))
            continue;
        if (state > 0 && integer(it->row.value(QStringLiteral("ServiceState"))) != state)
            continue;
        rows << it->row;
    }
    return SampleContext::success(rows);
}

FixtureReply ServiceRoad::officeList(const QJsonObject& fields, const SampleAccount& account) const
{
    const qint64 category = integer(fields.value(QStringLiteral("ServiceType")));
    const qint64 state = integer(fields.value(QStringLiteral("ServiceState")));
    const qint64 village = integer(fields.value(QStringLiteral("VillageID")));
    QJsonArray rows;
    // Limited to estates the account serves. A positive VillageID narrows the list to one estate,
    // and category and state filter as in the resident list.
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if ((category > 0 && it->category != category) || (village > 0 && it->villageId != village) ||
            !account.serves(it->villageId))
            continue;
        if (state > 0 && integer(it->row.value(QStringLiteral("ServiceState"))) != state)
            continue;
        rows << it->row;
    }
    return SampleContext::success(rows);
}

FixtureReply ServiceRoad::stateCounts(const QJsonObject& fields, const SampleAccount& account) const
{
    const qint64 village = integer(fields.value(QStringLiteral("VillageID")));
    // Index 0 is unused so a state indexes the array directly. Only repairs in states 1 to 6 are
    // counted: two repairs in state 3 give "Count3": 2, and state 7 is never reported.
    int counts[7] = {};
    for (const Request& request : m_requests) {
        const qint64 state = integer(request.row.value(QStringLiteral("ServiceState")));
        if (request.category == 1 && (village <= 0 || request.villageId == village) &&
            account.serves(request.villageId) && state >= 1 && state <= 6)
            ++counts[state];
    }
    QJsonObject data;
    for (int state = 1; state <= 6; ++state)
        data.insert(QStringLiteral("Count%1").arg(state), counts[state]);
    return SampleContext::success(data);
}

FixtureReply ServiceRoad::detail(const QJsonObject& fields, const SampleAccount& account)
{
    const Request* request = find(integer(fields.value(QStringLiteral("ServiceID"))));
    if (!request)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    if (!mayFollow(*request, account))
        return SampleContext::notAllowed();
    // The single row is returned wrapped in a one-element array.
    return SampleContext::success(QJsonArray{request->row});
}

FixtureReply ServiceRoad::replies(const QJsonObject& fields, const SampleAccount& account)
{
    const Request* request = find(integer(fields.value(QStringLiteral("ServiceID"))));
    if (!request)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    if (!mayFollow(*request, account))
        return SampleContext::notAllowed();
    return SampleContext::success(request->replies);
}

FixtureReply ServiceRoad::addReply(const QJsonObject& fields, const SampleAccount& who,
                                   const SampleContext& context)
{
    const QString account = who.id;
    Request* request = find(integer(fields.value(QStringLiteral("ServiceID"))));
    if (!request)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    if (!mayFollow(*request, who))
        return SampleContext::notAllowed();
    const QString text = fields.value(QStringLiteral("ReplyContent")).toString();
    if (text.isEmpty())
        return SampleContext::failure(QStringLiteral("留言内容不能为空"));
    // The avatar path is included only if an upload is kept at the account's head path; otherwise
    // it is an empty string.
    const QString avatar = QStringLiteral("upload/head/%1.png").arg(account);
    request->replies << QJsonObject{{"ReplyContent", text},
                                    {"ReplyUserPic", context.uploads().contains(avatar) ? avatar : QString()},
                                    {"ReplyUserName", nameOf(account, context)},
                                    {"RelayTime", now()}};
    return SampleContext::success(QString(), QStringLiteral("留言成功"));
}

// Only the filer can rate, and only once. The request must be in state 5 or later with Satisfied
// still 0, and submit starts it at 0. A rating of 1 to 3 then blocks any later rating, and a
// non-filer gets the same "not found" reply as a missing id.
FixtureReply ServiceRoad::rate(const QJsonObject& fields, const QString& account)
{
    Request* request = find(integer(fields.value(QStringLiteral("ServiceID"))));
    if (!request || request->account != account)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    const qint64 satisfied = integer(fields.value(QStringLiteral("Satisfied")));
    if (satisfied < 1 || satisfied > 3)
        return SampleContext::failure(QStringLiteral("评价不正确"));
    if (integer(request->row.value(QStringLiteral("ServiceState"))) < 5 ||
        integer(request->row.value(QStringLiteral("Satisfied"))) != 0)
        return SampleContext::failure(QStringLiteral("该报修单现在不能评价"));
    request->row.insert(QStringLiteral("Satisfied"), satisfied);
    return SampleContext::success(QString(), QStringLiteral("评价成功"));
}
