/*
 * Checks, method by method, what NetDataManager puts on the wire, using a FixtureServer that
 * records each request. cases() builds rows holding a session setup, a call to one method, the
 * action number whose URL must be hit, the body kind and the exact expected JSON object or ordered
 * form fields. requestTable runs one data row per case. One server lives for the whole run and is
 * cleared before each send; init pins the manager's clock, and cleanup destroys the manager and
 * signs everybody out.
 */
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/JpegData.h"
#include "tests/support/FixtureServer.h"

#include <QJsonArray>
#include <QtTest>

#include <functional>
#include <memory>

// Every request method as the server receives it: action path, body kind, keys, value types, the common
// head and the keys that are left out.
namespace {
// Bounds each wait for a request to reach the server.
constexpr int kWaitMs = TestWaits::kLimitMs;
// Clock reading that init installs. Its whole seconds, 1700000000, prefix the photo names, and the
// .4 fraction rounds down to them.
constexpr double kSendTime = 1700000000.4;

// JSON rows expect an application/json body. Form rows without files expect URL-encoding, and form
// rows with files expect multipart.
enum class Kind { Json, UrlEncoded, Multipart };
using Fields = QList<QPair<QString, QString>>;

struct Case
{
    QString name;
    // Signs in the account whose values the expected head and keys are built from.
    std::function<void()> session;
    // Returns the request that was started, or null when the method sends nothing; sendAndReceive
    // treats null as no request.
    std::function<CallbackRequest*(NetDataManager*)> send;
    // NetDataManager::urlByAct(act) is the URL that must be hit; pathOf strips the server base
    // from it.
    int act;
    Kind kind;
    QJsonObject json; // JSON bodies
    Fields fields;    // form bodies, in order
    // Expected count of uploaded parts, named File1 to FileN; 0 for JSON and URL-encoded rows.
    int files = 0;
};

ModelsManager* models()
{
    return ModelsManager::sharedInstance();
}
// For rows that look only at what the server received, never at the reply.
NetDataManager::CallbackBlock ignore()
{
    return [](const QJsonObject&) {
    };
}

// The resident's only house. Its ids line up with the user's current house and estate, so lookups
// in the house list find it.
HouseInfo house()
{
    HouseInfo h;
    h.houseId = 5;
    h.courtId = 9;
    h.organizationId = 3;
    h.unitId = 2;
    h.unitName = QStringLiteral("2单元");
    h.courtName = QStringLiteral("花园小区");
    h.organizationName = QStringLiteral("物业公司");
    return h;
}

void signOutEverybody()
{
    // Type 0 is the signed-out state that the "nobody signed in" row of commonHead expects.
    models()->setUserType(0);
    models()->setUserInfo(UserInfo());
    models()->setWorkerInfo(WorkerInfo());
    models()->setHousesArray({});
}

// A resident with a current house (5 in estate 9 of organisation 3).
void resident()
{
    // Starts from the signed-out state, so no staff record remains next to the resident.
    signOutEverybody();
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.name = QStringLiteral("张三");
    user.phone = QStringLiteral("13900000002");
    user.session = QStringLiteral("S-R");
    user.dbId = 77;
    user.currentHouseId = 5;
    user.currentCourtId = 9;
    models()->setUserInfo(user);
    models()->setHousesArray({house()});
    // 10 is the resident type; commonHead branches on it, and staff use 2.
    models()->setUserType(10);
}

// The same resident whose house list no longer holds the current house, and without a phone.
void residentWithoutHouse()
{
    resident();
    // The user keeps currentHouseId 5 and currentCourtId 9, but the list no longer holds house 5.
    // Rows can then tell values read from the user from values read from the list entry. For
    // example, "co-owner added without house" keeps HouseID 5 while VillageID and OrganizationID
    // fall to 0.
    models()->userInfo().phone = QString();
    models()->setHousesArray({});
}

// A staff member working in estate 5 of organisation 3.
void staff()
{
    signOutEverybody();
    WorkerInfo worker;
    worker.workerId = QStringLiteral("W1");
    worker.name = QStringLiteral("李四");
    worker.phone = QStringLiteral("13700000003");
    worker.session = QStringLiteral("S-W");
    // This courtId is what the staff head sends as VillageID "5".
    worker.courtId = 5;
    worker.organizationId = 3;
    models()->setWorkerInfo(worker);
    models()->setUserType(2);
}

// Adds every key of more to base; a key in both ends with more's value. That is how a method's own
// VillageID "9" replaces the staff head's "5".
QJsonObject with(QJsonObject base, const QJsonObject& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}
// A resident's head holds only the session, while staff also send the estate as the string
// VillageID.
const QJsonObject kResidentHead{{"Session", "S-R"}};
const QJsonObject kStaffHead{{"Session", "S-W"}, {"VillageID", "5"}};
// Expected resident body: the head plus the method's own keys.
QJsonObject r(const QJsonObject& keys)
{
    return with(kResidentHead, keys);
}
// Expected staff body: the head plus the method's own keys.
QJsonObject w(const QJsonObject& keys)
{
    return with(kStaffHead, keys);
}
// The same heads as form fields; they must come first, since form fields are compared in order.
const Fields kResidentFormHead{{"Session", "S-R"}};
const Fields kStaffFormHead{{"Session", "S-W"}, {"VillageID", "5"}};

// Photo names at kSendTime: whole seconds, then the photo's index.
QString photoName(int index)
{
    // The index is appended to the digits, not added to them: index 0 gives "17000000000.png" and
    // index 1 gives "17000000001.png".
    return QStringLiteral("1700000000%1.png").arg(index);
}

// Two material rows for the completion case; the second has no remark, and the expected form fills
// Remarks2 with a fixed placeholder.
const QJsonArray kMaterials{
    QJsonObject{
        {"materialName", "水管"}, {"materialNumber", "2"}, {"materialPrice", "15.5"}, {"remark", "加长"}},
    QJsonObject{{"materialName", "胶带"}, {"materialNumber", "1"}, {"materialPrice", "3"}},
};

// The whole list is rebuilt on each call; requestTable_data stores only positions, so the order of
// appends must not depend on state.
QList<Case> cases()
{
    using N = NetDataManager;
    // Two photo payloads; the multipart rows capture them by value in their lambdas.
    const QList<QByteArray> two{QByteArray("photo-1"), QByteArray("photo-2")};
    QList<Case> list;
    // Appends a JSON row, with no form fields and no files.
    auto json = [&](const QString& name, std::function<void()> session,
                    std::function<CallbackRequest*(N*)> send, int act, const QJsonObject& body) {
        list.append({name, session, send, act, Kind::Json, body, {}, 0});
    };
    // A non-zero file count makes the row multipart; zero makes it URL-encoded.
    auto form = [&](const QString& name, std::function<void()> session,
                    std::function<CallbackRequest*(N*)> send, int act, const Fields& fields, int files) {
        list.append(
            {name, session, send, act, files ? Kind::Multipart : Kind::UrlEncoded, {}, fields, files});
    };

    // Accounts, houses and home.
    json("registe: no head", resident,
         [](N* n) { return n->registeWithUserName("13800000009", "pw&1", ignore()); }, 0,
         {{"UserTel", "13800000009"}, {"UserPwd", "pw&1"}});
    // Type 10 posts to act 1. Types 2 and 0 both post to act 2, as the next two rows show.
    json("login resident", signOutEverybody,
         [](N* n) { return n->loginWithUserName("138", "pw", 10, ignore()); }, 1,
         {{"UserID", "138"}, {"UserPwd", "pw"}});
    json("login staff", signOutEverybody, [](N* n) { return n->loginWithUserName("W1", "pw", 2, ignore()); },
         2, {{"UserID", "W1"}, {"UserPwd", "pw"}});
    // Even with staff signed in, no Session or VillageID is added to a login.
    json("login while signed in: no session", staff,
         [](N* n) { return n->loginWithUserName("W1", "pw", 0, ignore()); }, 2,
         {{"UserID", "W1"}, {"UserPwd", "pw"}});
    // Only the paging values 1 and 100 are sent, with no head despite the signed-in resident.
    json("interest list", resident, [](N* n) { return n->requestInsterestListWithCallbackBlock(ignore()); },
         9, {{"PageIndex", "1"}, {"PageSize", "100"}});
    json(
        "profile", resident,
        [](N* n) { return n->modifyUserInfoWithSex(1, "12345", 30, "工程师", "wx1", 8000, "3#5", ignore()); },
        3,
        r({{"RowID", "77"},
           {"UserID", "13800000001"},
           {"UserSex", "1"},
           {"UserAge", "30"},
           {"UserJob", "工程师"},
           {"UserArea", "3#5"},
           {"UserQQ", "12345"},
           {"UserWeChat", "wx1"},
           {"UserWage", "8000"}}));
    // Null QQ, job and WeChat drop their keys. The empty but non-null area string, age -1 and wage
    // 0 are still sent.
    json(
        "profile without QQ, job, WeChat or interests", resident,
        [](N* n) {
            return n->modifyUserInfoWithSex(0, QString(), -1, QString(), QString(), 0, "", ignore());
        },
        3,
        r({{"RowID", "77"},
           {"UserID", "13800000001"},
           {"UserSex", "0"},
           {"UserAge", "-1"},
           {"UserArea", ""},
           {"UserWage", "0"}}));
    json(
        "password change", resident, [](N* n) { return n->modifyPassWithOldPass("old1", "new2", ignore()); },
        4, r({{"UserID", "13800000001"}, {"oldPwd", "old1"}, {"UserPwd", "new2"}}));
    // FileName1 is the whole second alone, "1700000000.png", with no index digit, unlike
    // photoName.
    form(
        "profile photo", resident,
        [](N* n) { return n->modifyPhotoWithImage(QImage(8, 8, QImage::Format_RGB32), ignore()); }, 21,
        kResidentFormHead + Fields{{"UserID", "13800000001"}, {"FileName1", "1700000000.png"}}, 1);
    json(
        "estate list", staff, [](N* n) { return n->fetchCourtListWithCallBack(ignore()); }, 37,
        w({{"UserID", "W1"}}));
    // VillageID 9 comes from the house list entry: the row without a house sends "0" even though
    // currentCourtId is still 9.
    json(
        "ads of a resident", resident, [](N* n) { return n->fetchADWithCallBack(ignore()); }, 52,
        r({{"VillageID", "9"}, {"UserID", "13800000001"}}));
    json(
        "ads of a resident without house", residentWithoutHouse,
        [](N* n) { return n->fetchADWithCallBack(ignore()); }, 52,
        r({{"VillageID", "0"}, {"UserID", "13800000001"}}));
    // Staff send no VillageID key of their own; the head's "5" is the only one.
    json(
        "ads of staff", staff, [](N* n) { return n->fetchADWithCallBack(ignore()); }, 52,
        w({{"UserID", "W1"}}));
    // ChannelType is fixed at "2", and UserType is the signed-in type as a string.
    json(
        "push id of a resident", resident, [](N* n) { return n->uploadPushInfoWithTocken("tok-1"); }, 53,
        r({{"UserID", "13800000001"}, {"UserType", "10"}, {"ChannelType", "2"}, {"ChannelID", "tok-1"}}));
    // An empty token is still sent. Only the null token in pushIdUploadWithoutIdSendsNothing sends
    // nothing.
    json(
        "push id cleared by staff", staff, [](N* n) { return n->uploadPushInfoWithTocken(""); }, 53,
        w({{"UserID", "W1"}, {"UserType", "2"}, {"ChannelType", "2"}, {"ChannelID", ""}}));
    json(
        "questionnaire", resident, [](N* n) { return n->fetchQuestionWithType(2, ignore()); }, 54,
        r({{"UserID", "13800000001"}, {"ExamType", "2"}}));
    // UserTel is the phone, not the user id, and AsList stays a JSON array of objects rather than
    // being flattened into strings.
    json(
        "answers keep their list", resident,
        [](N* n) {
            return n->submitAnswerWith(1, {QJsonObject{{"DataStr", "A"}}, QJsonObject{{"DataStr", "不满意"}}},
                                       ignore());
        },
        55,
        r({{"UserID", "13800000001"},
           {"UserTel", "13900000002"},
           {"UserName", "张三"},
           {"ExamTypeID", "1"},
           {"AsList", QJsonArray{QJsonObject{{"DataStr", "A"}}, QJsonObject{{"DataStr", "不满意"}}}}}));
    json(
        "community services", resident, [](N* n) { return n->fetchServiceWithCourtId("9", ignore()); }, 57,
        r({{"UserID", "13800000001"}, {"VillageID", "9"}}));
    // No head is sent even though a resident is signed in.
    json("password reset: no head", resident,
         [](N* n) { return n->resetPasswordWithPhone("139", "pw2", ignore()); }, 58,
         {{"UserTel", "139"}, {"UserPwd", "pw2"}});
    json(
        "co-owners", resident, [](N* n) { return n->fetchHouseOwnerWithHouseId(5, ignore()); }, 59,
        r({{"UserID", "13800000001"}, {"HouseID", "5"}}));
    // HouseID comes from the user, while VillageID and OrganizationID come from the list entry;
    // the next row separates the two.
    json(
        "co-owner added", resident, [](N* n) { return n->addHouseOwnerWithName("王五", "136", ignore()); },
        61,
        r({{"UserID", "13800000001"},
           {"FamilyUserName", "王五"},
           {"FamilyUserTel", "136"},
           {"HouseID", "5"},
           {"VillageID", "9"},
           {"OrganizationID", "3"}}));
    json(
        "co-owner added without house", residentWithoutHouse,
        [](N* n) { return n->addHouseOwnerWithName("王五", "136", ignore()); }, 61,
        r({{"UserID", "13800000001"},
           {"FamilyUserName", "王五"},
           {"FamilyUserTel", "136"},
           {"HouseID", "5"},
           {"VillageID", "0"},
           {"OrganizationID", "0"}}));
    json(
        "co-owner renamed", resident,
        [](N* n) { return n->modifyHouseOwnerWithName("王六", "O1", ignore()); }, 60,
        r({{"UserID", "13800000001"}, {"OwnerName", "王六"}, {"OwnerID", "O1"}}));
    json(
        "co-owner removed", resident, [](N* n) { return n->deleteHouseOwnerWithOwnerId("O1", ignore()); }, 62,
        r({{"UserID", "13800000001"}, {"OwnerID", "O1"}}));
    // Staff add OrganizationID from the worker record, and residents do not, as the next row
    // shows.
    json(
        "unread counters of staff", staff, [](N* n) { return n->fetchNotReadNumWithCallBack(ignore()); }, 84,
        w({{"UserID", "W1"}, {"OrganizationID", "3"}, {"UserType", "2"}}));
    json(
        "unread counters of a resident", resident,
        [](N* n) { return n->fetchNotReadNumWithCallBack(ignore()); }, 84,
        r({{"UserID", "13800000001"}, {"UserType", "10"}}));
    // With nobody signed in, the body is the signed-out head, VillageID "0", plus APPType.
    json("update info before sign-in", signOutEverybody,
         [](N* n) { return n->requestAppUpdateInfoWithCallBack(ignore()); }, 86,
         {{"VillageID", "0"}, {"APPType", "1"}});

    // Service requests and work orders.
    form(
        "request with photos", resident,
        [two](N* n) { return n->submitRepairWithContentAndServiceType("厨房漏水 a+b", 1, two, ignore()); },
        63,
        kResidentFormHead + Fields{{"UserID", "13800000001"},
                                   {"UserName", "张三"},
                                   {"UserTel", "13900000002"},
                                   {"ServiceContent", "厨房漏水 a+b"},
                                   {"ServiceType", "1"},
                                   {"HouseID", "5"},
                                   {"VillageID", "9"},
                                   {"FileName1", photoName(0)},
                                   {"FileName2", photoName(1)}},
        2);
    // With no phone, UserTel is left out. HouseID and VillageID both fall to 0 here, unlike
    // "co-owner added without house".
    form(
        "request without photo, phone or house", residentWithoutHouse,
        [](N* n) { return n->submitRepairWithContentAndServiceType("咨询", 3, {}, ignore()); }, 63,
        kResidentFormHead + Fields{{"UserID", "13800000001"},
                                   {"UserName", "张三"},
                                   {"ServiceContent", "咨询"},
                                   {"ServiceType", "3"},
                                   {"HouseID", "0"},
                                   {"VillageID", "0"}},
        0);
    // A zero service id and state are left out, while ServiceType is sent in both rows.
    json(
        "own requests", resident, [](N* n) { return n->fetchServiceListWithServiceId(0, 0, 1, ignore()); },
        65, r({{"UserID", "13800000001"}, {"ServiceType", "1"}}));
    json(
        "own request by id", resident,
        [](N* n) { return n->fetchServiceListWithServiceId(12, 4, 2, ignore()); }, 65,
        r({{"UserID", "13800000001"}, {"ServiceID", "12"}, {"ServiceState", "4"}, {"ServiceType", "2"}}));
    json(
        "office requests", staff, [](N* n) { return n->fetchWYServiceListWithServiceId(0, 3, 1, ignore()); },
        64, w({{"UserID", "W1"}, {"ServiceState", "3"}, {"ServiceType", "1"}}));
    json(
        "tab counters", staff, [](N* n) { return n->fetchRepairCategoryTipNumWithCallBack(ignore()); }, 87,
        w({{"UserID", "W1"}}));
    json(
        "request detail", resident, [](N* n) { return n->fetchRepairDetailWithServiceId(42, ignore()); }, 73,
        r({{"UserType", "10"}, {"UserID", "13800000001"}, {"ServiceID", "42"}}));
    json(
        "request deleted", staff, [](N* n) { return n->deleteRepairReportWithIds("42", ignore()); }, 16,
        w({{"UserID", "W1"}, {"DelIdList", "42"}}));
    json(
        "complaint deleted", resident, [](N* n) { return n->deleteComplainWithIds("7", ignore()); }, 31,
        r({{"UserID", "13800000001"}, {"DelIdList", "7"}}));
    // No files, so the body is URL-encoded; the percent sign and spaces test that the form
    // encoding round-trips.
    form(
        "reply is URL-encoded", staff,
        [](N* n) { return n->addReplyWithServiceId(42, "已处理 100%", ignore()); }, 77,
        kStaffFormHead +
            Fields{{"UserID", "W1"}, {"UserType", "2"}, {"ReplyContent", "已处理 100%"}, {"ServiceID", "42"}},
        0);
    json(
        "replies", resident, [](N* n) { return n->fetchReplyWithServiceId(42, ignore()); }, 78,
        r({{"UserID", "13800000001"}, {"UserType", "10"}, {"ServiceID", "42"}}));
    json(
        "repair types of staff", staff, [](N* n) { return n->requestSRepairTypeWithCallBack(ignore()); }, 88,
        w({{"UserID", "W1"}, {"OrganizationID", "3"}, {"UserType", "2"}}));
    json(
        "repair types of a resident", resident,
        [](N* n) { return n->requestSRepairTypeWithCallBack(ignore()); }, 88,
        r({{"UserID", "13800000001"}, {"UserType", "10"}}));
    json(
        "repair workers", staff, [](N* n) { return n->fetchRepairManWithCallBack(ignore()); }, 67,
        w({{"UserID", "W1"}, {"OrganizationID", "3"}}));
    json(
        "dispatch", staff, [](N* n) { return n->getOrderWithServiceId(42, 6, 1, "12#7", ignore()); }, 66,
        w({{"UserID", "W1"},
           {"ServiceID", "42"},
           {"RepairType", "6"},
           {"ServiceType", "1"},
           {"WorkerIDs", "12#7"}}));
    // Service id 0 drops ServiceID here, yet the assignment row below keeps it as "0".
    json(
        "dispatch without service id", staff,
        [](N* n) { return n->getOrderWithServiceId(0, 6, 2, "12", ignore()); }, 66,
        w({{"UserID", "W1"}, {"RepairType", "6"}, {"ServiceType", "2"}, {"WorkerIDs", "12"}}));
    json(
        "assignment keeps service id 0", staff,
        [](N* n) { return n->fenPeiOtherServiceWithServiceId(0, "12#7", ignore()); }, 68,
        w({{"UserID", "W1"}, {"ServiceID", "0"}, {"WorkerIDs", "12#7"}}));
    // PageSize is fixed at "20"; only the page index comes from the caller.
    json(
        "grab list", staff, [](N* n) { return n->qiangDanWithPageList(2, ignore()); }, 74,
        w({{"UserID", "W1"}, {"PageIndex", "2"}, {"PageSize", "20"}}));
    json(
        "grab", staff, [](N* n) { return n->qiangDanWithTime("2024-05-01 09:30", 42, "尽快", ignore()); }, 75,
        w({{"UserID", "W1"},
           {"ServiceID", "42"},
           {"ExpectReachTime", "2024-05-01 09:30"},
           {"Remarks", "尽快"}}));
    // A default-constructed remark drops Remarks.
    json(
        "grab without remark", staff,
        [](N* n) { return n->qiangDanWithTime("2024-05-01 09:30", 42, {}, ignore()); }, 75,
        w({{"UserID", "W1"}, {"ServiceID", "42"}, {"ExpectReachTime", "2024-05-01 09:30"}}));
    json(
        "own orders", staff, [](N* n) { return n->fetchWeiXiuRepairListWithStatus(1, 3, ignore()); }, 76,
        w({{"UserID", "W1"}, {"IsComplete", "1"}, {"PageIndex", "3"}}));
    // A null remark is still sent, as an empty Remark field, unlike the grab row.
    form(
        "arrival without remark", staff,
        [two](N* n) { return n->startRepairWithServiceId(42, two, "2024-05-01 12:00", QString(), ignore()); },
        79,
        kStaffFormHead + Fields{{"UserID", "W1"},
                                {"ServiceID", "42"},
                                {"Remark", ""},
                                {"ExpectCompleteTime", "2024-05-01 12:00"},
                                {"FileName1", photoName(0)},
                                {"FileName2", photoName(1)}},
        2);
    // Material fields are numbered from 1 in array order. The photo's FileName1 comes before them,
    // and LaborCost is sent as given.
    form(
        "completion with materials", staff,
        [](N* n) { return n->finishRepairWithServiceId(42, {"p"}, kMaterials, "80.5", ignore()); }, 80,
        kStaffFormHead + Fields{{"UserID", "W1"},
                                {"ServiceID", "42"},
                                {"LaborCost", "80.5"},
                                {"FileName1", photoName(0)},
                                {"MaterialName1", "水管"},
                                {"Number1", "2"},
                                {"MaterialPrice1", "15.5"},
                                {"Remarks1", "加长"},
                                {"MaterialName2", "胶带"},
                                {"Number2", "1"},
                                {"MaterialPrice2", "3"},
                                {"Remarks2", "无"}},
        1);
    // No photos and no materials, so the body is URL-encoded with LaborCost only.
    form(
        "completion without materials or photos", staff,
        [](N* n) { return n->finishRepairWithServiceId(42, {}, {}, "0", ignore()); }, 80,
        kStaffFormHead + Fields{{"UserID", "W1"}, {"ServiceID", "42"}, {"LaborCost", "0"}}, 0);
    json(
        "timeliness", staff, [](N* n) { return n->checkRepairWithServiceIdAndIsTimely(42, 0, ignore()); }, 81,
        w({{"UserID", "W1"}, {"ServiceID", "42"}, {"IsTimely", "0"}}));
    json(
        "rating", resident, [](N* n) { return n->checkRepairWithServiceIdAndIsSatisfied(42, 3, ignore()); },
        82, r({{"UserID", "13800000001"}, {"ServiceID", "42"}, {"Satisfied", "3"}}));
    json(
        "older check", staff, [](N* n) { return n->checkRepairOrderWithServiceId(42, 1, ignore()); }, 69,
        w({{"UserID", "W1"}, {"ServiceID", "42"}, {"IsTimely", "1"}}));
    json(
        "older rating", resident, [](N* n) { return n->evaluateOrderWithServiceId(42, 2, ignore()); }, 70,
        r({{"UserID", "13800000001"}, {"ServiceID", "42"}, {"Satisfied", "2"}}));
    // IsComplete is not taken from the arguments; the row expects "2" while the page and type are
    // passed through.
    json(
        "finance list", staff, [](N* n) { return n->fetchRepairByFinanceWithPage(1, 0, ignore()); }, 83,
        w({{"UserID", "W1"}, {"IsComplete", "2"}, {"PageIndex", "1"}, {"Type", "0"}}));
    json(
        "settlement", staff, [](N* n) { return n->payOrderWithServiceId(42, "2024-05", ignore()); }, 71,
        w({{"UserID", "W1"}, {"ServiceID", "42"}, {"GatherTime", "2024-05"}}));
    // Only the resident head is sent.
    json(
        "complaint types", resident, [](N* n) { return n->fetchComplainTypesWithCallBack(ignore()); }, 30,
        kResidentHead);
    json(
        "older complaint", resident, [](N* n) { return n->addComplainWithType(4, "噪音", ignore()); }, 22,
        r({{"ViewType", "4"},
           {"ViewUserName", "张三"},
           {"ViewUserID", "13800000001"},
           {"ViewContents", "噪音"},
           {"VillageID", "9"},
           {"OrganizationID", "3"}}));
    json(
        "older complaint list", resident, [](N* n) { return n->fetchComplainListWithCallBack(ignore()); }, 23,
        r({{"UserID", "13800000001"}}));
    json(
        "office complaint list", staff, [](N* n) { return n->fetchWYComplainWithCallBack(ignore()); }, 25,
        w({{"UserID", "W1"}}));
    // UserType 2 sends no UserID or UserName, though a resident is signed in; the next row with 10
    // adds both.
    json(
        "complaint reply as staff", resident,
        [](N* n) { return n->addOneReplyWithComplainId(7, 2, "收到", ignore()); }, 27,
        r({{"ViewID", "7"}, {"UserType", "2"}, {"Contents", "收到"}}));
    json(
        "complaint reply as resident", resident,
        [](N* n) { return n->addOneReplyWithComplainId(7, 10, "谢谢", ignore()); }, 27,
        r({{"ViewID", "7"},
           {"UserID", "13800000001"},
           {"UserName", "张三"},
           {"UserType", "10"},
           {"Contents", "谢谢"}}));
    json(
        "complaint replies", resident, [](N* n) { return n->fetchReplysWithComplainId(7, ignore()); }, 29,
        r({{"ViewID", "7"}}));
    // Phone carries the user id, not the phone field. DYID, UnitName, VillageName and the
    // organisation come from the list entry.
    form(
        "older repair form", resident,
        [](N* n) { return n->submitRepairWithContentAndRepairType("灯坏了", 2, {"p"}, ignore()); }, 12,
        kResidentFormHead + Fields{{"UserID", "13800000001"},
                                   {"UserName", "张三"},
                                   {"Phone", "13800000001"},
                                   {"Contents", "灯坏了"},
                                   {"RepairType", "2"},
                                   {"HouseID", "5"},
                                   {"DYID", "2"},
                                   {"VillageID", "9"},
                                   {"UnitName", "2单元"},
                                   {"VillageName", "花园小区"},
                                   {"OrganizationID", "3"},
                                   {"OrganizationName", "物业公司"},
                                   {"FileName1", photoName(0)}},
        1);
    // Without the list entry, the name fields are left out and the ids fall to 0, while Phone is
    // still the user id.
    form(
        "older repair form without house", residentWithoutHouse,
        [](N* n) { return n->submitRepairWithContentAndRepairType("灯坏了", 2, {}, ignore()); }, 12,
        kResidentFormHead + Fields{{"UserID", "13800000001"},
                                   {"UserName", "张三"},
                                   {"Phone", "13800000001"},
                                   {"Contents", "灯坏了"},
                                   {"RepairType", "2"},
                                   {"HouseID", "0"},
                                   {"DYID", "0"},
                                   {"VillageID", "0"},
                                   {"OrganizationID", "0"}},
        0);
    // HouseID 5 comes from the user; Status is the second argument.
    json(
        "older repair list", resident, [](N* n) { return n->requestRepairListWithPage(1, 2, ignore()); }, 13,
        r({{"PageIndex", "1"},
           {"PageSize", "20"},
           {"Status", "2"},
           {"UserID", "13800000001"},
           {"HouseID", "5"}}));
    // The staff list adds the worker's phone and name.
    json(
        "older office repair list", staff,
        [](N* n) { return n->requestWYRepairListWithPage(2, 1, ignore()); }, 24,
        w({{"PageIndex", "2"},
           {"PageSize", "20"},
           {"Status", "1"},
           {"UserID", "W1"},
           {"Phone", "13700000003"},
           {"RepairmanName", "李四"}}));
    json(
        "older repair reply", staff, [](N* n) { return n->addOneReplyWithRepairId(8, 2, "好", ignore()); },
        26,
        w({{"RepairID", "8"},
           {"UserID", "W1"},
           {"UserName", "李四"},
           {"UserType", "2"},
           {"Contents", "好"}}));
    json(
        "older repair replies", staff, [](N* n) { return n->fetchReplysWithRepairId(8, ignore()); }, 28,
        w({{"UserName", "李四"}, {"RepairID", "8"}}));
    // RepairmanID carries the worker id in place of UserID.
    json(
        "older repair state", staff, [](N* n) { return n->updateRepairStatus(3, 8, ignore()); }, 15,
        w({{"RepairmanID", "W1"}, {"RepairmanName", "李四"}, {"RepairState", "3"}, {"RepairID", "8"}}));
    json(
        "older repair types", staff, [](N* n) { return n->fetchRepairTypeWithCallBack(ignore()); }, 17,
        kStaffHead);

    // Property office.
    json(
        "resident notices", resident,
        [](N* n) { return n->fetchNoticeWithUserId("13800000001", 9, ignore()); }, 19,
        r({{"UserID", "13800000001"}, {"VillageID", "9"}}));
    // Estate 0 drops VillageID; the resident head has none, so the key is absent altogether.
    json(
        "resident notices of estate 0", resident,
        [](N* n) { return n->fetchNoticeWithUserId("13800000001", 0, ignore()); }, 19,
        r({{"UserID", "13800000001"}}));
    json(
        "staff notices", staff, [](N* n) { return n->fetchWyNoticeWithUserId("W1", ignore()); }, 20,
        w({{"UserID", "W1"}}));
    json(
        "notices deleted", staff, [](N* n) { return n->deleteNoticeWithIds("1#2", ignore()); }, 18,
        w({{"UserID", "W1"}, {"DelIdList", "1#2"}}));
    json(
        "flows", staff, [](N* n) { return n->fetchFlowListWithCallBack(ignore()); }, 46,
        w({{"UserID", "W1"}, {"OrganizationID", "3"}}));
    // An empty description is still sent as AuditDes.
    form(
        "approval started", staff,
        [two](N* n) { return n->addOneApproveWithTitle("采购", "", 4, two, ignore()); }, 44,
        kStaffFormHead + Fields{{"UserID", "W1"},
                                {"AuditName", "采购"},
                                {"AuditDes", ""},
                                {"FLOWID", "4"},
                                {"OrganizationID", "3"},
                                {"FileName1", photoName(0)},
                                {"FileName2", photoName(1)}},
        2);
    // The second argument, 5, does not appear in the body; only AlreadyWork does.
    json(
        "approvals without page", staff, [](N* n) { return n->fetchApproveListWithType(2, 5, ignore()); }, 42,
        w({{"UserID", "W1"}, {"AlreadyWork", "2"}}));
    json(
        "approval detail", staff, [](N* n) { return n->fetchApproveDetailWithId(11, ignore()); }, 47,
        w({{"UserID", "W1"}, {"AuditID", "11"}}));
    // A null remark drops AuditMes, and the next row adds it.
    json(
        "decision without remark", staff,
        [](N* n) { return n->approveWithId(11, 4, 21, 1, QString(), ignore()); }, 43,
        w({{"UserID", "W1"}, {"AuditID", "11"}, {"FLOWID", "4"}, {"NowFLOWNodeID", "21"}, {"State", "1"}}));
    json(
        "decision with remark", staff,
        [](N* n) { return n->approveWithId(11, 4, 21, 2, "不同意", ignore()); }, 43,
        w({{"UserID", "W1"},
           {"AuditID", "11"},
           {"FLOWID", "4"},
           {"NowFLOWNodeID", "21"},
           {"State", "2"},
           {"AuditMes", "不同意"}}));
    json(
        "approval message", staff, [](N* n) { return n->addOneReplyWithApproveId(11, "请补充", ignore()); },
        48, w({{"UserID", "W1"}, {"AuditID", "11"}, {"AuditMes", "请补充"}}));
    json(
        "approval messages", staff, [](N* n) { return n->fetchReplysWithApproveId(11, ignore()); }, 49,
        w({{"UserID", "W1"}, {"AuditID", "11"}}));
    json(
        "approval resubmitted", staff, [](N* n) { return n->resetApproveWithId(11, "已补充", ignore()); }, 45,
        w({{"UserID", "W1"}, {"AuditID", "11"}, {"AuditDes", "已补充"}}));
    form(
        "approval photos changed", staff,
        [two](N* n) { return n->modifyApproveWithId(11, "", two, ignore()); }, 50,
        kStaffFormHead + Fields{{"UserID", "W1"},
                                {"AuditID", "11"},
                                {"DelPicList", ""},
                                {"FileName1", photoName(0)},
                                {"FileName2", photoName(1)}},
        2);
    // No photos, so the body is URL-encoded; DelPicList lists the removed ids.
    form(
        "approval photos removed", staff,
        [](N* n) { return n->modifyApproveWithId(11, "31#32", {}, ignore()); }, 50,
        kStaffFormHead + Fields{{"UserID", "W1"}, {"AuditID", "11"}, {"DelPicList", "31#32"}}, 0);
    json(
        "approvals deleted", staff, [](N* n) { return n->deleteApproveWithIds("11", ignore()); }, 51,
        w({{"UserID", "W1"}, {"DelIdList", "11"}}));
    json(
        "maintenance persons", staff, [](N* n) { return n->fetchMaintenancePersonWithCallBack(ignore()); },
        34, w({{"UserID", "W1"}}));
    json(
        "device types", staff, [](N* n) { return n->fetchMaintenceTypeWithCallBack(ignore()); }, 36,
        kStaffHead);
    // The int maintainer id arrives as JSON number 17, while "device changed" sends the string
    // "17". QJsonObject comparison tells these apart. VillageID "9" replaces the head's "5".
    json(
        "device added in another estate", staff,
        [](N* n) {
            return n->addMaintenceWithName("电梯", 2, 4, QJsonValue(17), QJsonValue("赵七"), 9, ignore());
        },
        33,
        w({{"UserID", "W1"},
           {"EquipmentName", "电梯"},
           {"EquipmentType", "2"},
           {"MaintainCycleType", "4"},
           {"MaintainUserID", 17},
           {"MaintainUserName", "赵七"},
           {"VillageID", "9"},
           {"OrganizationID", "3"}}));
    // Null QJsonValues drop both maintainer keys.
    json(
        "device added without maintainer", staff,
        [](N* n) { return n->addMaintenceWithName("水泵", 1, 3, QJsonValue(), QJsonValue(), 5, ignore()); },
        33,
        w({{"UserID", "W1"},
           {"EquipmentName", "水泵"},
           {"EquipmentType", "1"},
           {"MaintainCycleType", "3"},
           {"VillageID", "5"},
           {"OrganizationID", "3"}}));
    json(
        "device changed", staff,
        [](N* n) {
            return n->modifyMaintenceWithId(30, 2, 1, QJsonValue("17"), QJsonValue("赵七"), 2, 9, ignore());
        },
        40,
        w({{"UserID", "W1"},
           {"EquipmentID", "30"},
           {"EquipmentType", "2"},
           {"MaintainCycleType", "1"},
           {"MaintainUserID", "17"},
           {"MaintainUserName", "赵七"},
           {"VillageID", "9"},
           {"EquipmentState", "2"},
           {"OrganizationID", "3"}}));
    // Null ids and -1 states drop every filter, leaving only the staff head and UserID.
    json(
        "all devices", staff,
        [](N* n) {
            return n->fetchMaintenceListWithMaintenanceUserId(QString(), QString(), -1, -1, ignore());
        },
        32, w({{"UserID", "W1"}}));
    // States of 0 are sent, so -1, not 0, is the value that leaves them out.
    json(
        "own devices in state 0", staff,
        [](N* n) { return n->fetchMaintenceListWithMaintenanceUserId("W1", "李四", 0, 0, ignore()); }, 32,
        w({{"UserID", "W1"},
           {"MaintainUserName", "李四"},
           {"MaintainUserID", "W1"},
           {"MaintainState", "0"},
           {"EquipmentState", "0"}}));
    json(
        "device detail", staff, [](N* n) { return n->fetchMaintenanceDetailWithId(30, ignore()); }, 38,
        w({{"UserID", "W1"}, {"EquipmentID", "30"}}));
    // No UserID is sent; the worker goes in as MaintainUserID and MaintainUserName.
    json(
        "maintenance recorded: no UserID", staff,
        [](N* n) { return n->maintenanceDeviceWithId("30", "更换滤芯", 1, ignore()); }, 39,
        w({{"MaintainUserID", "W1"},
           {"MaintainUserName", "李四"},
           {"EquipmentID", "30"},
           {"Contents", "更换滤芯"},
           {"MaintainState", "1"}}));
    json(
        "device deleted", staff, [](N* n) { return n->deleteMaintanceWithIds("30", ignore()); }, 41,
        w({{"UserID", "W1"}, {"DelIdList", "30"}}));
    json(
        "fees", resident, [](N* n) { return n->fetchPayListWithStartTime("2024-01", "2024-05", ignore()); },
        56,
        r({{"UserID", "13800000001"}, {"HouseID", "5"}, {"StartTime", "2024-01"}, {"EndTime", "2024-05"}}));
    // Without the list entry, HouseID is left out rather than sent as 0.
    json(
        "fees without house", residentWithoutHouse,
        [](N* n) { return n->fetchPayListWithStartTime("2024-01", "2024-05", ignore()); }, 56,
        r({{"UserID", "13800000001"}, {"StartTime", "2024-01"}, {"EndTime", "2024-05"}}));
    json(
        "phone list", staff, [](N* n) { return n->fetchPhoneListWithCallBack(ignore()); }, 85, kStaffHead);
    return list;
}
} // namespace

