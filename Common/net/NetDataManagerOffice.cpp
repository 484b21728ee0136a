// Request methods of the property office: notices, approvals, devices, fees and the phone list.
#include "Common/net/NetDataManager.h"

#include "Common/net/NetRequestValues.h"
#include "Common/session/ModelsManager.h"

using namespace NetRequestValues;

namespace {
// Each call fetches the shared ModelsManager again, so the helpers below always read the profile
// of the current session rather than a copy kept here.
ModelsManager* models()
{
    return ModelsManager::sharedInstance();
}
// Returns the signed-in resident's profile by reference from the models manager. staff() below
// does the same for the worker profile.
const UserInfo& resident()
{
    return models()->userInfo();
}
const WorkerInfo& staff()
{
    return models()->workerInfo();
}

// Copies the head object passed in and adds the worker's id as "UserID", leaving the caller's
// object unchanged. Most staff-side requests in this file start from this body.
QJsonObject staffBody(const QJsonObject& head)
{
    QJsonObject body = head;
    setText(body, QStringLiteral("UserID"), staff().workerId);
    return body;
}

// A maintainer value from a person row goes unchanged (a number stays a number); none leaves the key out.
void setRowValue(QJsonObject& body, const QString& key, const QJsonValue& value)
{
    // isUndefined covers a key that is missing from the row, and isNull covers an explicit JSON
    // null. In both cases no key is inserted, so the server gets no maintainer field rather than
    // an empty one.
    if (!value.isUndefined() && !value.isNull())
        body.insert(key, value);
}
} // namespace

// Fetches notices for the given user id rather than the signed-in id.
CallbackRequest* NetDataManager::fetchNoticeWithUserId(const QString& userId, qint64 courtId,
                                                       CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), userId);
    // The court filter is added only for ids of 1 or more. A court id of 0 or a negative one sends
    // no "VillageID" key at all.
    if (courtId >= 1)
        body.insert(QStringLiteral("VillageID"), number(courtId));
    // Each method in this file pairs its body with a fixed action number for sendJson or sendForm,
    // moves the callback in, and returns the request object that call gives back.
    return sendJson(19, body, std::move(callBack));
}

// Unlike fetchNoticeWithUserId, this notice list takes no court filter.
CallbackRequest* NetDataManager::fetchWyNoticeWithUserId(const QString& userId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), userId);
    return sendJson(20, body, std::move(callBack));
}

// The deleting user is whoever signedInId() reports, not a passed id. ids is sent as one string
// without splitting, so its format is up to the caller.
CallbackRequest* NetDataManager::deleteNoticeWithIds(const QString& ids, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    setText(body, QStringLiteral("DelIdList"), ids);
    return sendJson(18, body, std::move(callBack));
}

// The flow list is scoped by the worker's organization id as well as the worker id.
CallbackRequest* NetDataManager::fetchFlowListWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("OrganizationID"), number(staff().organizationId));
    return sendJson(46, body, std::move(callBack));
}

