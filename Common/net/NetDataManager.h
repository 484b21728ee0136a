#pragma once

#include "Common/net/CallbackRequest.h"
#include "Common/net/FormFields.h"
#include "Common/net/JpegDataList.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class HttpChannel;
namespace RequestKeys {
struct Key;
}

// The client of the property-service server: one POST per action, at most 50 transfers at once (the rest
// wait in the queue), a new request of an action cancelling one of the same action still in flight, and
// one request method per server action. Main thread only.
//
// A screen calls a request method with a callback that holds the screen weakly:
//
//     NetDataManager::sharedInstance()->fetchRepairManWithCallBack(
//         [self = QPointer(this)](const QJsonObject& reply) { if (self) self->showWorkers(reply); });
//
// The callback runs only for replies (any HTTP status; an empty object when the body was not a JSON
// object). A request that ends without a reply (transport failure, time-out, empty body) shows its message
// in the progress overlay and calls no callback; a screen that must learn of it (to stop a refresh control)
// sets a no-reply block on the returned request:
//
//     if (auto* request = NetDataManager::sharedInstance()->fetchRepairManWithCallBack(...))
//         request->setNoReplyBlock([self = QPointer(this)] { if (self) self->endRefreshing(); });
//
// Request methods return the queued request (nothing when they send nothing); it stays valid until control
// returns to the event loop.
class NetDataManager : public QObject
{
    Q_OBJECT
public:
    using CallbackBlock = CallbackRequest::CallBackBlock;

    static constexpr int kDefaultMaxConcurrentOperationCount = 50;
    static constexpr int kDefaultTimeOutMs = 30000;

    static NetDataManager* sharedInstance();
    static void destroyInstance();

    // --- Request mechanics ---------------------------------------------------------------------------------

    // Queues a POST of the raw bytes (JSON text, declared as such) to the action's URL. Unless appendData
    // holds "noCancelLastRequest", requests of the same action still waiting or running are cancelled first.
    CallbackRequest* postData(const QByteArray& data, int act, const QJsonObject& appendData);
    CallbackRequest* postData(const QByteArray& data, int act, const QJsonObject& appendData,
                              CallbackBlock callbackBlock);
    // Queues a form POST: multipart with one part "File%d" (from 1) per buffer when there are files,
    // URL-encoded otherwise.
    CallbackRequest* postFileData(const FormFields& fields, int act, const QJsonObject& appendData,
                                  const QList<QByteArray>& data, CallbackBlock callbackBlock);
    // Cancels every waiting or running request of the action: its callback never runs and no message shows.
    void stopRequestByAct(int act);

    // The JSON text of a dictionary or list in the form the server expects (JsonTextWriter).
    static QString getJsonStrFromData(const QJsonValue& data);
    // The parsed value of a JSON text; an undefined value when it does not parse.
    static QJsonValue getDataFromJson(const QString& json);
    // The action's URL: ServerBaseURL followed by its path; the base URL alone for a number without one.
    static QString urlByAct(int act);

    // The common head most requests start from: "Session" when the signed-in record has a session string;
    // "VillageID" (the staff record's current estate, "0" when none is chosen) for every user type but
    // residents, also before any sign-in.
    QJsonObject createDicWithHead() const;

    // --- Accounts, houses and home
    // --------------------------------------------------------------------------

