// Grab orders: the repairs still waiting for a worker are offered to the repair workers of their estate, and
// a repair the office dispatched (指派中) to those of the workers it chose who serve its estate (action 74, a
// page at a time, newest first). A worker who grabs one (action 75) accepts it with the expected arrival
// time and it moves to the accepted orders (已指派) as that worker's alone: the worker who holds an order is
// the one named on it, and the others it was dispatched to no longer see it.
#include "sample-server/roads/ServiceRoad.h"

namespace {
constexpr qint64 kWaiting = 1;
constexpr qint64 kDispatched = 2;
constexpr qint64 kAccepted = 3;

// Of the estates the worker serves: the waiting repairs, and those dispatched to the worker.
bool offered(const ServiceRoad::Request& request, const SampleAccount& worker)
{
    if (request.category != 1 || !worker.serves(request.villageId))
        return false;
    const qint64 state = ServiceRoad::integer(request.row.value(QStringLiteral("ServiceState")));
    return (state == kWaiting && request.workerIds.isEmpty()) ||
           (state == kDispatched && request.workerIds.contains(worker.id));
}

FixtureReply grabList(ServiceRoad& road, const ServiceRoad::Call& call)
{
    const qint64 page = qMax<qint64>(1, ServiceRoad::integer(call.fields.value(QStringLiteral("PageIndex"))));
    qint64 size = ServiceRoad::integer(call.fields.value(QStringLiteral("PageSize")));
    if (size < 1)
        size = 20;
    QJsonArray rows;
    qint64 index = 0;
    const QList<ServiceRoad::Request>& requests = road.requests();
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (!offered(*it, call.who))
            continue;
        if (index >= (page - 1) * size && index < page * size)
            rows << it->row;
        ++index;
    }
    return SampleContext::success(rows);
}

FixtureReply grab(ServiceRoad& road, const ServiceRoad::Call& call)
{
    ServiceRoad::Request* request =
        road.find(ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceID"))));
    if (!request)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    if (!offered(*request, call.who))
        return SampleContext::failure(QStringLiteral("该报修单已被其他师傅接单"));
    const QString time = call.fields.value(QStringLiteral("ExpectReachTime")).toString();
    if (time.isEmpty())
        return SampleContext::failure(QStringLiteral("请选择预计到达时间"));
    const QString name = road.nameOf(call.account, call.context);
    request->workerIds = {call.account};
    request->row.insert(QStringLiteral("BillingUserName"), name);
    request->row.insert(QStringLiteral("ServiceState"), kAccepted);
    request->row.insert(QStringLiteral("ExpectReachTime"), time);
    request->row.insert(QStringLiteral("RepairUserName"), name);
    const QString remark = call.fields.value(QStringLiteral("Remarks")).toString();
    if (!remark.isEmpty())
        request->row.insert(QStringLiteral("Remarks"), remark);
    return SampleContext::success(QString(), QStringLiteral("接单成功"));
}
} // namespace

KESTRUNE_SERVICE_ACTION("services/GetRepairManAcceptList.ashx", grabList);
KESTRUNE_SERVICE_ACTION("services/AcceptedServiceRepair.ashx", grab);
