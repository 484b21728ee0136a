// Request methods of the property office: notices, approvals, devices, fees and the phone list.
#include "Common/net/NetDataManager.h"

#include "Common/net/RequestKeys.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/UserInfo.h"
#include "Common/session/WorkerInfo.h"

using namespace RequestKeys;

namespace {
// What a new and a changed device both send. A maintainer value from a person row goes unchanged (a number
// stays a number); none leaves the key out.
QList<Key> deviceKeys(qint64 type, qint64 cycle, const QJsonValue& mainUserId, const QJsonValue& mainUserName,
                      qint64 courtId)
{
    return {{"UserID", staff().workerId},
            {"EquipmentType", type},
            {"MaintainCycleType", cycle},
            {"MaintainUserID", mainUserId},
            {"MaintainUserName", mainUserName},
            {"VillageID", courtId},
            {"OrganizationID", staff().organizationId}};
}
} // namespace

CallbackRequest* NetDataManager::fetchNoticeWithUserId(const QString& userId, qint64 courtId,
                                                       CallbackBlock callBack)
{
    return sendKeys(19, {{"UserID", userId}, positive("VillageID", courtId)}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchWyNoticeWithUserId(const QString& userId, CallbackBlock callBack)
{
    return sendKeys(20, {{"UserID", userId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteNoticeWithIds(const QString& ids, CallbackBlock callBack)
{
    return sendKeys(18, {{"UserID", signedInId()}, {"DelIdList", ids}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchFlowListWithCallBack(CallbackBlock callBack)
{
    return sendKeys(46, {{"UserID", staff().workerId}, {"OrganizationID", staff().organizationId}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::addOneApproveWithTitle(const QString& title, const QString& content,
                                                        qint64 flowId, const JpegDataList& file,
                                                        CallbackBlock callBack)
{
    FormFields fields = formBody(createDicWithHead(), {{"UserID", staff().workerId},
                                                       {"AuditName", title},
                                                       {"AuditDes", content},
                                                       {"FLOWID", flowId},
                                                       {"OrganizationID", staff().organizationId}});
    appendPhotoFields(fields, file);
    return sendForm(44, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchApproveListWithType(qint64 type, qint64 page, CallbackBlock callBack)
{
    Q_UNUSED(page); // the lists show the whole reply; the server takes no page here
    return sendKeys(42, {{"UserID", staff().workerId}, {"AlreadyWork", type}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchApproveDetailWithId(qint64 approveId, CallbackBlock callBack)
{
    return sendKeys(47, {{"UserID", staff().workerId}, {"AuditID", approveId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::approveWithId(qint64 approveId, qint64 flowId, qint64 noteId, qint64 result,
                                               const QString& remark, CallbackBlock callBack)
{
    return sendKeys(43,
                    {{"UserID", staff().workerId},
                     {"AuditID", approveId},
                     {"FLOWID", flowId},
                     {"NowFLOWNodeID", noteId},
                     {"State", result},
                     {"AuditMes", remark}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::addOneReplyWithApproveId(qint64 approveId, const QString& content,
                                                          CallbackBlock callBack)
{
    return sendKeys(48, {{"UserID", staff().workerId}, {"AuditID", approveId}, {"AuditMes", content}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplysWithApproveId(qint64 approveId, CallbackBlock callBack)
{
    return sendKeys(49, {{"UserID", staff().workerId}, {"AuditID", approveId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::resetApproveWithId(qint64 approveId, const QString& desc,
                                                    CallbackBlock callBack)
{
    return sendKeys(45, {{"UserID", staff().workerId}, {"AuditID", approveId}, {"AuditDes", desc}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::modifyApproveWithId(qint64 approveId, const QString& delFiles,
                                                     const JpegDataList& addFiles,
                                                     CallbackBlock callBack)
{
    FormFields fields =
        formBody(createDicWithHead(),
                 {{"UserID", staff().workerId}, {"AuditID", approveId}, always("DelPicList", delFiles)});
    appendPhotoFields(fields, addFiles);
    return sendForm(50, fields, addFiles, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteApproveWithIds(const QString& ids, CallbackBlock callBack)
{
    return sendKeys(51, {{"UserID", staff().workerId}, {"DelIdList", ids}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchMaintenancePersonWithCallBack(CallbackBlock callBack)
{
    return sendKeys(34, {{"UserID", staff().workerId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchMaintenceTypeWithCallBack(CallbackBlock callBack)
{
    return sendJson(36, createDicWithHead(), std::move(callBack));
}

CallbackRequest* NetDataManager::addMaintenceWithName(const QString& name, qint64 type, qint64 cycle,
                                                      const QJsonValue& mainUserId,
                                                      const QJsonValue& mainUserName, qint64 courtId,
                                                      CallbackBlock callbackBlock)
{
    QList<Key> keys = deviceKeys(type, cycle, mainUserId, mainUserName, courtId);
    keys.append({"EquipmentName", name});
    return sendKeys(33, keys, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::modifyMaintenceWithId(qint64 deviceId, qint64 type, qint64 cycle,
                                                       const QJsonValue& mainUserId,
                                                       const QJsonValue& mainUserName, qint64 enable,
                                                       qint64 courtId, CallbackBlock callbackBlock)
{
    QList<Key> keys = deviceKeys(type, cycle, mainUserId, mainUserName, courtId);
    keys.append({{"EquipmentID", deviceId}, {"EquipmentState", enable}});
    return sendKeys(40, keys, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::fetchMaintenceListWithMaintenanceUserId(const QString& maintenanceUserId,
                                                                         const QString& name, qint64 state,
                                                                         qint64 available,
                                                                         CallbackBlock callBack)
{
    return sendKeys(32,
                    {{"UserID", staff().workerId},
                     {"MaintainUserName", name},
                     {"MaintainUserID", maintenanceUserId},
                     when(state >= 0, {"MaintainState", state}),
                     when(available >= 0, {"EquipmentState", available})},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchMaintenanceDetailWithId(qint64 deviceId, CallbackBlock callBack)
{
    return sendKeys(38, {{"UserID", staff().workerId}, {"EquipmentID", deviceId}}, std::move(callBack));
}

CallbackRequest* NetDataManager::maintenanceDeviceWithId(const QString& deviceId, const QString& remark,
                                                         qint64 status, CallbackBlock callBack)
{
    return sendKeys(39,
                    {{"MaintainUserID", staff().workerId},
                     {"MaintainUserName", staff().name},
                     {"EquipmentID", deviceId},
                     {"Contents", remark},
                     {"MaintainState", status}},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::deleteMaintanceWithIds(const QString& ids, CallbackBlock callBack)
{
    return sendKeys(41, {{"UserID", signedInId()}, {"DelIdList", ids}}, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchPayListWithStartTime(const QString& startTime, const QString& endTime,
                                                           CallbackBlock callBack)
{
    // The fee action of the server takes no months; the screen shows the rows as they come.
    Q_UNUSED(startTime);
    Q_UNUSED(endTime);
    const auto house = resident().currentHouse();
    const qint64 houseId = house ? house->houseId : 0;
    return sendKeys(56, {{"UserID", resident().userId}, when(houseId != 0, {"HouseID", houseId})},
                    std::move(callBack));
}

CallbackRequest* NetDataManager::fetchPhoneListWithCallBack(CallbackBlock callBack)
{
    return sendJson(85, createDicWithHead(), std::move(callBack));
}
