// Request methods of service requests and work orders.
#include "Common/net/NetDataManager.h"

#include "Common/net/RequestKeys.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/UserInfo.h"
#include "Common/session/WorkerInfo.h"

using namespace RequestKeys;

namespace {
constexpr quint64 kResident = 10;

// The current house's numbers read 0 when there is no current house.
qint64 currentHouseId()
{
    const auto house = resident().currentHouse();
    return house ? house->houseId : 0;
}
qint64 currentHouseCourtId()
{
    const auto house = resident().currentHouse();
    return house ? house->courtId : 0;
}

// The filters of both request lists; each is left out when not 1 or more.
QList<Key> serviceListKeys(const QString& userId, qint64 serviceId, qint64 state, qint64 type)
{
    return {{"UserID", userId},
            positive("ServiceID", serviceId),
            positive("ServiceState", state),
            positive("ServiceType", type)};
}

// A reply of the older reply actions: the item's id under `idKey`, then "UserID", "UserName" of the
// replying side, "UserType" and "Contents".
QList<Key> replyKeys(const char* idKey, qint64 id, quint64 replierType, const QString& content)
{
    const bool byResident = replierType == kResident;
    return {{idKey, id},
            {"UserID", byResident ? resident().userId : staff().workerId},
            {"UserName", byResident ? resident().name : staff().name},
            {"UserType", qint64(replierType)},
            {"Contents", content}};
}
} // namespace

CallbackRequest* NetDataManager::submitRepairWithContentAndServiceType(const QString& content,
                                                                       qint64 serviceType,
                                                                       const JpegDataList& file,
                                                                       CallbackBlock callBack)
{
    return submitRepairWithContentAndServiceType(content, serviceType, file, QString(), std::move(callBack));
}

