// Complaints, consultations and other requests (categories 2 to 4) on the shared request life: the
// complaint types and the complaint form, and the office's assignment of a request to its staff.

#include "sample-server/SampleData.h"
#include "sample-server/roads/ServiceRoad.h"

#include <QFile>
#include <QJsonDocument>

namespace {
const QString kDataFile = QStringLiteral("roads/ServiceRoad.complaints.json");

// The complaint types of the demo, from this step's data file.
QJsonArray viewTypes(const SampleContext& context)
{
    QFile in(SampleData::fileInside(context.dataDirectory(), kDataFile));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object().value(QStringLiteral("ViewTypes")).toArray();
}

// The house line of the resident's house in that estate, as the lists show it.
QString houseInfo(const ServiceRoad::Call& call, qint64 villageId)
{
    const auto user = call.context.canned(QStringLiteral("services/GetUser.ashx"), call.account);
    if (!user)
        return {};
    for (const QJsonValue& value :
         user->value(QStringLiteral("Data")).toObject().value(QStringLiteral("OwnerList")).toArray()) {
        const QJsonObject owned = value.toObject();
        if (ServiceRoad::integer(owned.value(QStringLiteral("VillageID"))) == villageId)
            return owned.value(QStringLiteral("VillageName")).toString() +
                   owned.value(QStringLiteral("HXName")).toString() +
                   owned.value(QStringLiteral("UnitName")).toString();
    }
    return {};
}

FixtureReply complainTypes(ServiceRoad&, const ServiceRoad::Call& call)
{
    return SampleContext::success(viewTypes(call.context), QString());
}

// The complaint form files a complaint (category 2) that the office lists and answers like any other.
FixtureReply addComplain(ServiceRoad& road, const ServiceRoad::Call& call)
{
    // Filed in an estate where the resident has a house.
    if (!call.who.serves(ServiceRoad::integer(call.fields.value(QStringLiteral("VillageID")))))
        return SampleContext::notAllowed();
    const qint64 type = ServiceRoad::integer(call.fields.value(QStringLiteral("ViewType")));
    bool known = false;
    for (const QJsonValue& value : viewTypes(call.context))
        known = known || ServiceRoad::integer(value.toObject().value(QStringLiteral("ViewTypeID"))) == type;
    if (!known)
        return SampleContext::failure(QStringLiteral("请选择投诉类型"));
    const QString text = call.fields.value(QStringLiteral("ViewContents")).toString();
    if (text.isEmpty())
        return SampleContext::failure(QStringLiteral("请输入投诉内容"));
    ServiceRoad::Request filed;
    filed.account = call.account;
    filed.category = 2;
    filed.villageId = ServiceRoad::integer(call.fields.value(QStringLiteral("VillageID")));
    filed.row = QJsonObject{{"ServiceID", road.takeId()},
                            {"ServiceContent", text},
                            {"UserSubmitTime", ServiceRoad::now()},
                            {"ServiceState", 1},
                            {"ServiceType", 2},
                            {"ServicePic", ""},
                            {"UserName", call.fields.value(QStringLiteral("ViewUserName")).toString()},
                            {"UserTel", call.account},
                            {"HouseInfo", houseInfo(call, filed.villageId)},
                            {"BillingUserName", ""},
                            {"RepairUserName", ""}};
    road.requests() << filed;
    return SampleContext::success(QString(), QStringLiteral("投诉成功"));
}

// The office hands a complaint, consultation or other request to the chosen staff ("2#5").
FixtureReply assign(ServiceRoad& road, const ServiceRoad::Call& call)
{
    ServiceRoad::Request* request =
        road.find(ServiceRoad::integer(call.fields.value(QStringLiteral("ServiceID"))));
    if (!request || request->category < 2 || request->category > 4)
        return SampleContext::failure(QStringLiteral("该单不存在"));
    // Only the office of the request's estate assigns it.
    if (!call.who.serves(request->villageId))
        return SampleContext::notAllowed();
    const QStringList ids =
        call.fields.value(QStringLiteral("WorkerIDs")).toString().split(QLatin1Char('#'), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return SampleContext::failure(QStringLiteral("请先选择人员"));
    QHash<QString, QString> names;
    if (const auto staff = call.context.canned(QStringLiteral("services/GetServicesRepairMan.ashx"))) {
        for (const QJsonValue& group : staff->value(QStringLiteral("Data")).toArray()) {
            for (const QJsonValue& worker :
                 group.toObject().value(QStringLiteral("ListRepairMan")).toArray()) {
                const QJsonObject man = worker.toObject();
                names.insert(QString::number(ServiceRoad::integer(man.value(QStringLiteral("RepairManID")))),
                             man.value(QStringLiteral("RepairManName")).toString());
            }
        }
    }
    QStringList chosen;
    for (const QString& id : ids) {
        if (!names.contains(id))
            return SampleContext::failure(QStringLiteral("人员不存在"));
        if (!chosen.contains(names.value(id)))
            chosen << names.value(id);
    }
    request->workerIds = ids;
    request->row.insert(QStringLiteral("BillingUserName"), chosen.join(QStringLiteral("、")));
    request->row.insert(QStringLiteral("RepairUserName"), chosen.join(QStringLiteral("、")));
    request->row.insert(QStringLiteral("ServiceState"), 3);
    return SampleContext::success(QString(), QStringLiteral("指派成功"));
}
} // namespace

KESTRUNE_SERVICE_ACTION("services/GetViewType.ashx", complainTypes);
KESTRUNE_SERVICE_ACTION("services/AddUserView.ashx", addComplain);
KESTRUNE_SERVICE_ACTION("services/BillingGeneralService.ashx", assign);
