// The office's steps on a repair request: the dispatch to repair workers (with the repair type and the
// payment kind) and the check whether a paid repair was done in time. The repair types and the worker
// groups are the canned lists the app reads (services/GetServiceRepairType.ashx,
// services/GetServicesRepairMan.ashx), so a dispatch names the workers as the picker showed them.

#include "sample-server/roads/ServiceRoad.h"

#include <QSet>

namespace {
// The ServiceState values this file reads and writes: dispatch accepts only 1 and sets 2, and the
// timeliness check accepts only 6 and sets 7.
constexpr qint64 kPending = 1;
constexpr qint64 kAssigning = 2;
constexpr qint64 kPaid = 6;
constexpr qint64 kClosed = 7;

// Returns the "Data" array of the canned reply at the path. A missing reply gives an empty array,
// so the lookups built on it find nothing and return an empty string.
QJsonArray cannedRows(const SampleContext& context, const QString& path)
{
    const auto reply = context.canned(path);
    return reply ? reply->value(QStringLiteral("Data")).toArray() : QJsonArray();
}

// Linear search of the canned repair types by RepairTypeID. An empty result is how dispatch
// recognises an unknown type.
QString repairTypeName(const SampleContext& context, qint64 typeId)
{
    for (const QJsonValue& row : cannedRows(context, QStringLiteral("services/GetServiceRepairType.ashx"))) {
        if (ServiceRoad::integer(row.toObject().value(QStringLiteral("RepairTypeID"))) == typeId)
            return row.toObject().value(QStringLiteral("RepairTypeName")).toString();
    }
    return {};
}

// Searches every group's ListRepairMan for the id and returns the first match's name. An empty
// string means an unknown worker, which dispatch rejects.
QString workerName(const SampleContext& context, qint64 workerId)
{
    for (const QJsonValue& group :
         cannedRows(context, QStringLiteral("services/GetServicesRepairMan.ashx"))) {
        for (const QJsonValue& man : group.toObject().value(QStringLiteral("ListRepairMan")).toArray()) {
            if (ServiceRoad::integer(man.toObject().value(QStringLiteral("RepairManID"))) == workerId)
                return man.toObject().value(QStringLiteral("RepairManName")).toString();
        }
    }
    return {};
}

// Checks run in order: the request exists and is a repair (category 1), the caller serves its
// estate, it is still in state 1, the type and kind are valid, and at least one known worker is
// named. Nothing is written until all checks pass, so any failure leaves the request unchanged.
FixtureReply dispatch(ServiceRoad& road, const ServiceRoad::Call& call)
{
    ServiceRoad::Request* request =
        road.find(ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceID"))));
    if (!request || request->category != 1)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    // Only the office of the request's estate dispatches it.
    if (!call.who.serves(request->villageId))
        return SampleContext::notAllowed();
    // A second dispatch of the same request fails here, because the first one moved it to state 2.
    if (ServiceRoad::integer(request->row.value(QStringLiteral("ServiceState"))) != kPending)
        return SampleContext::failure(QStringLiteral("该报修单已派单"));
    const QString typeName =
        repairTypeName(call.context, ServiceRoad::integer(call.fields.value(QStringLiteral("RepairType"))));
    if (typeName.isEmpty())
        return SampleContext::failure(QStringLiteral("请选择维修类型"));
    // The payment kind is written into the row's ServiceType, replacing the category 1 that submit
    // stored there.
    const qint64 kind = ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceType")));
    if (kind != 1 && kind != 2)
        return SampleContext::failure(QStringLiteral("请选择服务类型"));
    QStringList ids;
    QStringList names;
    QSet<qint64> seen;
    // Splits "2#5" style text on '#'. Blank pieces and ids already seen are skipped, so "2##2"
    // yields worker 2 once.
    for (const QString& text :
         call.fields.value(QStringLiteral("WorkerIDs")).toString().split(QLatin1Char('#'))) {
        const qint64 id = text.trimmed().toLongLong();
        if (text.trimmed().isEmpty() || seen.contains(id))
            continue;
        const QString name = workerName(call.context, id);
        if (name.isEmpty())
            return SampleContext::failure(QStringLiteral("维修人员不存在"));
        seen.insert(id);
        // Each id is stored in the form rebuilt from the parsed number, so " 05" becomes "5". The
        // grab list compares these strings with the worker's account id.
        ids << QString::number(id);
        names << name;
    }
    if (ids.isEmpty())
        return SampleContext::failure(QStringLiteral("请选择维修人员"));
    // Offered to the chosen workers, who grab it next.
    request->workerIds = ids;
    request->row.insert(QStringLiteral("ServiceState"), kAssigning);
    request->row.insert(QStringLiteral("ServiceType"), kind);
    request->row.insert(QStringLiteral("RepairTypeName"), typeName);
    // Names are joined with commas in the order given, so workers 2 and 5 give "name of 2,name of
    // 5".
    request->row.insert(QStringLiteral("BillingUserName"), names.join(QLatin1Char(',')));
    return SampleContext::success(QString(), QStringLiteral("派单成功"));
}

// The timeliness mark (0 or 1) is accepted only in state 6. Recording it moves the request to
// state 7, so each request can be checked only once.
FixtureReply checkTimeliness(ServiceRoad& road, const ServiceRoad::Call& call)
{
    ServiceRoad::Request* request =
        road.find(ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceID"))));
    if (!request)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    if (!call.who.serves(request->villageId))
        return SampleContext::notAllowed();
    const qint64 timely = ServiceRoad::integer(call.fields.value(QStringLiteral("IsTimely")));
    if (timely != 0 && timely != 1)
        return SampleContext::failure(QStringLiteral("评价不正确"));
    // The mark is validated before the state, so a bad mark is reported even for a request that
    // cannot be checked.
    if (ServiceRoad::integer(request->row.value(QStringLiteral("ServiceState"))) != kPaid)
        return SampleContext::failure(QStringLiteral("该报修单现在不能评价"));
    request->row.insert(QStringLiteral("IsTimely"), timely);
    request->row.insert(QStringLiteral("ServiceState"), kClosed);
    return SampleContext::success(QString(), QStringLiteral("评价成功"));
}
} // namespace

// Registers both handlers under their paths. ServiceRoad::reply looks up a POST path here before
// trying its built-in actions.
KESTRUNE_SERVICE_ACTION("services/BillingRepairService.ashx", dispatch);
KESTRUNE_SERVICE_ACTION("services/CheckRepairService.ashx", checkTimeliness);
