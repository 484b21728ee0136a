// The repair worker's own orders on the service road: the order list by progress (action 76), the arrival
// record (action 79) and the completion record (action 80). Arrival and completion are written into the
// request itself, so every account's detail shows them.

#include "sample-server/roads/ServiceRoad.h"

#include <QJsonArray>

namespace {
// The worker steps move a repair order from 3 to 4 (arrival) and from 4 to 5 (completion);
// orderFor checks the starting state before either move.
constexpr qint64 kAssigned = 3;  // accepted by the worker, not yet on site
constexpr qint64 kRepairing = 4; // on site
constexpr qint64 kRepaired = 5;

// Reads the state through integer(), so a state held as a number or as text reads the same way; a
// missing or unreadable state reads 0, which matches no tab and no step.
qint64 stateOf(const ServiceRoad::Request& request)
{
    return ServiceRoad::integer(request.row.value(QStringLiteral("ServiceState")));
}

// The worker's tabs: 0 accepted, 1 under repair, 2 finished (repaired, paid or closed).
bool inTab(qint64 state, qint64 tab)
{
    // Tab 2 takes every state from 5 upward, so paid and closed orders stay under "finished"; any
    // tab other than 0, 1 or 2 matches nothing and gives an empty list, not a failure.
    switch (tab) {
    case 0:
        return state == kAssigned;
    case 1:
        return state == kRepairing;
    case 2:
        return state >= kRepaired;
    default:
        return false;
    }
}

QString pathList(const QStringList& paths)
{
    // Each path is followed by "#", e.g. {"a.jpg", "b.jpg"} gives "a.jpg#b.jpg#"; no photos give
    // the empty text, not a lone "#".
    return paths.isEmpty() ? QString() : paths.join(QLatin1Char('#')) + QLatin1Char('#');
}

// The worker's order in the state the step starts from, or the failure to answer.
ServiceRoad::Request* orderFor(ServiceRoad& road, const ServiceRoad::Call& call, qint64 state,
                               std::optional<FixtureReply>& failure)
{
    // A missing request, one that is not a repair (category 1) and one whose workerIds lack the
    // caller all get the same "not found" reply.
    ServiceRoad::Request* request =
        road.find(ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceID"))));
    if (!request || request->category != 1 || !request->workerIds.contains(call.account)) {
        failure = SampleContext::failure(QStringLiteral("报修单不存在"));
        return nullptr;
    }
    // The state is checked only after ownership, so only the order's own worker gets the
    // wrong-state reply.
    if (stateOf(*request) != state) {
        failure = SampleContext::failure(QStringLiteral("报修单当前状态不能进行此操作"));
        return nullptr;
    }
    return request;
}

FixtureReply workerOrders(ServiceRoad& road, const ServiceRoad::Call& call)
{
    const qint64 tab = ServiceRoad::integer(call.fields.value(QStringLiteral("IsComplete")));
    // A PageIndex that is missing, 0 or unreadable reads as page 1; a PageSize of 0 or less falls
    // back to 20.
    const qint64 page = qMax<qint64>(1, ServiceRoad::integer(call.fields.value(QStringLiteral("PageIndex"))));
    qint64 pageSize = ServiceRoad::integer(call.fields.value(QStringLiteral("PageSize")));
    if (pageSize <= 0)
        pageSize = 20;
    QJsonArray rows;
    qint64 index = 0;
    const QList<ServiceRoad::Request>& requests = road.requests();
    // Walks from the back because m_requests is kept oldest first, so the newest order comes
    // first. index counts only matching orders: page 2 of size 20 keeps matches 20 to 39. The loop
    // still runs to the end, and no total count is sent.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->category != 1 || !it->workerIds.contains(call.account) || !inTab(stateOf(*it), tab))
            continue;
        if (index >= (page - 1) * pageSize && index < page * pageSize)
            rows << it->row;
        ++index;
    }
    return SampleContext::success(rows);
}

FixtureReply arrival(ServiceRoad& road, const ServiceRoad::Call& call)
{
    std::optional<FixtureReply> failure;
    ServiceRoad::Request* request = orderFor(road, call, kAssigned, failure);
    if (!request)
        return *failure;
    // The expected time is required but is stored as sent, without being read as a time.
    const QString expected = call.fields.value(QStringLiteral("ExpectCompleteTime")).toString();
    if (expected.isEmpty())
        return SampleContext::failure(QStringLiteral("请选择完成时间"));
    const qint64 id = ServiceRoad::integer(request->row.value(QStringLiteral("ServiceID")));
    // Photos are kept before any field changes, so a failed save leaves the order at state 3 with
    // nothing written. The prefix holds the request's id, e.g. "12_reach".
    const std::optional<QStringList> photos =
        ServiceRoad::keepPhotos(call.request, call.context, QStringLiteral("%1_reach").arg(id));
    if (!photos)
        return SampleContext::failure(QStringLiteral("图片保存失败"));
    QJsonObject& row = request->row;
    row.insert(QStringLiteral("ActualReachTime"), ServiceRoad::now());
    row.insert(QStringLiteral("ActualReachPic"), pathList(*photos));
    row.insert(QStringLiteral("ExpectCompleteTime"), expected);
    // An arrival without a remark keeps the one given when the order was grabbed.
    const QString remark = call.fields.value(QStringLiteral("Remark")).toString();
    if (!remark.isEmpty())
        row.insert(QStringLiteral("Remarks"), remark);
    // The worker's name comes from the canned profile, or is the account itself when there is
    // none.
    row.insert(QStringLiteral("RepairUserName"), road.nameOf(call.account, call.context));
    // The state is set last, after every field of the arrival is in the row.
    row.insert(QStringLiteral("ServiceState"), kRepairing);
    return SampleContext::success(QString(), QStringLiteral("到达登记成功"));
}

FixtureReply completion(ServiceRoad& road, const ServiceRoad::Call& call)
{
    std::optional<FixtureReply> failure;
    ServiceRoad::Request* request = orderFor(road, call, kRepairing, failure);
    if (!request)
        return *failure;
    bool labourRead = false;
    const QString labourText = call.fields.value(QStringLiteral("LaborCost")).toString();
    const double labour = labourText.toDouble(&labourRead);
    if (!labourRead)
        return SampleContext::failure(QStringLiteral("人工成本只能输入数字"));
    QJsonArray materials;
    double total = labour;
    for (int k = 1; call.fields.contains(QStringLiteral("MaterialName%1").arg(k)); ++k) {
        const auto field = [&](const char* key) {
            return call.fields.value(QString::fromLatin1(key) + QString::number(k)).toString();
        };
        bool numberRead = false;
        bool priceRead = false;
        const double number = field("Number").toDouble(&numberRead);
        const double price = field("MaterialPrice").toDouble(&priceRead);
        if (!numberRead || !priceRead)
            return SampleContext::failure(QStringLiteral("材料数量和价格请输入数字"));
        total += number * price;
        // The line keeps the texts as sent; the parsed numbers only feed the total.
        materials << QJsonObject{{"MaterialName", field("MaterialName")},
                                 {"Number", field("Number")},
                                 {"MaterialPrice", field("MaterialPrice")},
                                 {"Remarks", field("Remarks")}};
    }
    const qint64 id = ServiceRoad::integer(request->row.value(QStringLiteral("ServiceID")));
    // Photos are kept only after every number has been read, so a bad number stores no files and
    // changes nothing.
    const std::optional<QStringList> photos =
        ServiceRoad::keepPhotos(call.request, call.context, QStringLiteral("%1_done").arg(id));
    if (!photos)
        return SampleContext::failure(QStringLiteral("图片保存失败"));
    QJsonObject& row = request->row;
    row.insert(QStringLiteral("CompleteTime"), ServiceRoad::now());
    row.insert(QStringLiteral("CompletePic"), pathList(*photos));
    // The material list replaces any earlier one in the row.
    row.insert(QStringLiteral("list_UserServiceRepairCost"), materials);
    row.insert(QStringLiteral("LaborCost"), labour);
    row.insert(QStringLiteral("TotalCost"), total);
    row.insert(QStringLiteral("ServiceState"), kRepaired);
    return SampleContext::success(QString(), QStringLiteral("完工登记成功"));
}
} // namespace

// Each macro registers its action during static initialization, before any request is answered.
KESTRUNE_SERVICE_ACTION("services/GetRepairManServiceList.ashx", workerOrders);
KESTRUNE_SERVICE_ACTION("services/StartServiceRepair.ashx", arrival);
KESTRUNE_SERVICE_ACTION("services/CompleteRepairService.ashx", completion);