CallbackRequest* NetDataManager::submitRepairWithContentAndServiceType(const QString& content,
                                                                       qint64 serviceType,
                                                                       const JpegDataList& file,
                                                                       const QString& repairTime,
                                                                       CallbackBlock callBack)
{
    FormFields fields =
        formBody(createDicWithHead(), {{"UserID", resident().userId},
                                       {"UserName", resident().name},
                                       {"UserTel", resident().phone},
                                       {"ServiceContent", content},
                                       {"ServiceType", serviceType},
                                       {"HouseID", currentHouseId()},
                                       {"VillageID", currentHouseCourtId()},
                                       when(!repairTime.isEmpty(), {"RepairTime", repairTime})});
    appendPhotoFields(fields, file);
    return sendForm(63, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchServiceListWithServiceId(qint64 serviceId, qint64 state, qint64 type,
                                                               CallbackBlock callBack)
{
    return sendKeys(65, serviceListKeys(resident().userId, serviceId, state, type), std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWYServiceListWithServiceId(qint64 serviceId, qint64 state, qint64 type,
                                                                 CallbackBlock callBack)
{
    return sendKeys(64, serviceListKeys(staff().workerId, serviceId, state, type), std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairCategoryTipNumWithCallBack(CallbackBlock callBack)
{
    return sendKeys(87, {{"UserID", signedInId()}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairDetailWithServiceId(qint64 serviceId, CallbackBlock callBack)
{
    return sendKeys(73, {{"UserType", userType()}, {"UserID", signedInId()}, {"ServiceID", serviceId}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::deleteRepairReportWithIds(const QString& ids, CallbackBlock callBack)
{
    return sendKeys(16, {{"UserID", signedInId()}, {"DelIdList", ids}}, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteComplainWithIds(const QString& ids, CallbackBlock callBack)
{
    return sendKeys(31, {{"UserID", signedInId()}, {"DelIdList", ids}}, std::move(callBack));
}

CallbackRequest* NetDataManager::addReplyWithServiceId(qint64 serviceId, const QString& content,
                                                       CallbackBlock callBack)
{
    return sendForm(77,
                    formBody(createDicWithHead(), {{"UserID", signedInId()},
                                                   {"UserType", userType()},
                                                   {"ReplyContent", content},
                                                   {"ServiceID", serviceId}}),
                    {}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplyWithServiceId(qint64 serviceId, CallbackBlock callBack)
{
    return sendKeys(78, {{"UserID", signedInId()}, {"UserType", userType()}, {"ServiceID", serviceId}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::requestSRepairTypeWithCallBack(CallbackBlock callBack)
{
    return sendKeys(88,
                    {{"UserID", signedInId()},
                     when(!isResident(), {"OrganizationID", staff().organizationId}),
                     {"UserType", userType()}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairManWithCallBack(CallbackBlock callBack)
{
    return sendKeys(67, {{"UserID", staff().workerId}, {"OrganizationID", staff().organizationId}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::getOrderWithServiceId(qint64 serviceId, qint64 repairType,
                                                       qint64 serviceType, const QString& manIds,
                                                       CallbackBlock callBack)
{
    return sendKeys(66,
                    {{"UserID", staff().workerId},
                     positive("ServiceID", serviceId),
                     {"RepairType", repairType},
                     {"ServiceType", serviceType},
                     {"WorkerIDs", manIds}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fenPeiOtherServiceWithServiceId(qint64 serviceId, const QString& manIds,
                                                                 CallbackBlock callBack)
{
    return sendKeys(68, {{"UserID", staff().workerId}, {"ServiceID", serviceId}, {"WorkerIDs", manIds}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::qiangDanWithPageList(qint64 page, CallbackBlock callBack)
{
    return sendKeys(74,
                    {{"UserID", staff().workerId}, {"PageIndex", page}, {"PageSize", QStringLiteral("20")}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::qiangDanWithTime(const QString& time, qint64 serviceId,
                                                  const QString& remark, CallbackBlock callBack)
{
    return sendKeys(75,
                    {{"UserID", staff().workerId},
                     {"ServiceID", serviceId},
                     {"ExpectReachTime", time},
                     {"Remarks", remark}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWeiXiuRepairListWithStatus(qint64 status, qint64 page,
                                                                 CallbackBlock callBack)
{
    return sendKeys(76, {{"UserID", staff().workerId}, {"IsComplete", status}, {"PageIndex", page}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::startRepairWithServiceId(qint64 serviceId, const JpegDataList& file,
                                                          const QString& time, const QString& remark,
                                                          CallbackBlock callBack)
{
    FormFields fields = formBody(createDicWithHead(), {{"UserID", signedInId()},
                                                       {"ServiceID", serviceId},
                                                       always("Remark", remark),
                                                       {"ExpectCompleteTime", time}});
    appendPhotoFields(fields, file);
    return sendForm(79, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::finishRepairWithServiceId(qint64 serviceId, const JpegDataList& imageFile,
                                                           const QJsonArray& materialArray,
                                                           const QString& money, CallbackBlock callBack)
{
    FormFields fields = formBody(createDicWithHead(),
                                 {{"UserID", signedInId()}, {"ServiceID", serviceId}, {"LaborCost", money}});
    appendPhotoFields(fields, imageFile);
    for (int k = 1; k <= materialArray.size(); ++k) {
        const QJsonObject material = materialArray.at(k - 1).toObject();
        const auto text = [&](const char* key) {
            const QJsonValue value = material.value(QLatin1String(key));
            return value.isString() ? value.toString() : QString();
        };
        const QString remark = text("remark");
        addKeys(fields,
                {{QString::asprintf("MaterialName%d", k), text("materialName")},
                 {QString::asprintf("Number%d", k), text("materialNumber")},
                 {QString::asprintf("MaterialPrice%d", k), text("materialPrice")},
                 {QString::asprintf("Remarks%d", k), remark.isNull() ? QStringLiteral("无") : remark}});
    }
    return sendForm(80, fields, imageFile, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::checkRepairWithServiceIdAndIsTimely(qint64 serviceId, qint64 isTimely,
                                                                     CallbackBlock callBack)
{
    return sendKeys(81, {{"UserID", signedInId()}, {"ServiceID", serviceId}, {"IsTimely", isTimely}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::checkRepairWithServiceIdAndIsSatisfied(qint64 serviceId, qint64 isSatisfied,
                                                                        CallbackBlock callBack)
{
    return sendKeys(82, {{"UserID", signedInId()}, {"ServiceID", serviceId}, {"Satisfied", isSatisfied}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::checkRepairOrderWithServiceId(qint64 serviceId, qint64 result,
                                                               CallbackBlock callBack)
{
    return sendKeys(69, {{"UserID", staff().workerId}, {"ServiceID", serviceId}, {"IsTimely", result}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::evaluateOrderWithServiceId(qint64 serviceId, qint64 result,
                                                            CallbackBlock callBack)
{
    return sendKeys(70, {{"UserID", resident().userId}, {"ServiceID", serviceId}, {"Satisfied", result}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchRepairByFinanceWithPage(qint64 page, qint64 type,
                                                              CallbackBlock callBack)
{
    return sendKeys(
        83,
        {{"UserID", signedInId()}, {"IsComplete", QStringLiteral("2")}, {"PageIndex", page}, {"Type", type}},
        std::move(callBack));
}

CallbackRequest* NetDataManager::payOrderWithServiceId(qint64 serviceId, const QString& time,
                                                       CallbackBlock callBack)
{
    return sendKeys(71, {{"UserID", staff().workerId}, {"ServiceID", serviceId}, {"GatherTime", time}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchComplainTypesWithCallBack(CallbackBlock callBack)
{
    return sendJson(30, createDicWithHead(), std::move(callBack));
}

CallbackRequest* NetDataManager::addComplainWithType(qint64 type, const QString& content,
                                                     CallbackBlock callBack)
{
    const auto house = resident().currentHouse();
    return sendKeys(22,
                    {{"ViewType", type},
                     {"ViewUserName", resident().name},
                     {"ViewUserID", resident().userId},
                     {"ViewContents", content},
                     {"VillageID", currentHouseCourtId()},
                     {"OrganizationID", house ? house->organizationId : 0}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchComplainListWithCallBack(CallbackBlock callBack)
{
    return sendKeys(23, {{"UserID", resident().userId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWYComplainWithCallBack(CallbackBlock callBack)
{
    return sendKeys(25, {{"UserID", staff().workerId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::addOneReplyWithComplainId(qint64 complainId, quint64 userType,
                                                           const QString& content, CallbackBlock callBack)
{
    return sendKeys(27, replyKeys("ViewID", complainId, userType, content), std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplysWithComplainId(qint64 complainId, CallbackBlock callBack)
{
    return sendKeys(29, {{"ViewID", complainId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::submitRepairWithContentAndRepairType(const QString& content,
                                                                      qint64 repairType,
                                                                      const JpegDataList& file,
                                                                      CallbackBlock callBack)
{
    const auto house = resident().currentHouse();
    FormFields fields = formBody(createDicWithHead(),
                                 {{"UserID", resident().userId},
                                  {"UserName", resident().name},
                                  // The older form sends the account id (the mobile number) as the phone.
                                  {"Phone", resident().userId},
                                  {"Contents", content},
                                  {"RepairType", repairType},
                                  {"HouseID", house ? house->houseId : 0},
                                  {"DYID", house ? house->unitId : 0},
                                  {"VillageID", house ? house->courtId : 0},
                                  {"UnitName", house ? house->unitName : QString()},
                                  {"VillageName", house ? house->courtName : QString()},
                                  {"OrganizationID", house ? house->organizationId : 0},
                                  {"OrganizationName", house ? house->organizationName : QString()}});
    appendPhotoFields(fields, file);
    return sendForm(12, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::requestRepairListWithPage(qint64 page, qint64 status, CallbackBlock callBack)
{
    return sendKeys(13,
                    {{"PageIndex", page},
                     {"PageSize", QStringLiteral("20")},
                     {"Status", status},
                     {"UserID", resident().userId},
                     {"HouseID", currentHouseId()}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::requestWYRepairListWithPage(qint64 page, qint64 status,
                                                             CallbackBlock callBack)
{
    return sendKeys(24,
                    {{"PageIndex", page},
                     {"PageSize", QStringLiteral("20")},
                     {"Status", status},
                     {"UserID", staff().workerId},
                     {"Phone", staff().phone},
                     {"RepairmanName", staff().name}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::addOneReplyWithRepairId(qint64 repairId, quint64 userType,
                                                         const QString& content, CallbackBlock callBack)
{
    return sendKeys(26, replyKeys("RepairID", repairId, userType, content), std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplysWithRepairId(qint64 repairId, CallbackBlock callBack)
{
    return sendKeys(28, {{"UserName", isResident() ? resident().name : staff().name}, {"RepairID", repairId}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::updateRepairStatus(qint64 status, qint64 repairId,
                                                    CallbackBlock callbackBlock)
{
    return sendKeys(15,
                    {{"RepairmanID", staff().workerId},
                     {"RepairmanName", staff().name},
                     {"RepairState", status},
                     {"RepairID", repairId}},
                    std::move(callbackBlock));
}

CallbackRequest* NetDataManager::fetchRepairTypeWithCallBack(CallbackBlock callBack)
{
    return sendJson(17, createDicWithHead(), std::move(callBack));
}