class TestNetRequests : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixtureServer> m_server;
    NetDataManager* net() { return NetDataManager::sharedInstance(); }
    // Cuts the base URL's length off the action's URL. This holds only while urlByAct builds on
    // the ServerBaseURL override set in initTestCase.
    QString pathOf(int act) const { return NetDataManager::urlByAct(act).mid(m_server->baseUrl().size()); }

    // Sends through `send` and returns what the server received at the action's path.
    FixtureRequest sendAndReceive(int act, const std::function<CallbackRequest*(NetDataManager*)>& send)
    {
        // Clearing keeps earlier rows out of lastRequestTo; the path is then given a success
        // reply.
        m_server->clear();
        m_server->setJsonReply(pathOf(act), {{"isSuccess", 1}});
        // Both failures return an empty FixtureRequest, whose null method requestTable reports as
        // "no request arrived".
        if (!send(net()))
            return {};
        if (!m_server->waitForRequestsTo(pathOf(act), 1, kWaitMs))
            return {};
        return m_server->lastRequestTo(pathOf(act));
    }

private slots:
    void initTestCase()
    {
        // One server for the whole run: rows only clear its record.
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        // Set once, before any manager exists, so every instance built later posts to this server.
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server->baseUrl());
    }

    void cleanupTestCase()
    {
        m_server.reset();
        BuildSettings::clearOverrides();
    }

    void init()
    {
        // cleanup destroys the manager, so the clock is set again on the fresh instance before
        // each test.
        net()->setClock([] { return kSendTime; });
    }

    void cleanup()
    {
        NetDataManager::destroyInstance();
        // Clears the signed-in state that the row set up.
        signOutEverybody();
    }

    void requestTable_data()
    {
        // Only a position is stored; requestTable rebuilds the list and picks its row by it.
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i).name)) << i;
    }
    void requestTable()
    {
        QFETCH(int, index);
        const Case c = cases().at(index);
        // Sign-in must come first, since the head and keys are read when the method is called.
        c.session();
        const FixtureRequest received = sendAndReceive(c.act, c.send);
        QVERIFY2(!received.method.isNull(), "no request arrived");
        QCOMPARE(received.path, pathOf(c.act));
        switch (c.kind) {
        case Kind::Json:
            QCOMPARE(received.contentType, QByteArray("application/json"));
            QVERIFY(received.isJson);
            // QJsonObject comparison ignores key order but not value types, so "17" and 17 differ.
            QCOMPARE(received.json, c.json);
            break;
        case Kind::UrlEncoded:
            QVERIFY(received.isUrlEncoded());
            // QList comparison checks order too, so head fields must precede the method's fields.
            QCOMPARE(received.formFields, c.fields);
            break;
        case Kind::Multipart:
            QVERIFY(received.isMultipart());
            QCOMPARE(received.formFields, c.fields);
            QCOMPARE(received.files.size(), c.files);
            // File parts must be named File1 to FileN in payload order.
            for (int k = 1; k <= c.files; ++k)
                QCOMPARE(received.files.at(k - 1).name, QStringLiteral("File%1").arg(k));
            break;
        }
    }

    void everyActionWithAMethodIsInTheTable()
    {
        QSet<int> acts;
        for (const Case& c : cases())
            acts.insert(c.act);
        // Numbers with no path (5-8, 14, 35) and the three paths that have no method (10, 11, 72).
        for (int act = 0; act <= 88; ++act) {
            const bool none = QList<int>{5, 6, 7, 8, 10, 11, 14, 35, 72}.contains(act);
            // An act between 0 and 88 must have a table row exactly when it is not in the excluded
            // list. A missing row and a row using an excluded number both fail.
            QVERIFY2(acts.contains(act) != none, qPrintable(QString::number(act)));
        }
    }

    void commonHead_data()
    {
        QTest::addColumn<quint64>("userType");
        QTest::addColumn<QString>("session");
        QTest::addColumn<qint64>("courtId");
        QTest::addColumn<QJsonObject>("head");
        // A resident's head holds only the session, and a null session drops the key entirely.
        QTest::newRow("resident") << quint64(10) << "S" << qint64(0) << QJsonObject{{"Session", "S"}};
        QTest::newRow("resident without session") << quint64(10) << QString() << qint64(0) << QJsonObject();
        QTest::newRow("staff") << quint64(2) << "S" << qint64(5)
                               << QJsonObject{{"Session", "S"}, {"VillageID", "5"}};
        QTest::newRow("staff without estate")
            << quint64(2) << "S" << qint64(0) << QJsonObject{{"Session", "S"}, {"VillageID", "0"}};
        // Type 0 takes the worker branch below, so an empty worker record yields VillageID "0" and
        // no Session.
        QTest::newRow("nobody signed in")
            << quint64(0) << QString() << qint64(0) << QJsonObject{{"VillageID", "0"}};
    }
    void commonHead()
    {
        QFETCH(quint64, userType);
        QFETCH(QString, session);
        QFETCH(qint64, courtId);
        QFETCH(QJsonObject, head);
        signOutEverybody();
        models()->setUserType(userType);
        // Only the record that matches the type gets values, so the head has to read from that
        // record.
        if (userType == 10) {
            models()->userInfo().session = session;
        } else {
            models()->workerInfo().session = session;
            models()->workerInfo().courtId = courtId;
        }
        QCOMPARE(net()->createDicWithHead(), head);
    }

    void pushIdUploadWithoutIdSendsNothing()
    {
        resident();
        // A null token starts no request, and the count check shows nothing was queued either.
        QCOMPARE(net()->uploadPushInfoWithTocken(QString()), nullptr);
        QCOMPARE(net()->runningCount() + net()->waitingCount(), 0);
    }

    void profilePhotoIsOneJpegNamedByTheWholeSecond_data()
    {
        QTest::addColumn<double>("sendTime");
        QTest::addColumn<QString>("fileName");
        // A clock fraction of .4 rounds down and .6 rounds up, so the name comes from rounding,
        // not truncation.
        QTest::newRow(".4 rounds down") << 1700000000.4 << "1700000000.png";
        QTest::newRow(".6 rounds up") << 1700000000.6 << "1700000001.png";
    }
    void profilePhotoIsOneJpegNamedByTheWholeSecond()
    {
        QFETCH(double, sendTime);
        QFETCH(QString, fileName);
        resident();
        // Replaces the clock that init set, for this row's reading.
        net()->setClock([sendTime] { return sendTime; });
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const FixtureRequest received =
            sendAndReceive(21, [&](NetDataManager* n) { return n->modifyPhotoWithImage(image, ignore()); });
        QVERIFY(received.isMultipart());
        QCOMPARE(received.formFields,
                 (Fields{{"Session", "S-R"}, {"UserID", "13800000001"}, {"FileName1", fileName}}));
        QCOMPARE(received.files.size(), 1);
        QCOMPARE(received.files.at(0).name, QStringLiteral("File1"));
        // JPEG at quality 0.6, not 0.7.
        QCOMPARE(received.files.at(0).data, JpegData::fromImage(image, 0.6));
        // The two qualities give different bytes for this image, so the comparison above really
        // tells them apart.
        QVERIFY(received.files.at(0).data != JpegData::fromImage(image, 0.7));
        // The part decodes as a JPEG of the original 40 by 30 size.
        QCOMPARE(QImage::fromData(received.files.at(0).data, "JPG").size(), image.size());
    }

    void photoNamesReadTheTimeForEachPhoto()
    {
        staff();
        double now = 1700000000.0;
        // Each reading adds 0.4 before returning, so the first reading is 1700000000.4. The
        // expected names hold only if the manager reads the clock once per photo and not before
        // the first.
        net()->setClock([&now] { return now += 0.4; });
        const QList<QByteArray> eleven(11, QByteArray("p"));
        const FixtureRequest received = sendAndReceive(
            44, [&](NetDataManager* n) { return n->addOneApproveWithTitle("t", "c", 1, eleven, ignore()); });
        QCOMPARE(received.files.size(), 11);
        // Readings .4, .8, 1.2, ... 4.4 seconds past the start: whole seconds 0, 1, 1, ... 4, then the index.
        QCOMPARE(received.field("FileName1"), QStringLiteral("17000000000.png"));
        QCOMPARE(received.field("FileName2"), QStringLiteral("17000000011.png"));
        QCOMPARE(received.field("FileName3"), QStringLiteral("17000000012.png"));
        // The eleventh reading is 1700000004.4, which rounds to 1700000004, and index 10 is
        // appended. Names are not zero-padded, so this one is a digit longer.
        QCOMPARE(received.field("FileName11"), QStringLiteral("170000000410.png"));
        QCOMPARE(received.files.at(10).name, QStringLiteral("File11"));
    }
};

QTEST_MAIN(TestNetRequests)
#include "tst_netrequests.moc"