CallbackRequest* NetDataManager::addOneApproveWithTitle(const QString& title, const QString& content,
                                                        qint64 flowId, const JpegDataList& file,
                                                        CallbackBlock callBack)
{
    // This request is built as form fields rather than JSON because it carries images. The same
    // file list goes to appendPhotoFields and to sendForm, so keep the two arguments the same list
    // when changing either.
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), staff().workerId);
    setText(fields, QStringLiteral("AuditName"), title);
    setText(fields, QStringLiteral("AuditDes"), content);
    fields.set(QStringLiteral("FLOWID"), number(flowId));
    fields.set(QStringLiteral("OrganizationID"), number(staff().organizationId));
    appendPhotoFields(fields, file);
    return sendForm(44, fields, file, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchApproveListWithType(qint64 type, qint64 page, CallbackBlock callBack)
{
    Q_UNUSED(page); // the lists show the whole reply; the server takes no page here
    QJsonObject body = staffBody(createDicWithHead());
    // type is sent under "AlreadyWork" exactly as given; no value is filtered out here.
    body.insert(QStringLiteral("AlreadyWork"), number(type));
    return sendJson(42, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchApproveDetailWithId(qint64 approveId, CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("AuditID"), number(approveId));
    return sendJson(47, body, std::move(callBack));
}

// noteId is sent as "NowFLOWNodeID" and result as "State". The remark goes under "AuditMes", the
// same key that addOneReplyWithApproveId uses for reply text.
CallbackRequest* NetDataManager::approveWithId(qint64 approveId, qint64 flowId, qint64 noteId, qint64 result,
                                               const QString& remark, CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("AuditID"), number(approveId));
    body.insert(QStringLiteral("FLOWID"), number(flowId));
    body.insert(QStringLiteral("NowFLOWNodeID"), number(noteId));
    body.insert(QStringLiteral("State"), number(result));
    setText(body, QStringLiteral("AuditMes"), remark);
    return sendJson(43, body, std::move(callBack));
}

CallbackRequest* NetDataManager::addOneReplyWithApproveId(qint64 approveId, const QString& content,
                                                          CallbackBlock callBack)
{
    // A reply carries only the approval id and the text; the worker id comes from staffBody.
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("AuditID"), number(approveId));
    setText(body, QStringLiteral("AuditMes"), content);
    return sendJson(48, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchReplysWithApproveId(qint64 approveId, CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("AuditID"), number(approveId));
    return sendJson(49, body, std::move(callBack));
}

// desc is sent under "AuditDes", the key that addOneApproveWithTitle uses for the approval's
// content.
CallbackRequest* NetDataManager::resetApproveWithId(qint64 approveId, const QString& desc,
                                                    CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("AuditID"), number(approveId));
    setText(body, QStringLiteral("AuditDes"), desc);
    return sendJson(45, body, std::move(callBack));
}