    CallbackRequest* registeWithUserName(const QString& userName, const QString& password,
                                         CallbackBlock callbackBlock);
    // Action 1 for residents (type 10), action 2 for any other type.
    CallbackRequest* loginWithUserName(const QString& userName, const QString& pass, quint64 type,
                                       CallbackBlock callbackBlock);
    CallbackRequest* requestInsterestListWithCallbackBlock(CallbackBlock callbackBlock);
    // interestIdList: the chosen "SpecialtyID" values joined by "#" (the empty text for none).
    CallbackRequest* modifyUserInfoWithSex(int sex, const QString& qq, int age, const QString& job,
                                           const QString& wechat, qint64 salary,
                                           const QString& interestIdList, CallbackBlock callBack);
    CallbackRequest* modifyPassWithOldPass(const QString& oldPass, const QString& newPass,
                                           CallbackBlock callBack);
    // The image goes as JPEG at quality 0.6.
    CallbackRequest* modifyPhotoWithImage(const QImage& image, CallbackBlock callBack);
    // The same for a picked photo (the square of the profile picker): its JPEG is made on a worker thread
    // and the request waits in the queue until it is ready.
    CallbackRequest* modifyPhotoWithImage(const Photo& photo, CallbackBlock callBack);
    CallbackRequest* fetchCourtListWithCallBack(CallbackBlock callBack);
    CallbackRequest* fetchADWithCallBack(CallbackBlock callBack);
    // No callback; sends nothing when the id is absent (a null text). The empty text clears the channel.
    CallbackRequest* uploadPushInfoWithTocken(const QString& tocken);
    CallbackRequest* fetchQuestionWithType(qint64 type, CallbackBlock callBack);
    // list: one object per question with "DataStr"; it goes into the body as a JSON array.
    CallbackRequest* submitAnswerWith(qint64 type, const QJsonArray& list, CallbackBlock callBack);
    CallbackRequest* fetchServiceWithCourtId(const QString& courtId, CallbackBlock callBack);
    CallbackRequest* resetPasswordWithPhone(const QString& phone, const QString& pass,
                                            CallbackBlock callBack);
    CallbackRequest* fetchHouseOwnerWithHouseId(qint64 houseId, CallbackBlock callBack);
    CallbackRequest* addHouseOwnerWithName(const QString& name, const QString& phone, CallbackBlock callBack);
    CallbackRequest* modifyHouseOwnerWithName(const QString& name, const QString& ownerId,
                                              CallbackBlock callBack);
    CallbackRequest* deleteHouseOwnerWithOwnerId(const QString& ownerId, CallbackBlock callBack);
    CallbackRequest* fetchNotReadNumWithCallBack(CallbackBlock callBack);
    CallbackRequest* requestAppUpdateInfoWithCallBack(CallbackBlock callBack);

    // --- Service requests and work orders
    // -------------------------------------------------------------------
    // Photo lists (JpegDataList) take a form's picked photos, encoded as JPEG at quality 0.7 on worker threads
    // while the request waits in the queue, or JPEG bodies made already; each photo gets a "FileName%d" field
    // and a file part "File%d". The returned request exists at once (a no-reply block can be set on it); it
    // is sent when every body is ready, and a photo that can no longer be read ends it as a failed request.

