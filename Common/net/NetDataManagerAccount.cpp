// Request methods of accounts, houses and the home screens.
#include "Common/net/NetDataManager.h"

#include "Common/net/NetRequestValues.h"
#include "Common/net/NetResponseManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/JpegData.h"

#include "platform/ProgressHud.h"

#include <QPointer>

#include <algorithm>

using namespace NetRequestValues;

namespace {
// The user type that marks a resident. Every other value takes the staff branch of the helpers
// below, and login picks its action by comparing against it.
constexpr quint64 kResident = 10;

// Each lookup goes through the shared models instance, so a request reads the signed-in record at
// the moment it is built.
ModelsManager* models()
{
    return ModelsManager::sharedInstance();
}
bool isResident()
{
    return models()->userType() == kResident;
}
} // namespace

// The branch follows the current user type. Residents take only the session from the user record.
// Any other type, including the type in effect before sign-in, takes the session and estate id
// from the worker record.
QJsonObject NetDataManager::createDicWithHead() const
{
    QJsonObject head;
    if (isResident()) {
        setText(head, QStringLiteral("Session"), models()->userInfo().session);
    } else {
        const WorkerInfo& worker = models()->workerInfo();
        setText(head, QStringLiteral("Session"), worker.session);
        // The estate id is always inserted for staff, unlike the session, which goes through
        // setText.
        head.insert(QStringLiteral("VillageID"), number(worker.courtId));
    }
    return head;
}

// Used where one request serves both kinds of user, such as the push channel upload.
QString NetDataManager::signedInId()
{
    return isResident() ? models()->userInfo().userId : models()->workerInfo().workerId;
}

CallbackRequest* NetDataManager::sendForm(int act, const FormFields& fields, const QList<QByteArray>& photos,
                                          CallbackBlock callback)
{
    // The empty appendData holds no "noCancelLastRequest", so a request of the same action still
    // in flight is cancelled by postData.
    return postFileData(fields, act, QJsonObject(), photos, std::move(callback));
}

// Lists that already hold JPEG bodies take the plain form path. Otherwise the request is queued at
// once with no files and filled in later by filesReady.
CallbackRequest* NetDataManager::sendForm(int act, const FormFields& fields, const JpegDataList& photos,
                                          double quality, CallbackBlock callback)
{
    if (!photos.needsEncoding())
        return sendForm(act, fields, photos.bodies(), std::move(callback));
    // The cancel comes before this request is queued, so the new request is not among those it
    // cancels.
    stopRequestByAct(act);
    auto* request = new CallbackRequest(QUrl(urlByAct(act)), act, QJsonObject(), this);
    // The fields are final here; the file parts are added only when setFiles runs in filesReady.
    request->setFormData(fields, {});
    // Pending files keep the request waiting in the queue until its bodies arrive.
    request->setFilesPending(true);
    request->setCallBackBlock(std::move(callback));
    enqueue(request);
    // A request cancelled meanwhile is gone or no longer waiting: its bodies are dropped.
    QPointer<CallbackRequest> guard(request);
    // The QPointer becomes null if the request is deleted while encoding, so a late result reaches
    // nothing.
    photos.makeBodies(quality, request,
                      [this, guard](const QList<QByteArray>& bodies, Photo::Problem problem) {
                          if (guard)
                              filesReady(guard, bodies, problem);
                      });
    return request;
}

// Runs when encoding finishes. A request that is no longer waiting (cancelled, dropped or
// otherwise removed) ignores the bodies. Any empty body fails the whole request, so no form goes
// out with fewer photos than it names.
void NetDataManager::filesReady(CallbackRequest* request, const QList<QByteArray>& files,
                                Photo::Problem problem)
{
    if (!m_waiting.contains(request))
        return;
    if (std::any_of(files.cbegin(), files.cend(), [](const QByteArray& body) { return body.isEmpty(); })) {
        // A photo changed or gone since it was picked: nothing half sent, the form keeps its content, and the
        // user learns which way it failed rather than a network failure.
        m_waiting.removeOne(request);
        // The request is taken out of the queue and cut off from this manager before it fails, so
        // the failure is reported only through the steps below.
        request->disconnect(this);
        request->failBeforeStart(QStringLiteral("a photo could not be read"));
        NetResponseManager::sharedInstance()->requestDidFailed(request);
        ProgressHud::showError(
            Photo::messageFor(problem == Photo::Problem::None ? Photo::Problem::Changed : problem));
        request->releaseInput();
        // Deleted later, not at once, because the caller may still hold the returned pointer until
        // control returns to the event loop.
        request->deleteLater();
        return;
    }
    // Once its files are set, the request can start if a slot is free; otherwise it stays queued
    // behind the others.
    request->setFiles(files);
    startWaitingRequests();
}

