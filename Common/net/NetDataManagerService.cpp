// Request methods of service requests and work orders.
#include "Common/net/NetDataManager.h"

#include "Common/net/NetRequestValues.h"
#include "Common/session/ModelsManager.h"

using namespace NetRequestValues;

namespace {
// Only a user type equal to this value counts as a resident. Every other value is treated as staff
// by setReplier, requestSRepairTypeWithCallBack and fetchReplysWithRepairId.
constexpr quint64 kResident = 10;

ModelsManager* models()
{
    return ModelsManager::sharedInstance();
}
const UserInfo& resident()
{
    return models()->userInfo();
}
const WorkerInfo& staff()
{
    return models()->workerInfo();
}
// number() yields text here, so "UserType" goes into the JSON body and form fields as a string
// value.
QString userTypeText()
{
    return number(qint64(models()->userType()));
}

// The current house's numbers read 0 when there is no current house.
qint64 currentHouseId()
{
    // Each helper reads currentHouse() again on every call instead of caching it, so a change of
    // house takes effect on the next request.
    const auto house = resident().currentHouse();
    return house ? house->houseId : 0;
}
qint64 currentHouseCourtId()
{
    const auto house = resident().currentHouse();
    return house ? house->courtId : 0;
}
qint64 currentHouseOrganizationId()
{
    const auto house = resident().currentHouse();
    return house ? house->organizationId : 0;
}

// Values below 1 drop the key, which the list requests use as "no filter". For example,
// fetchServiceListWithServiceId(0, 2, -1, …) sends only "ServiceState".
void setWhenPositive(QJsonObject& body, const QString& key, qint64 value)
{
    if (value >= 1)
        body.insert(key, number(value));
}

// "UserID", "UserName" of the replying side, "UserType" and "Contents" (older reply actions).
void setReplier(QJsonObject& body, quint64 userType, const QString& content)
{
    // The side is chosen by the userType argument, not by the session's own user type, so the
    // caller decides whose id and name are sent.
    if (userType != kResident) {
        setText(body, QStringLiteral("UserID"), staff().workerId);
        setText(body, QStringLiteral("UserName"), staff().name);
    } else {
        setText(body, QStringLiteral("UserID"), resident().userId);
        setText(body, QStringLiteral("UserName"), resident().name);
    }
    body.insert(QStringLiteral("UserType"), number(qint64(userType)));
    setText(body, QStringLiteral("Contents"), content);
}
} // namespace

CallbackRequest* NetDataManager::submitRepairWithContentAndServiceType(const QString& content,
                                                                       qint64 serviceType,
                                                                       const JpegDataList& file,
                                                                       CallbackBlock callBack)
{
    // Passes an empty QString as the repair time, which the full overload treats as "no RepairTime
    // field".
    return submitRepairWithContentAndServiceType(content, serviceType, file, QString(), std::move(callBack));
}