CallbackRequest* NetDataManager::modifyApproveWithId(qint64 approveId, const QString& delFiles,
                                                     const JpegDataList& addFiles,
                                                     CallbackBlock callBack)
{
    // The worker id is set directly on the form fields, because staffBody works only on a
    // QJsonObject.
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), staff().workerId);
    fields.set(QStringLiteral("AuditID"), number(approveId));
    // "DelPicList" is set with fields.set, so the key is present even when there is nothing to
    // delete; its value is passed through orEmpty.
    fields.set(QStringLiteral("DelPicList"), orEmpty(delFiles));
    appendPhotoFields(fields, addFiles);
    return sendForm(50, fields, addFiles, 0.7, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteApproveWithIds(const QString& ids, CallbackBlock callBack)
{
    // Unlike deleteNoticeWithIds, the deleting user here is the worker id from staffBody, not
    // signedInId().
    QJsonObject body = staffBody(createDicWithHead());
    setText(body, QStringLiteral("DelIdList"), ids);
    return sendJson(51, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchMaintenancePersonWithCallBack(CallbackBlock callBack)
{
    // The body is only the head plus the worker id.
    return sendJson(34, staffBody(createDicWithHead()), std::move(callBack));
}

CallbackRequest* NetDataManager::fetchMaintenceTypeWithCallBack(CallbackBlock callBack)
{
    // The body is the head alone; no user id is sent.
    return sendJson(36, createDicWithHead(), std::move(callBack));
}

// The maintainer id and name arrive as QJsonValue so that the values of a person row can go
// through setRowValue with their JSON types kept.
CallbackRequest* NetDataManager::addMaintenceWithName(const QString& name, qint64 type, qint64 cycle,
                                                      const QJsonValue& mainUserId,
                                                      const QJsonValue& mainUserName, qint64 courtId,
                                                      CallbackBlock callbackBlock)
{
    QJsonObject body = staffBody(createDicWithHead());
    setText(body, QStringLiteral("EquipmentName"), name);
    body.insert(QStringLiteral("EquipmentType"), number(type));
    body.insert(QStringLiteral("MaintainCycleType"), number(cycle));
    setRowValue(body, QStringLiteral("MaintainUserID"), mainUserId);
    setRowValue(body, QStringLiteral("MaintainUserName"), mainUserName);
    // "VillageID" is always sent, even when it is 0, unlike the court filter in
    // fetchNoticeWithUserId.
    body.insert(QStringLiteral("VillageID"), number(courtId));
    body.insert(QStringLiteral("OrganizationID"), number(staff().organizationId));
    return sendJson(33, body, std::move(callbackBlock));
}

// The body matches addMaintenceWithName plus "EquipmentID" and "EquipmentState" (from enable). No
// "EquipmentName" is sent, so this call cannot rename a device.
CallbackRequest* NetDataManager::modifyMaintenceWithId(qint64 deviceId, qint64 type, qint64 cycle,
                                                       const QJsonValue& mainUserId,
                                                       const QJsonValue& mainUserName, qint64 enable,
                                                       qint64 courtId, CallbackBlock callbackBlock)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("EquipmentID"), number(deviceId));
    body.insert(QStringLiteral("EquipmentType"), number(type));
    body.insert(QStringLiteral("MaintainCycleType"), number(cycle));
    setRowValue(body, QStringLiteral("MaintainUserID"), mainUserId);
    setRowValue(body, QStringLiteral("MaintainUserName"), mainUserName);
    body.insert(QStringLiteral("VillageID"), number(courtId));
    body.insert(QStringLiteral("EquipmentState"), number(enable));
    body.insert(QStringLiteral("OrganizationID"), number(staff().organizationId));
    return sendJson(40, body, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::fetchMaintenceListWithMaintenanceUserId(const QString& maintenanceUserId,
                                                                         const QString& name, qint64 state,
                                                                         qint64 available,
                                                                         CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    setText(body, QStringLiteral("MaintainUserName"), name);
    setText(body, QStringLiteral("MaintainUserID"), maintenanceUserId);
    // A negative state or available means "no filter" and drops the key, while 0 is a real value
    // and is sent. For example, state -1 with available 0 sends only "EquipmentState".
    if (state >= 0)
        body.insert(QStringLiteral("MaintainState"), number(state));
    if (available >= 0)
        body.insert(QStringLiteral("EquipmentState"), number(available));
    return sendJson(32, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchMaintenanceDetailWithId(qint64 deviceId, CallbackBlock callBack)
{
    QJsonObject body = staffBody(createDicWithHead());
    body.insert(QStringLiteral("EquipmentID"), number(deviceId));
    return sendJson(38, body, std::move(callBack));
}

CallbackRequest* NetDataManager::maintenanceDeviceWithId(const QString& deviceId, const QString& remark,
                                                         qint64 status, CallbackBlock callBack)
{
    // This body does not start from staffBody: the worker's id goes out as "MaintainUserID" with
    // no "UserID". deviceId is a string here, whereas other device calls take a qint64.
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("MaintainUserID"), staff().workerId);
    setText(body, QStringLiteral("MaintainUserName"), staff().name);
    setText(body, QStringLiteral("EquipmentID"), deviceId);
    setText(body, QStringLiteral("Contents"), remark);
    body.insert(QStringLiteral("MaintainState"), number(status));
    return sendJson(39, body, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteMaintanceWithIds(const QString& ids, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // As with the other delete calls, the user is signedInId() and ids goes out as a single
    // string.
    setText(body, QStringLiteral("UserID"), signedInId());
    setText(body, QStringLiteral("DelIdList"), ids);
    return sendJson(41, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchPayListWithStartTime(const QString& startTime, const QString& endTime,
                                                           CallbackBlock callBack)
{
    // The fee action of the server takes no months; the screen shows the rows as they come.
    Q_UNUSED(startTime);
    Q_UNUSED(endTime);
    QJsonObject body = createDicWithHead();
    // The fee list uses the resident profile, not the worker profile.
    setText(body, QStringLiteral("UserID"), resident().userId);
    const auto house = resident().currentHouse();
    // "HouseID" is left out when there is no current house or its id is 0.
    if (house && house->houseId != 0)
        body.insert(QStringLiteral("HouseID"), number(house->houseId));
    return sendJson(56, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchPhoneListWithCallBack(CallbackBlock callBack)
{
    // The body is the head alone.
    return sendJson(85, createDicWithHead(), std::move(callBack));
}