// Example: with a clock of 1000.4 and two photos, FileName1 is "10000.png" and FileName2 is
// "10001.png", because %.0f rounds to whole seconds and the index is appended.
void NetDataManager::appendPhotoFields(FormFields& fields, const JpegDataList& photos) const
{
    // k counts from 1 for the field name, while the index in the file name counts from 0 (k - 1).
    for (int k = 1; k <= photos.size(); ++k) {
        // The time is read anew for each photo; the index keeps names of one second apart.
        fields.set(QString::asprintf("FileName%d", k), QString::asprintf("%.0f%d.png", currentTime(), k - 1));
    }
}

// Action 0 with no head, since there is no session before registering.
CallbackRequest* NetDataManager::registeWithUserName(const QString& userName, const QString& password,
                                                     CallbackBlock callbackBlock)
{
    QJsonObject body;
    setText(body, QStringLiteral("UserTel"), userName);
    setText(body, QStringLiteral("UserPwd"), password);
    return sendJson(0, body, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::loginWithUserName(const QString& userName, const QString& pass, quint64 type,
                                                   CallbackBlock callbackBlock)
{
    // Login also starts from a bare body: the head's session and estate belong to an earlier
    // sign-in.
    QJsonObject body;
    setText(body, QStringLiteral("UserID"), userName);
    setText(body, QStringLiteral("UserPwd"), pass);
    return sendJson(type == kResident ? 1 : 2, body, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::requestInsterestListWithCallbackBlock(CallbackBlock callbackBlock)
{
    // Fixed paging sent as text: page 1, 100 rows. There is no head.
    const QJsonObject body{{QStringLiteral("PageIndex"), QStringLiteral("1")},
                           {QStringLiteral("PageSize"), QStringLiteral("100")}};
    return sendJson(9, body, std::move(callbackBlock));
}

CallbackRequest* NetDataManager::modifyUserInfoWithSex(int sex, const QString& qq, int age,
                                                       const QString& job, const QString& wechat,
                                                       qint64 salary, const QString& interestIdList,
                                                       CallbackBlock callBack)
{
    const UserInfo& user = models()->userInfo();
    QJsonObject body = createDicWithHead();
    // RowID is the record's database id, separate from the text UserID below.
    body.insert(QStringLiteral("RowID"), number(user.dbId));
    setText(body, QStringLiteral("UserID"), user.userId);
    body.insert(QStringLiteral("UserSex"), number(sex));
    body.insert(QStringLiteral("UserAge"), number(age));
    setText(body, QStringLiteral("UserJob"), job);
    // UserArea carries the interest id list and is inserted directly, not through setText.
    body.insert(QStringLiteral("UserArea"), orEmpty(interestIdList));
    setText(body, QStringLiteral("UserQQ"), qq);
    setText(body, QStringLiteral("UserWeChat"), wechat);
    body.insert(QStringLiteral("UserWage"), number(salary));
    return sendJson(3, body, std::move(callBack));
}

CallbackRequest* NetDataManager::modifyPassWithOldPass(const QString& oldPass, const QString& newPass,
                                                       CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    // The old password goes under "oldPwd" and the new one under "UserPwd".
    setText(body, QStringLiteral("oldPwd"), oldPass);
    setText(body, QStringLiteral("UserPwd"), newPass);
    return sendJson(4, body, std::move(callBack));
}

CallbackRequest* NetDataManager::modifyPhotoWithImage(const QImage& image, CallbackBlock callBack)
{
    // Both photo overloads post action 21 as a form built from the head plus a single "FileName1"
    // named from the whole-second time. This overload encodes on the calling thread before
    // queueing.
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), models()->userInfo().userId);
    fields.set(QStringLiteral("FileName1"), QString::asprintf("%.0f.png", currentTime()));
    return sendForm(21, fields, {JpegData::fromImage(image, 0.6)}, std::move(callBack));
}

CallbackRequest* NetDataManager::modifyPhotoWithImage(const Photo& photo, CallbackBlock callBack)
{
    FormFields fields = FormFields::fromObject(createDicWithHead());
    setText(fields, QStringLiteral("UserID"), models()->userInfo().userId);
    fields.set(QStringLiteral("FileName1"), QString::asprintf("%.0f.png", currentTime()));
    // The picked photo goes through the encoding path at quality 0.6, so the request waits in the
    // queue until its JPEG exists.
    return sendForm(21, fields, JpegDataList(QList<Photo>{photo}), 0.6, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchCourtListWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // Always the worker id, since the estate list is asked for by staff.
    setText(body, QStringLiteral("UserID"), models()->workerInfo().workerId);
    return sendJson(37, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchADWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // Residents get a VillageID here, which the head never sets for them: the current house's
    // estate, or 0 when no house is current.
    if (isResident()) {
        const auto house = models()->userInfo().currentHouse();
        body.insert(QStringLiteral("VillageID"), number(house ? house->courtId : 0));
        setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    } else {
        setText(body, QStringLiteral("UserID"), models()->workerInfo().workerId);
    }
    return sendJson(52, body, std::move(callBack));
}

CallbackRequest* NetDataManager::uploadPushInfoWithTocken(const QString& tocken)
{
    // Only a null token is skipped; an empty but non-null token still goes out.
    if (tocken.isNull())
        return nullptr;
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), signedInId());
    body.insert(QStringLiteral("UserType"), number(qint64(models()->userType())));
    body.insert(QStringLiteral("ChannelType"), QStringLiteral("2"));
    // The token is inserted directly rather than through setText.
    body.insert(QStringLiteral("ChannelID"), tocken);
    // No callback is given, so replies to this request reach no screen.
    return sendJson(53, body, nullptr);
}

CallbackRequest* NetDataManager::fetchQuestionWithType(qint64 type, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    body.insert(QStringLiteral("ExamType"), number(type));
    return sendJson(54, body, std::move(callBack));
}

CallbackRequest* NetDataManager::submitAnswerWith(qint64 type, const QJsonArray& list, CallbackBlock callBack)
{
    const UserInfo& user = models()->userInfo();
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), user.userId);
    setText(body, QStringLiteral("UserTel"), user.phone);
    setText(body, QStringLiteral("UserName"), user.name);
    body.insert(QStringLiteral("ExamTypeID"), number(type));
    // The answer objects go unchanged as a nested array inside the JSON body.
    body.insert(QStringLiteral("AsList"), list);
    return sendJson(55, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchServiceWithCourtId(const QString& courtId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    // The caller's estate text replaces any VillageID the head set for staff.
    setText(body, QStringLiteral("VillageID"), courtId);
    return sendJson(57, body, std::move(callBack));
}

CallbackRequest* NetDataManager::resetPasswordWithPhone(const QString& phone, const QString& pass,
                                                        CallbackBlock callBack)
{
    // No head: a password reset is made while signed out.
    QJsonObject body;
    setText(body, QStringLiteral("UserTel"), phone);
    setText(body, QStringLiteral("UserPwd"), pass);
    return sendJson(58, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchHouseOwnerWithHouseId(qint64 houseId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    body.insert(QStringLiteral("HouseID"), number(houseId));
    return sendJson(59, body, std::move(callBack));
}

CallbackRequest* NetDataManager::addHouseOwnerWithName(const QString& name, const QString& phone,
                                                       CallbackBlock callBack)
{
    const UserInfo& user = models()->userInfo();
    const auto house = user.currentHouse();
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), user.userId);
    setText(body, QStringLiteral("FamilyUserName"), name);
    setText(body, QStringLiteral("FamilyUserTel"), phone);
    // The house id comes from currentHouseId, while estate and organization come from the current
    // house record, each 0 when there is none.
    body.insert(QStringLiteral("HouseID"), number(user.currentHouseId));
    body.insert(QStringLiteral("VillageID"), number(house ? house->courtId : 0));
    body.insert(QStringLiteral("OrganizationID"), number(house ? house->organizationId : 0));
    return sendJson(61, body, std::move(callBack));
}

CallbackRequest* NetDataManager::modifyHouseOwnerWithName(const QString& name, const QString& ownerId,
                                                          CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    setText(body, QStringLiteral("OwnerName"), name);
    setText(body, QStringLiteral("OwnerID"), ownerId);
    // Modify uses action 60, add 61 and delete 62.
    return sendJson(60, body, std::move(callBack));
}

CallbackRequest* NetDataManager::deleteHouseOwnerWithOwnerId(const QString& ownerId, CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    setText(body, QStringLiteral("OwnerID"), ownerId);
    return sendJson(62, body, std::move(callBack));
}

CallbackRequest* NetDataManager::fetchNotReadNumWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    if (isResident()) {
        setText(body, QStringLiteral("UserID"), models()->userInfo().userId);
    } else {
        setText(body, QStringLiteral("UserID"), models()->workerInfo().workerId);
        // Staff also send their organization id; residents send none.
        body.insert(QStringLiteral("OrganizationID"), number(models()->workerInfo().organizationId));
    }
    // Both kinds of user send their type, so the server can tell whose unread count is asked for.
    body.insert(QStringLiteral("UserType"), number(qint64(models()->userType())));
    return sendJson(84, body, std::move(callBack));
}

CallbackRequest* NetDataManager::requestAppUpdateInfoWithCallBack(CallbackBlock callBack)
{
    QJsonObject body = createDicWithHead();
    // The app type is fixed text "1" on top of the head.
    body.insert(QStringLiteral("APPType"), QStringLiteral("1"));
    return sendJson(86, body, std::move(callBack));
}