    // Action 63: a resident's repair, complaint, consultation or other request (service type 1 to 4).
    CallbackRequest* submitRepairWithContentAndServiceType(const QString& content, qint64 serviceType,
                                                           const JpegDataList& file,
                                                           CallbackBlock callBack);
    // The same with the time the resident asked for ("yyyy-MM-dd HH:mm") as "RepairTime"; an empty time
    // sends no such field.
    CallbackRequest* submitRepairWithContentAndServiceType(const QString& content, qint64 serviceType,
                                                           const JpegDataList& file,
                                                           const QString& repairTime, CallbackBlock callBack);
    // Service id, state and type go only when 1 or more.
    CallbackRequest* fetchServiceListWithServiceId(qint64 serviceId, qint64 state, qint64 type,
                                                   CallbackBlock callBack);
    CallbackRequest* fetchWYServiceListWithServiceId(qint64 serviceId, qint64 state, qint64 type,
                                                     CallbackBlock callBack);
    CallbackRequest* fetchRepairCategoryTipNumWithCallBack(CallbackBlock callBack);
    CallbackRequest* fetchRepairDetailWithServiceId(qint64 serviceId, CallbackBlock callBack);
    CallbackRequest* deleteRepairReportWithIds(const QString& ids, CallbackBlock callBack);
    CallbackRequest* deleteComplainWithIds(const QString& ids, CallbackBlock callBack);
    CallbackRequest* addReplyWithServiceId(qint64 serviceId, const QString& content, CallbackBlock callBack);
    CallbackRequest* fetchReplyWithServiceId(qint64 serviceId, CallbackBlock callBack);
    CallbackRequest* requestSRepairTypeWithCallBack(CallbackBlock callBack);
    CallbackRequest* fetchRepairManWithCallBack(CallbackBlock callBack);
    // manIds: the chosen "RepairManID" values joined by "#".
    CallbackRequest* getOrderWithServiceId(qint64 serviceId, qint64 repairType, qint64 serviceType,
                                           const QString& manIds, CallbackBlock callBack);
    CallbackRequest* fenPeiOtherServiceWithServiceId(qint64 serviceId, const QString& manIds,
                                                     CallbackBlock callBack);
    CallbackRequest* qiangDanWithPageList(qint64 page, CallbackBlock callBack);
    CallbackRequest* qiangDanWithTime(const QString& time, qint64 serviceId, const QString& remark,
                                      CallbackBlock callBack);
    CallbackRequest* fetchWeiXiuRepairListWithStatus(qint64 status, qint64 page, CallbackBlock callBack);
    CallbackRequest* startRepairWithServiceId(qint64 serviceId, const JpegDataList& file,
                                              const QString& time, const QString& remark,
                                              CallbackBlock callBack);
    // materialArray: objects with "materialName", "materialNumber", "materialPrice" and optionally "remark".
    CallbackRequest* finishRepairWithServiceId(qint64 serviceId, const JpegDataList& imageFile,
                                               const QJsonArray& materialArray, const QString& money,
                                               CallbackBlock callBack);
    // Action 81: the office's timeliness check (1 timely, 0 not).
    CallbackRequest* checkRepairWithServiceIdAndIsTimely(qint64 serviceId, qint64 isTimely,
                                                         CallbackBlock callBack);
    // Action 82: the resident's rating (1 satisfied, 2 fair, 3 unsatisfied).
    CallbackRequest* checkRepairWithServiceIdAndIsSatisfied(qint64 serviceId, qint64 isSatisfied,
                                                            CallbackBlock callBack);
    CallbackRequest* checkRepairOrderWithServiceId(qint64 serviceId, qint64 result, CallbackBlock callBack);
    CallbackRequest* evaluateOrderWithServiceId(qint64 serviceId, qint64 result, CallbackBlock callBack);
    CallbackRequest* fetchRepairByFinanceWithPage(qint64 page, qint64 type, CallbackBlock callBack);
    CallbackRequest* payOrderWithServiceId(qint64 serviceId, const QString& time, CallbackBlock callBack);
    CallbackRequest* fetchComplainTypesWithCallBack(CallbackBlock callBack);
    CallbackRequest* addComplainWithType(qint64 type, const QString& content, CallbackBlock callBack);
    CallbackRequest* fetchComplainListWithCallBack(CallbackBlock callBack);
    CallbackRequest* fetchWYComplainWithCallBack(CallbackBlock callBack);
    CallbackRequest* addOneReplyWithComplainId(qint64 complainId, quint64 userType, const QString& content,
                                               CallbackBlock callBack);
    CallbackRequest* fetchReplysWithComplainId(qint64 complainId, CallbackBlock callBack);
    // Action 12, the older repair form.
    CallbackRequest* submitRepairWithContentAndRepairType(const QString& content, qint64 repairType,
                                                          const JpegDataList& file,
                                                          CallbackBlock callBack);
    CallbackRequest* requestRepairListWithPage(qint64 page, qint64 status, CallbackBlock callBack);
    CallbackRequest* requestWYRepairListWithPage(qint64 page, qint64 status, CallbackBlock callBack);
    CallbackRequest* addOneReplyWithRepairId(qint64 repairId, quint64 userType, const QString& content,
                                             CallbackBlock callBack);
    CallbackRequest* fetchReplysWithRepairId(qint64 repairId, CallbackBlock callBack);
    CallbackRequest* updateRepairStatus(qint64 status, qint64 repairId, CallbackBlock callbackBlock);
    CallbackRequest* fetchRepairTypeWithCallBack(CallbackBlock callBack);

