// Grab orders: the repairs still waiting for a worker are offered to the repair workers (action 74, a page
// at a time, newest first); a worker who grabs one (action 75) becomes its worker with the expected arrival
// time, and it moves to the worker's accepted orders.
#include "sample-server/roads/ServiceRoad.h"

namespace {
constexpr qint64 kWaiting = 1;
constexpr qint64 kAccepted = 3;

bool offered(const ServiceRoad::Request& request)
{
    return request.category == 1 && request.workerIds.isEmpty() &&
           ServiceRoad::integer(request.row.value(QStringLiteral("ServiceState"))) == kWaiting;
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
        if (!offered(*it))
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
    if (!offered(*request))
        return SampleContext::failure(QStringLiteral("该报修单已被其他师傅接单"));
    const QString time = call.fields.value(QStringLiteral("ExpectReachTime")).toString();
    if (time.isEmpty())
        return SampleContext::failure(QStringLiteral("请选择预计到达时间"));
    const QString name = road.nameOf(call.account, call.context);
    request->workerIds = {call.account};
    request->row.insert(QStringLiteral("ServiceState"), kAccepted);
    request->row.insert(QStringLiteral("ExpectReachTime"), time);
    request->row.insert(QStringLiteral("RepairUserName"), name);
    request->row.insert(QStringLiteral("BillingUserName"), name);
    const QString remark = call.fields.value(QStringLiteral("Remarks")).toString();
    if (!remark.isEmpty())
        request->row.insert(QStringLiteral("Remarks"), remark);
    return SampleContext::success(QString(), QStringLiteral("接单成功"));
}
} // namespace

KESTRUNE_SERVICE_ACTION("services/GetRepairManAcceptList.ashx", grabList);
KESTRUNE_SERVICE_ACTION("services/AcceptedServiceRepair.ashx", grab);
