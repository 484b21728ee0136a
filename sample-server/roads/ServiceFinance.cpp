// Finance on the service road: repairs that the worker has completed wait for settlement ("Type" 0); the
// collection month settles one (action 71), which moves it to the settled list ("Type" 1).

#include "sample-server/roads/ServiceRoad.h"

#include <QDate>
#include <QRegularExpression>

namespace {
// The page size is fixed here, whereas the grab list takes it from the call.
constexpr int pageSize = 20;

qint64 stateOf(const ServiceRoad::Request& request)
{
    return ServiceRoad::integer(request.row.value(QStringLiteral("ServiceState")));
}

// A completed repair, not yet settled.
bool awaitsSettlement(const ServiceRoad::Request& request)
{
    // A request awaits settlement only if it is a repair in state 5 with a non-empty CompleteTime.
    // A state-5 row with an empty time appears in neither finance list.
    return request.category == 1 && stateOf(request) == 5 &&
           !request.row.value(QStringLiteral("CompleteTime")).toString().isEmpty();
}

bool isSettled(const ServiceRoad::Request& request)
{
    // Any state from 6 upward counts as settled, so repairs closed by the timeliness check (state
    // 7) stay in the settled list.
    return request.category == 1 && stateOf(request) >= 6;
}

// Of the estate asked for (any when none), and of one the account serves.
bool inVillage(const ServiceRoad::Request& request, const ServiceRoad::Call& call)
{
    // A missing, zero or negative VillageID means every estate the caller serves.
    const qint64 village = ServiceRoad::integer(call.fields.value(QStringLiteral("VillageID")));
    return (village <= 0 || request.villageId == village) && call.who.serves(request.villageId);
}

FixtureReply financeList(ServiceRoad& road, const ServiceRoad::Call& call)
{
    const qint64 type = ServiceRoad::integer(call.fields.value(QStringLiteral("Type")));
    const qint64 page = qMax<qint64>(1, ServiceRoad::integer(call.fields.value(QStringLiteral("PageIndex"))));
    QJsonArray rows;
    // Walks the list newest first, skips the matches that belong to earlier pages and stops once
    // the page is full. Page 2, for example, skips the first 20 matches and returns matches 21 to
    // 40.
    qint64 skip = (page - 1) * pageSize;
    const QList<ServiceRoad::Request>& requests = road.requests();
    for (auto it = requests.crbegin(); it != requests.crend() && rows.size() < pageSize; ++it) {
        if (!inVillage(*it, call) || !(type == 1 ? isSettled(*it) : awaitsSettlement(*it)))
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        rows << it->row;
    }
    return SampleContext::success(rows);
}

FixtureReply settle(ServiceRoad& road, const ServiceRoad::Call& call)
{
    ServiceRoad::Request* request =
        road.find(ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceID"))));
    if (!request || request->category != 1)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    // Settled only by the staff of its estate.
    if (!inVillage(*request, call))
        return SampleContext::notAllowed();
    const QString month = call.fields.value(QStringLiteral("GatherTime")).toString();
    // The pattern checks only the yyyy-MM shape, which would let a month number like 13 through.
    // Appending "-01" and parsing the result as a date rejects such months.
    static const QRegularExpression monthPattern(QStringLiteral("^\\d{4}-\\d{2}$"));
    if (!monthPattern.match(month).hasMatch() ||
        !QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).isValid())
        return SampleContext::failure(QStringLiteral("收款时间不正确"));
    if (!awaitsSettlement(*request))
        return SampleContext::failure(QStringLiteral("该报修单现在不能结单"));
    // Settling moves the request to state 6 and records the month and the collector. The
    // collector's name falls back to the account id when no canned user reply names it.
    request->row.insert(QStringLiteral("ServiceState"), 6);
    request->row.insert(QStringLiteral("GatherTime"), month);
    request->row.insert(QStringLiteral("GatherUserID"), call.account);
    request->row.insert(QStringLiteral("GatherUserName"), road.nameOf(call.account, call.context));
    return SampleContext::success(QString(), QStringLiteral("结单成功"));
}
} // namespace

KESTRUNE_SERVICE_ACTION("services/FinanceGetUserRepairList.ashx", financeList);
KESTRUNE_SERVICE_ACTION("services/PaymentRepairService.ashx", settle);