    // --- Property office -----------------------------------------------------------------------------------

    // The estate id goes only when 1 or more.
    CallbackRequest* fetchNoticeWithUserId(const QString& userId, qint64 courtId, CallbackBlock callBack);
    CallbackRequest* fetchWyNoticeWithUserId(const QString& userId, CallbackBlock callBack);
    CallbackRequest* deleteNoticeWithIds(const QString& ids, CallbackBlock callBack);
    CallbackRequest* fetchFlowListWithCallBack(CallbackBlock callBack);
    CallbackRequest* addOneApproveWithTitle(const QString& title, const QString& content, qint64 flowId,
                                            const JpegDataList& file, CallbackBlock callBack);
    // The page is not sent.
    CallbackRequest* fetchApproveListWithType(qint64 type, qint64 page, CallbackBlock callBack);
    CallbackRequest* fetchApproveDetailWithId(qint64 approveId, CallbackBlock callBack);
    CallbackRequest* approveWithId(qint64 approveId, qint64 flowId, qint64 noteId, qint64 result,
                                   const QString& remark, CallbackBlock callBack);
    CallbackRequest* addOneReplyWithApproveId(qint64 approveId, const QString& content,
                                              CallbackBlock callBack);
    CallbackRequest* fetchReplysWithApproveId(qint64 approveId, CallbackBlock callBack);
    CallbackRequest* resetApproveWithId(qint64 approveId, const QString& desc, CallbackBlock callBack);
    // delFiles: the removed photos' "PicID" values joined by "#" (the empty text for none).
    CallbackRequest* modifyApproveWithId(qint64 approveId, const QString& delFiles,
                                         const JpegDataList& addFiles, CallbackBlock callBack);
    CallbackRequest* deleteApproveWithIds(const QString& ids, CallbackBlock callBack);
    CallbackRequest* fetchMaintenancePersonWithCallBack(CallbackBlock callBack);
    CallbackRequest* fetchMaintenceTypeWithCallBack(CallbackBlock callBack);
    // mainUserId, mainUserName: the person row's "UserID" and "UserName" as the reply gave them (a number
    // stays a number); undefined or null leaves the key out.
    CallbackRequest* addMaintenceWithName(const QString& name, qint64 type, qint64 cycle,
                                          const QJsonValue& mainUserId, const QJsonValue& mainUserName,
                                          qint64 courtId, CallbackBlock callbackBlock);
    CallbackRequest* modifyMaintenceWithId(qint64 deviceId, qint64 type, qint64 cycle,
                                           const QJsonValue& mainUserId, const QJsonValue& mainUserName,
                                           qint64 enable, qint64 courtId, CallbackBlock callbackBlock);
    // The states go only when 0 or more.
    CallbackRequest* fetchMaintenceListWithMaintenanceUserId(const QString& maintenanceUserId,
                                                             const QString& name, qint64 state,
                                                             qint64 available, CallbackBlock callBack);
    CallbackRequest* fetchMaintenanceDetailWithId(qint64 deviceId, CallbackBlock callBack);
    CallbackRequest* maintenanceDeviceWithId(const QString& deviceId, const QString& remark, qint64 status,
                                             CallbackBlock callBack);
    CallbackRequest* deleteMaintanceWithIds(const QString& ids, CallbackBlock callBack);
    // The months ("yyyy-MM") go as "StartTime" and "EndTime" (each only when given).
    CallbackRequest* fetchPayListWithStartTime(const QString& startTime, const QString& endTime,
                                               CallbackBlock callBack);
    CallbackRequest* fetchPhoneListWithCallBack(CallbackBlock callBack);