CallbackRequest* NetDataManager::submitRepairWithContentAndServiceType(const QString& content,
                                                                       qint64 serviceType,
                                                                       const JpegDataList& file,
                                                                       const QString& repairTime,
                                                                       CallbackBlock callBack)
{
    // This is a resident-side submission. "HouseID" and "VillageID" are sent as 0, not left out,
    // when there is no current house.
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), resident().userId);
    setText(fields, QStringLiteral("UserName"), resident().name);
    setText(fields, QStringLiteral("UserTel"), resident().phone);
    setText(fields, QStringLiteral("ServiceContent"), content);
    fields.set(QStringLiteral("ServiceType"), number(serviceType));
    fields.set(QStringLiteral("HouseID"), number(currentHouseId()));
    fields.set(QStringLiteral("VillageID"), number(currentHouseCourtId()));
    // "RepairTime" is added only for a non-empty time string.
    if (!repairTime.isEmpty())
        fields.set(QStringLiteral("RepairTime"), repairTime);
    appendPhotoFields(fields, file);
    return sendForm(63, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchServiceListWithServiceId(qint64 serviceId, qint64 state, qint64 type,
                                                               CallbackBlock callBack)
{
    // The resident variant: the list is keyed by the resident id, and every filter that is below 1
    // is dropped.
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), resident().userId);
    setWhenPositive(body, QStringLiteral("ServiceID"), serviceId);
    setWhenPositive(body, QStringLiteral("ServiceState"), state);
    setWhenPositive(body, QStringLiteral("ServiceType"), type);
    return sendJson(65, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWYServiceListWithServiceId(qint64 serviceId, qint64 state, qint64 type,
                                                                 CallbackBlock callBack)
{
    // The worker variant of the same list: it uses the worker id and a different action, with the
    // same filter rules.
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), staff().workerId);
    setWhenPositive(body, QStringLiteral("ServiceID"), serviceId);
    setWhenPositive(body, QStringLiteral("ServiceState"), state);
    setWhenPositive(body, QStringLiteral("ServiceType"), type);
    return sendJson(64, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairCategoryTipNumWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // signedInId() serves both sides, so the same call works for residents and workers.
    setText(body, QStringLiteral("UserID"), signedInId());
    return sendJson(87, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairDetailWithServiceId(qint64 serviceId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The user type is sent as text next to the signed-in id, letting one detail call serve either
    // side.
    body.insert(QStringLiteral("UserType"), userTypeText());
    setText(body, QStringLiteral("UserID"), signedInId());
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    return sendJson(73, body, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteRepairReportWithIds(const QString& ids, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    setText(body, QStringLiteral("DelIdList"), ids);
    // This is the same delete pattern as the complaint and notice deletes; only the action number
    // differs.
    return sendJson(16, body, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteComplainWithIds(const QString& ids, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    setText(body, QStringLiteral("DelIdList"), ids);
    return sendJson(31, body, std::move(callBack));
}

CallbackRequest* NetDataManager::addReplyWithServiceId(qint64 serviceId, const QString& content,
                                                       CallbackBlock callBack)
{
    // A reply is sent as a form but with an empty file list and no quality value, because it
    // carries no images.
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), signedInId());
    fields.set(QStringLiteral("UserType"), userTypeText());
    setText(fields, QStringLiteral("ReplyContent"), content);
    fields.set(QStringLiteral("ServiceID"), number(serviceId));
    return sendForm(77, fields, {}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplyWithServiceId(qint64 serviceId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    body.insert(QStringLiteral("UserType"), userTypeText());
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    return sendJson(78, body, std::move(callBack));
}

CallbackRequest* NetDataManager::requestSRepairTypeWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    // "OrganizationID" is added only when the session's user type is not the resident value.
    if (models()->userType() != kResident)
        body.insert(QStringLiteral("OrganizationID"), number(staff().organizationId));
    body.insert(QStringLiteral("UserType"), userTypeText());
    return sendJson(88, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairManWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The repair man list is scoped by the worker's organization.
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("OrganizationID"), number(staff().organizationId));
    return sendJson(67, body, std::move(callBack));
}

CallbackRequest* NetDataManager::getOrderWithServiceId(qint64 serviceId, qint64 repairType,
                                                       qint64 serviceType, const QString& manIds,
                                                       CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), staff().workerId);
    // "ServiceID" is omitted when it is below 1, but "RepairType" and "ServiceType" are always
    // sent. manIds is passed as one string in "WorkerIDs".
    setWhenPositive(body, QStringLiteral("ServiceID"), serviceId);
    body.insert(QStringLiteral("RepairType"), number(repairType));
    body.insert(QStringLiteral("ServiceType"), number(serviceType));
    setText(body, QStringLiteral("WorkerIDs"), manIds);
    return sendJson(66, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fenPeiOtherServiceWithServiceId(qint64 serviceId, const QString& manIds,
                                                                 CallbackBlock callBack)
{
    // Unlike getOrderWithServiceId, this call always sends "ServiceID", even when it is 0.
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    setText(body, QStringLiteral("WorkerIDs"), manIds);
    return sendJson(68, body, std::move(callBack));
}

CallbackRequest* NetDataManager::qiangDanWithPageList(qint64 page, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("PageIndex"), number(page));
    // The page size is fixed at 20 and sent as text, matching the text that number() produces for
    // the page index.
    body.insert(QStringLiteral("PageSize"), QStringLiteral("20"));
    return sendJson(74, body, std::move(callBack));
}

CallbackRequest* NetDataManager::qiangDanWithTime(const QString& time, qint64 serviceId,
                                                  const QString& remark, CallbackBlock callBack)
{
    // time and remark go through setText as given; no format is checked here.
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    setText(body, QStringLiteral("ExpectReachTime"), time);
    setText(body, QStringLiteral("Remarks"), remark);
    return sendJson(75, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWeiXiuRepairListWithStatus(qint64 status, qint64 page,
                                                                 CallbackBlock callBack)
{
    // No "PageSize" is sent here, unlike qiangDanWithPageList and the repair list requests.
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("IsComplete"), number(status));
    body.insert(QStringLiteral("PageIndex"), number(page));
    return sendJson(76, body, std::move(callBack));
}

CallbackRequest* NetDataManager::startRepairWithServiceId(qint64 serviceId, const JpegDataList& file,
                                                          const QString& time, const QString& remark,
                                                          CallbackBlock callBack)
{
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), signedInId());
    fields.set(QStringLiteral("ServiceID"), number(serviceId));
    // "Remark" is set directly through orEmpty, so the key is always present. "ExpectCompleteTime"
    // goes through setText instead.
    fields.set(QStringLiteral("Remark"), orEmpty(remark));
    setText(fields, QStringLiteral("ExpectCompleteTime"), time);
    appendPhotoFields(fields, file);
    return sendForm(79, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::finishRepairWithServiceId(qint64 serviceId,
                                                           const JpegDataList& imageFile,
                                                           const QJsonArray& materialArray,
                                                           const QString& money, CallbackBlock callBack)
{
    // Photo fields are appended before the material fields, and the same image list goes to
    // sendForm.
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), signedInId());
    fields.set(QStringLiteral("ServiceID"), number(serviceId));
    setText(fields, QStringLiteral("LaborCost"), money);
    appendPhotoFields(fields, imageFile);
    // Materials are numbered from 1. Array element k-1 produces fields with the suffix k, so two
    // materials give MaterialName1, Number1, MaterialPrice1 and Remarks1, then the same four names
    // ending in 2.
    for (int k = 1; k <= materialArray.size(); ++k) {
        const QJsonObject material = materialArray.at(k - 1).toObject();
        const auto text = [&](const char* key) {
            const QJsonValue value = material.value(QLatin1String(key));
            // Any value that is not a JSON string, such as a numeric materialNumber or a missing
            // key, becomes a null QString.
            return value.isString() ? value.toString() : QString();
        };
        setText(fields, QString::asprintf("MaterialName%d", k), text("materialName"));
        setText(fields, QString::asprintf("Number%d", k), text("materialNumber"));
        setText(fields, QString::asprintf("MaterialPrice%d", k), text("materialPrice"));
        const QString remark = text("remark");
        // Only a null remark, meaning one that is missing or not a string, is replaced by the
        // fixed placeholder text. An empty string remark is sent as it is.
        fields.set(QString::asprintf("Remarks%d", k), remark.isNull() ? QStringLiteral("无") : remark);
    }
    return sendForm(80, fields, imageFile, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::checkRepairWithServiceIdAndIsTimely(qint64 serviceId, qint64 isTimely,
                                                                     CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // This is the signed-in side's timeliness check. checkRepairOrderWithServiceId sends the same
    // "IsTimely" key with the worker id instead.
    setText(body, QStringLiteral("UserID"), signedInId());
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    body.insert(QStringLiteral("IsTimely"), number(isTimely));
    return sendJson(81, body, std::move(callBack));
}

CallbackRequest* NetDataManager::checkRepairWithServiceIdAndIsSatisfied(qint64 serviceId, qint64 isSatisfied,
                                                                        CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // This is the signed-in side's satisfaction rating. evaluateOrderWithServiceId sends the same
    // "Satisfied" key with the resident id instead.
    setText(body, QStringLiteral("UserID"), signedInId());
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    body.insert(QStringLiteral("Satisfied"), number(isSatisfied));
    return sendJson(82, body, std::move(callBack));
}

CallbackRequest* NetDataManager::checkRepairOrderWithServiceId(qint64 serviceId, qint64 result,
                                                               CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The worker-side counterpart of checkRepairWithServiceIdAndIsTimely, under a different
    // action.
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    body.insert(QStringLiteral("IsTimely"), number(result));
    return sendJson(69, body, std::move(callBack));
}

CallbackRequest* NetDataManager::evaluateOrderWithServiceId(qint64 serviceId, qint64 result,
                                                            CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The resident-side counterpart of checkRepairWithServiceIdAndIsSatisfied, under a different
    // action.
    setText(body, QStringLiteral("UserID"), resident().userId);
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    body.insert(QStringLiteral("Satisfied"), number(result));
    return sendJson(70, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairByFinanceWithPage(qint64 page, qint64 type,
                                                              CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    // "IsComplete" is fixed as the text "2" rather than taken from a parameter; page and type are
    // the only inputs.
    body.insert(QStringLiteral("IsComplete"), QStringLiteral("2"));
    body.insert(QStringLiteral("PageIndex"), number(page));
    body.insert(QStringLiteral("Type"), number(type));
    return sendJson(83, body, std::move(callBack));
}

CallbackRequest* NetDataManager::payOrderWithServiceId(qint64 serviceId, const QString& time,
                                                       CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The collection time is sent as given under "GatherTime", together with the worker id.
    setText(body, QStringLiteral("UserID"), staff().workerId);
    body.insert(QStringLiteral("ServiceID"), number(serviceId));
    setText(body, QStringLiteral("GatherTime"), time);
    return sendJson(71, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchComplainTypesWithCallBack(CallbackBlock callBack)
{
    // The body is the head alone.
    return sendJson(30, createDicWithHead(), std::move(callBack));
}

CallbackRequest* NetDataManager::addComplainWithType(qint64 type, const QString& content,
                                                     CallbackBlock callBack)
{
    // The complaint's village and organization come from the current house and are sent as 0 when
    // there is none.
    QJsonObject body = createDicWithHead();
    body.insert(QStringLiteral("ViewType"), number(type));
    setText(body, QStringLiteral("ViewUserName"), resident().name);
    setText(body, QStringLiteral("ViewUserID"), resident().userId);
    setText(body, QStringLiteral("ViewContents"), content);
    body.insert(QStringLiteral("VillageID"), number(currentHouseCourtId()));
    body.insert(QStringLiteral("OrganizationID"), number(currentHouseOrganizationId()));
    return sendJson(22, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchComplainListWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The resident's own complaint list is keyed only by the resident id.
    setText(body, QStringLiteral("UserID"), resident().userId);
    return sendJson(23, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWYComplainWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The worker-side complaint list is keyed only by the worker id.
    setText(body, QStringLiteral("UserID"), staff().workerId);
    return sendJson(25, body, std::move(callBack));
}

CallbackRequest* NetDataManager::addOneReplyWithComplainId(qint64 complainId, quint64 userType,
                                                           const QString& content, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // setReplier adds the replier's id, name, type and the content after the complaint id.
    body.insert(QStringLiteral("ViewID"), number(complainId));
    setReplier(body, userType, content);
    return sendJson(27, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplysWithComplainId(qint64 complainId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // Replies are fetched by complaint id alone; no user is sent.
    body.insert(QStringLiteral("ViewID"), number(complainId));
    return sendJson(29, body, std::move(callBack));
}

CallbackRequest* NetDataManager::submitRepairWithContentAndRepairType(const QString& content,
                                                                      qint64 repairType,
                                                                      const JpegDataList& file,
                                                                      CallbackBlock callBack)
{
    // The house is read once, and each field below falls back to 0 or a null QString when there is
    // no current house.
    const auto house = resident().currentHouse();
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), resident().userId);
    setText(fields, QStringLiteral("UserName"), resident().name);
    // The older form sends the account id (the mobile number) as the phone.
    setText(fields, QStringLiteral("Phone"), resident().userId);
    setText(fields, QStringLiteral("Contents"), content);
    fields.set(QStringLiteral("RepairType"), number(repairType));
    fields.set(QStringLiteral("HouseID"), number(house ? house->houseId : 0));
    fields.set(QStringLiteral("DYID"), number(house ? house->unitId : 0));
    fields.set(QStringLiteral("VillageID"), number(house ? house->courtId : 0));
    setText(fields, QStringLiteral("UnitName"), house ? house->unitName : QString());
    setText(fields, QStringLiteral("VillageName"), house ? house->courtName : QString());
    fields.set(QStringLiteral("OrganizationID"), number(house ? house->organizationId : 0));
    setText(fields, QStringLiteral("OrganizationName"), house ? house->organizationName : QString());
    appendPhotoFields(fields, file);
    return sendForm(12, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::requestRepairListWithPage(qint64 page, qint64 status, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // "HouseID" is always sent, as 0 when there is no current house, unlike the fee list, which
    // leaves it out.
    body.insert(QStringLiteral("PageIndex"), number(page));
    body.insert(QStringLiteral("PageSize"), QStringLiteral("20"));
    body.insert(QStringLiteral("Status"), number(status));
    setText(body, QStringLiteral("UserID"), resident().userId);
    body.insert(QStringLiteral("HouseID"), number(currentHouseId()));
    return sendJson(13, body, std::move(callBack));
}

CallbackRequest* NetDataManager::requestWYRepairListWithPage(qint64 page, qint64 status,
                                                             CallbackBlock callBack)
{
    // The worker list sends the worker's phone and name as well as the id, under "Phone" and
    // "RepairmanName".
    QJsonObject body = createDicWithHead();
    body.insert(QStringLiteral("PageIndex"), number(page));
    body.insert(QStringLiteral("PageSize"), QStringLiteral("20"));
    body.insert(QStringLiteral("Status"), number(status));
    setText(body, QStringLiteral("UserID"), staff().workerId);
    setText(body, QStringLiteral("Phone"), staff().phone);
    setText(body, QStringLiteral("RepairmanName"), staff().name);
    return sendJson(24, body, std::move(callBack));
}

CallbackRequest* NetDataManager::addOneReplyWithRepairId(qint64 repairId, quint64 userType,
                                                         const QString& content, CallbackBlock callBack)
{
    // This is the same reply shape as addOneReplyWithComplainId, keyed by "RepairID" instead of
    // "ViewID".
    QJsonObject body = createDicWithHead();
    body.insert(QStringLiteral("RepairID"), number(repairId));
    setReplier(body, userType, content);
    return sendJson(26, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplysWithRepairId(qint64 repairId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // Only a name is sent, chosen by the session's user type: the resident name for the resident
    // value and the worker name otherwise. No user id is included.
    setText(body, QStringLiteral("UserName"),
            models()->userType() == kResident ? resident().name : staff().name);
    body.insert(QStringLiteral("RepairID"), number(repairId));
    return sendJson(28, body, std::move(callBack));
}

CallbackRequest* NetDataManager::updateRepairStatus(qint64 status, qint64 repairId,
                                                    CallbackBlock callbackBlock)
{
    QJsonObject body = createDicWithHead();
    // The repairman fields always come from the worker profile, whatever the session's user type.
    setText(body, QStringLiteral("RepairmanID"), staff().workerId);
    setText(body, QStringLiteral("RepairmanName"), staff().name);
    body.insert(QStringLiteral("RepairState"), number(status));
    body.insert(QStringLiteral("RepairID"), number(repairId));
    return sendJson(15, body, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::fetchRepairTypeWithCallBack(CallbackBlock callBack)
{
    // The body is the head alone.
    return sendJson(17, createDicWithHead(), std::move(callBack));
}