    // --- Settings (tests shorten them) ---------------------------------------------------------------------

    int maxConcurrentOperationCount() const { return m_maxConcurrentOperationCount; }
    void setMaxConcurrentOperationCount(int count);
    int timeOutMs() const { return m_timeOutMs; }
    void setTimeOutMs(int ms) { m_timeOutMs = ms; }
    // How long a whole request may take after its body was sent, and the largest reply accepted; the build
    // settings "RequestLimitSeconds" and "ReplySizeLimitMiB" unless set here (tests shorten them).
    int wholeRequestLimitMs() const { return m_wholeRequestLimitMs; }
    void setWholeRequestLimitMs(int ms) { m_wholeRequestLimitMs = ms; }
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    // Seconds since 1970 as used for photo names; tests fix it.
    using Clock = std::function<double()>;
    void setClock(Clock clock);
    double currentTime() const;

    // While held, requests queue without starting: the launch shows the home before the session has been
    // read from the keychain. Releasing puts `session` into the queued requests that carry a "Session"
    // and starts them; dropping cancels them (their callbacks never run). A destroyed holder drops them.
    void holdRequests(QObject* holder);
    void releaseHeldRequests(const QString& session);
    void dropHeldRequests();
    bool isHoldingRequests() const { return m_held; }

    // --- Inspection ----------------------------------------------------------------------------------------

    int runningCount() const { return int(m_running.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

signals:
    // A request method queued this request (it may start at once, after this).
    void requestQueued(CallbackRequest* request);

private:
    NetDataManager();
    ~NetDataManager() override;

    CallbackRequest* enqueue(CallbackRequest* request);
    void startWaitingRequests();
    // A request whose body holds a text that may have been cut is never sent: it ends without a reply, with
    // the app's message for a wrong reply. True when it was refused.
    bool refusesCutText(CallbackRequest* request);
    void onRequestEnded(CallbackRequest* request);
    HttpChannel* managerWithFreeConnection();

    // The signed-in id: the resident's userId for residents, the staff record's workerId otherwise.
    static QString signedInId();
    CallbackRequest* sendJson(int act, const QJsonObject& body, CallbackBlock callback);
    // A JSON request whose body is the common head and the table `keys` (see RequestKeys).
    CallbackRequest* sendKeys(int act, const QList<RequestKeys::Key>& keys, CallbackBlock callback);
    CallbackRequest* sendForm(int act, const FormFields& fields, const QList<QByteArray>& photos,
                              CallbackBlock callback);
    // A form whose photos are made into JPEG bodies at `quality` first; sent when they are ready.
    CallbackRequest* sendForm(int act, const FormFields& fields, const JpegDataList& photos, double quality,
                              CallbackBlock callback);
    void filesReady(CallbackRequest* request, const QList<QByteArray>& files, Photo::Problem problem);
    // "FileName%d" = "%.0f%d.png" (send time in whole seconds, then the photo's index from 0) per photo.
    void appendPhotoFields(FormFields& fields, const JpegDataList& photos) const;

    int m_maxConcurrentOperationCount = kDefaultMaxConcurrentOperationCount;
    int m_timeOutMs = kDefaultTimeOutMs;
    int m_wholeRequestLimitMs;
    qint64 m_maxReplyBytes;
    Clock m_clock;

    bool m_held = false;
    QMetaObject::Connection m_holderConnection;
    QList<CallbackRequest*> m_waiting;
    QList<CallbackRequest*> m_running;
    // Qt opens at most six connections to one host per channel (one access manager each), so the transfers
    // are spread over as many channels as the concurrency limit needs.
    std::vector<std::unique_ptr<HttpChannel>> m_managers;
    QHash<HttpChannel*, int> m_transfersByManager;
    QHash<CallbackRequest*, HttpChannel*> m_managerByRequest;
};
