/*
 * Checks the sample server's access rules by handing FixtureRequest objects straight to SampleData
 * instead of going through a socket. A call builds a POST to services/<action>.ashx, signs a demo
 * account in the first time it is used in a test, caches that session in g_sessions and puts it
 * into the body as "Session". look() runs a row's probes and joins their compact JSON, so two
 * snapshots of what the rightful accounts can read compare byte for byte. The data-driven rows
 * name an action, its body, the rightful account and the accounts that must be refused. The checks
 * read isSuccess: 1 for done, 0 for refused, -2 for not signed in.
 */
#include "sample-server/SampleData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {
// The demo accounts; a call as one of them carries the session its sign-in on that data gave.
const QString resident1 = QStringLiteral("13800000001"); // estate 7
const QString resident3 = QStringLiteral("13800000003"); // estates 7 and 9
const QString office = QStringLiteral("13900000001");    // estates 7 and 9
const QString worker = QStringLiteral("13900000002");    // repairs, estate 7
const QString manager = QStringLiteral("13900000003");   // settles, estates 7/9/12
const QString clerk = QStringLiteral("13900000004");     // no modules
// This account has every module but only estate 12, so rows that use it as "other" test the estate
// check apart from the role check.
const QString farOffice = QStringLiteral("13900000007"); // every module, estate 12

// One read run before and after an action. The path is the bare action name. The session is either
// a demo number, which sessionOf signs in, or a literal session string, which is sent unchanged.
struct Probe
{
    QString path;
    QJsonObject body;
    QString session;
};
using Probes = QList<Probe>;

// The path is built from QT_TESTCASE_SOURCEDIR, so the tests read the data kept beside the sources
// whatever the build directory.
QString dataFolder()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR) + QStringLiteral("/../sample-server/data");
}

// A reply body that is not a JSON object parses to an empty object, so successOf reads it as 0,
// the same as a refusal.
QJsonObject send(SampleData& data, const QString& path, const QJsonObject& body)
{
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("services/") + path + QStringLiteral(".ashx");
    r.isJson = true;
    r.json = body;
    return QJsonDocument::fromJson(data.reply(r).body).object();
}

// The sessions the demo accounts were given by signing in on the data of the current test.
QHash<QString, QString> g_sessions;

// The session to send as `who`: a demo account's (signed in on `data` the first time), or `who` itself.
QString sessionOf(SampleData& data, const QString& who)
{
    // Only eleven-digit numbers starting with 1 are treated as accounts to sign in. An empty
    // string or a made-up value such as "demo-session-forged" fails the match and is sent as the
    // session itself.
    static const QRegularExpression number(QStringLiteral("^1[0-9]{10}$"));
    if (!number.match(who).hasMatch())
        return who;
    // operator[] adds an empty entry on the first lookup, and the sign-in result is written
    // through this reference. A failed sign-in leaves the entry empty, so the next call signs in
    // again.
    QString& session = g_sessions[who];
    if (session.isEmpty()) {
        // Numbers starting with 139 are staff accounts and sign in through AdminGetUser. Residents
        // use GetUser. Every demo account here signs in with the same password.
        const QString action =
            who.startsWith(QLatin1String("139")) ? QStringLiteral("AdminGetUser") : QStringLiteral("GetUser");
        session = send(data, action, {{"UserID", who}, {"UserPwd", "123456"}}).value("Session").toString();
    }
    return session;
}

// The body is taken by value, so adding the session does not change the row's data. An empty
// session adds no "Session" key, and the server answers that as not signed in.
QJsonObject call(SampleData& data, const QString& path, QJsonObject body, const QString& who)
{
    const QString session = sessionOf(data, who);
    if (!session.isEmpty())
        body.insert(QStringLiteral("Session"), session);
    return send(data, path, body);
}

// What the authorised accounts read of the state an action changes (a sign-in's session is new each time,
// so it is left out).
QByteArray look(SampleData& data, const Probes& probes)
{
    QByteArray seen;
    for (const Probe& p : probes) {
        // Each probe is read as its own account, not as the caller of the action being tested.
        QJsonObject reply = call(data, p.path, p.body, p.session);
        // The password row's probe is a sign-in, which returns a new session each time. Left in,
        // that session would make every pair of snapshots differ.
        reply.remove(QStringLiteral("Session"));
        // One compact line per probe makes the snapshot a plain byte string that can be compared
        // with ==.
        seen += QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    }
    return seen;
}

// A reply with no isSuccess reads as 0, the same as a refusal.
int successOf(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("isSuccess")).toInt();
}
} // namespace

// Lets QTest::addColumn<Probes> and QFETCH carry a list of probes.
Q_DECLARE_METATYPE(Probes)

// Who may change what on the sample server, over every action that changes something: the account comes
// from the session alone (a "UserID" naming the rightful account changes nothing), each action needs its
// role and, where it has one, the estate, the workers or the owner of what it changes; a refused call
// changes nothing that the rightful accounts can read, and the rightful account's call does.
class TestSampleAccess : public QObject
{
    Q_OBJECT

private slots:
    // Each test signs the accounts in on its own data.
    void init() { g_sessions.clear(); }

    void refusedCallsChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("body");
        // The account whose call must succeed and must change what the probes read.
        QTest::addColumn<QString>("rightful");
        // Another account of the same kind: refused, or (for an account's own data) kept to its own.
        QTest::addColumn<QString>("other");
        // When true, the other account's call may succeed, because it changes only that account's
        // own data. Its status is then not checked, but the probes must still see no change.
        QTest::addColumn<bool>("ownData");
        // Accounts of the wrong kind or without the role: refused with "没有操作权限".
        QTest::addColumn<QStringList>("wrongRole");
        // The reads that must be identical before and after the refused calls, and must differ
        // after the rightful call.
        QTest::addColumn<Probes>("probes");

        // These helpers build a probe reading one request or approval by id, as the given account.
        const auto detail = [](int id, const QString& session) {
            return Probe{"GetServiceRepairDetail", {{"ServiceID", id}}, session};
        };
        const auto approval = [](int id, const QString& session) {
            return Probe{"GetApprovalInfo", {{"AuditID", id}}, session};
        };
        // Read as the office, which serves estates 7 and 9, so a new request in either estate
        // shows up.
        const Probes requestsOf7and9{{"GetUserServiceList", {}, office}};
        // Read both by an estate 7/9 account and by the estate 12 account, so a device change in
        // any of those estates alters the snapshot.
        const Probes devices{{"GetEquipment", {}, office}, {"GetEquipment", {}, farOffice}};

        // Approvals (101 waits for 13900000003; 103 and 104 are 13900000001's, 104 refused).
        QTest::newRow("decide an approval")
            << "UserApprovalAffairs"
            << QJsonObject{{"UserID", "13900000003"},
                           {"AuditID", 101},
                           {"FLOWID", 3},
                           {"NowFLOWNodeID", 31},
                           {"State", 2}}
            << manager << office << false << QStringList{resident1, worker, clerk}
            << Probes{approval(101, manager)};
        // The refused approval belongs to the office. The manager, as "other", must not restart
        // it.
        QTest::newRow("start a refused approval again")
            << "RestartApproval" << QJsonObject{{"UserID", "13900000001"}, {"AuditID", 104}} << office
            << manager << false << QStringList{resident1, worker} << Probes{approval(104, office)};
        QTest::newRow("change an approval's photos")
            << "UpdateApprovalPic"
            << QJsonObject{{"UserID", "13900000001"}, {"AuditID", 103}, {"DelPicList", "501"}} << office
            << manager << false << QStringList{resident1, worker} << Probes{approval(103, office)};
        // The estate 12 account has every module, so its refusal here comes from the approval not
        // being its own.
        QTest::newRow("write in an approval's thread")
            << "UserApprovalMsg"
            << QJsonObject{{"UserID", "13900000001"}, {"AuditID", 101}, {"AuditMes", "好"}} << office
            << farOffice << false << QStringList{resident1, worker, clerk}
            << Probes{{"GetApprovalMesList", {{"AuditID", 101}}, office}};
        // "other" is empty, so this row makes no other-account call. The probe lists the office's
        // own approvals.
        QTest::newRow("file an approval")
            << "AddApproval" << QJsonObject{{"UserID", "13900000001"}, {"FLOWID", 1}, {"AuditName", "报销"}}
            << office << QString() << false << QStringList{resident1, worker, clerk}
            << Probes{{"GetUserApproval", {{"AlreadyWork", 3}}, office}};

        // The request life (1 waits in estate 7; 3, 4 are 13900000002's; 5 is repaired; 6 paid; 9 a
        // complaint; 17 a completed repair waiting for settlement).
        QTest::newRow("dispatch a repair")
            << "BillingRepairService"
            << QJsonObject{{"UserID", "13900000001"},
                           {"ServiceID", 1},
                           {"RepairType", 1},
                           {"ServiceType", 1},
                           {"WorkerIDs", "13900000002"}}
            << office << farOffice << false << QStringList{resident1, worker} << Probes{detail(1, office)};
        // This row and the next use the estate 12 account as "other", which must be refused
        // because the requests lie in estate 7.
        QTest::newRow("check a paid repair")
            << "CheckRepairService"
            << QJsonObject{{"UserID", "13900000001"}, {"ServiceID", 6}, {"IsTimely", 1}} << office
            << farOffice << false << QStringList{resident1, worker} << Probes{detail(6, office)};
        QTest::newRow("assign a complaint")
            << "BillingGeneralService"
            << QJsonObject{{"UserID", "13900000001"}, {"ServiceID", 9}, {"WorkerIDs", "13900000006"}}
            << office << farOffice << false << QStringList{resident1, worker} << Probes{detail(9, office)};
        QTest::newRow("settle a repair")
            << "PaymentRepairService"
            << QJsonObject{{"UserID", "13900000003"}, {"ServiceID", 17}, {"GatherTime", "2026-11"}} << manager
            << farOffice << false << QStringList{resident1, worker, clerk} << Probes{detail(17, manager)};
        // The probe reads the request as the office, because the worker's grab is what the office
        // must see change.
        QTest::newRow("grab a repair")
            << "AcceptedServiceRepair"
            << QJsonObject{{"UserID", "13900000002"},
                           {"ServiceID", 1},
                           {"ExpectReachTime", "2026-12-20 10:00"}}
            << worker << farOffice << false << QStringList{resident1, manager} << Probes{detail(1, office)};
        // The office, as "other", must not start a repair that is assigned to the worker.
        QTest::newRow("arrive at a repair")
            << "StartServiceRepair"
            << QJsonObject{{"UserID", "13900000002"},
                           {"ServiceID", 3},
                           {"ExpectCompleteTime", "2026-12-20 12:00"}}
            << worker << office << false << QStringList{resident1, manager} << Probes{detail(3, office)};
        QTest::newRow("complete a repair")
            << "CompleteRepairService"
            << QJsonObject{{"UserID", "13900000002"}, {"ServiceID", 4}, {"LaborCost", "30"}} << worker
            << office << false << QStringList{resident1, manager} << Probes{detail(4, office)};
        // The second resident must not reply on the first resident's request. The clerk and the
        // estate 12 account lack the role.
        QTest::newRow("reply on a request")
            << "AddServiceReply"
            << QJsonObject{{"UserID", "13800000001"}, {"ServiceID", 1}, {"ReplyContent", "什么时候来？"}}
            << resident1 << resident3 << false << QStringList{clerk, farOffice}
            << Probes{{"GetServiceReply", {{"ServiceID", 1}}, resident1}};
        QTest::newRow("rate a repair")
            << "UserEvaluateServer"
            << QJsonObject{{"UserID", "13800000001"}, {"ServiceID", 5}, {"Satisfied", 1}} << resident1
            << resident3 << false << QStringList{office} << Probes{detail(5, resident1)};
        // The office is refused as a wrong role because filing a request is a resident's action.
        QTest::newRow("file a repair")
            << "AddUserService"
            << QJsonObject{{"UserID", "13800000001"},
                           {"ServiceContent", "水管漏水"},
                           {"ServiceType", 1},
                           {"HouseID", "1201"},
                           {"VillageID", 7}}
            << resident1 << resident3 << false << QStringList{office} << requestsOf7and9;
        QTest::newRow("file a complaint")
            << "AddUserView"
            << QJsonObject{{"UserID", "13800000003"},
                           {"ViewType", 1},
                           {"ViewContents", "垃圾未清"},
                           {"VillageID", 9}}
            << resident3 << resident1 << false << QStringList{office} << requestsOf7and9;

        // Devices (1 is in estate 7, maintained by 13900000002).
        QTest::newRow("add a device")
            << "AddEquipment"
            << QJsonObject{{"UserID", "13900000001"}, {"EquipmentName", "东门道闸"},     {"EquipmentType", 1},
                           {"MaintainCycleType", 2},  {"MaintainUserID", "13900000002"}, {"VillageID", 7}}
            << office << farOffice << false << QStringList{resident1, worker} << devices;
        QTest::newRow("change a device")
            << "UpdateMaintenance"
            << QJsonObject{{"UserID", "13900000001"}, {"EquipmentID", 1}, {"EquipmentType", 1},
                           {"MaintainCycleType", 1},  {"VillageID", 7},   {"EquipmentState", 2}}
            << office << farOffice << false << QStringList{resident1, worker} << devices;
        QTest::newRow("delete a device")
            << "DelEquipment" << QJsonObject{{"UserID", "13900000001"}, {"DelIdList", "1"}} << office
            << farOffice << false << QStringList{resident1, worker} << devices;
        // This body names the worker in MaintainUserID rather than UserID. The account still comes
        // only from the session.
        QTest::newRow("record a maintenance") << "MaintainEquipment"
                                              << QJsonObject{{"MaintainUserID", "13900000002"},
                                                             {"EquipmentID", 1},
                                                             {"MaintainState", 1},
                                                             {"Contents", "正常"}}
                                              << worker << office << false << QStringList{resident1, manager}
                                              << Probes{{"GetMaintainRecord", {{"EquipmentID", 1}}, worker}};

        // A resident's own data: another resident's call changes only that resident's own.
        const Probes owners{{"GetMyFamilyList", {}, resident1}};
        // In this row and the next three, the second resident's call acts on that resident's own
        // family. The probe reads the first resident's list, which must stay as it was.
        QTest::newRow("add a co-owner") << "AddMyFamily"
                                        << QJsonObject{{"UserID", "13800000001"},
                                                       {"FamilyUserName", "张三"},
                                                       {"FamilyUserTel", "13800000099"}}
                                        << resident1 << resident3 << true << QStringList{office} << owners;
        QTest::newRow("rename a co-owner")
            << "UpdateMyFamily"
            << QJsonObject{{"UserID", "13800000001"}, {"OwnerID", "301"}, {"OwnerName", "李四"}} << resident1
            << resident3 << true << QStringList{office} << owners;
        QTest::newRow("remove a co-owner")
            << "DeleteMyFamily" << QJsonObject{{"UserID", "13800000001"}, {"OwnerID", "301"}} << resident1
            << resident3 << true << QStringList{office} << owners;
        // No wrong-role accounts are listed. The probe signs in with the old password and an empty
        // session. After the rightful change that sign-in fails, so the snapshot differs even
        // though look drops the session.
        QTest::newRow("change a password")
            << "UpdateUserPwd"
            << QJsonObject{{"UserID", "13800000001"}, {"oldPwd", "123456"}, {"UserPwd", "other789"}}
            << resident1 << resident3 << true << QStringList()
            << Probes{{"GetUser", {{"UserID", "13800000001"}, {"UserPwd", "123456"}}, QString()}};
    }

    void refusedCallsChangeNothing()
    {
        QFETCH(QString, action);
        QFETCH(QJsonObject, body);
        QFETCH(QString, rightful);
        QFETCH(QString, other);
        QFETCH(bool, ownData);
        QFETCH(QStringList, wrongRole);
        QFETCH(Probes, probes);

        // Each row builds its own SampleData, and init has cleared the cached sessions for it.
        SampleData data(dataFolder());
        QVERIFY(data.isValid());
        // This snapshot is taken before any attempt. Reading it also signs in the probe accounts.
        const QByteArray before = look(data, probes);

        // No session, or one nobody was given: the app's sign-in answer.
        for (const QString& session : {QString(), QStringLiteral("demo-session-forged")}) {
            // This and the next two loops run every refused call before the rightful one. After
            // the rightful change, a refused call could no longer be told apart by the snapshot.
            const QJsonObject reply = call(data, action, body, session);
            // A missing or unknown session gets -2 with the sign-in message, whatever the role
            // check would say.
            QCOMPARE(successOf(reply), -2);
            QCOMPARE(reply.value("Result").toString(), QStringLiteral("请先登录"));
        }
        // Wrong-role accounts are refused with 0 and the permission message.
        for (const QString& session : wrongRole) {
            const QJsonObject reply = call(data, action, body, session);
            QCOMPARE(successOf(reply), 0);
            QCOMPARE(reply.value("Result").toString(), QStringLiteral("没有操作权限"));
        }
        // Rows with an empty "other" skip this call.
        if (!other.isEmpty()) {
            const QJsonObject reply = call(data, action, body, other);
            // For own-data rows the call may succeed on the caller's own records, so only the
            // probes below judge it.
            if (!ownData)
                QCOMPARE(successOf(reply), 0);
        }
        // Any refused call that still changed something the probes read fails here.
        QCOMPARE(look(data, probes), before);

        // The rightful account's call goes through, and the probes see it.
        const QJsonObject reply = call(data, action, body, rightful);
        // The Result text is printed when the rightful call fails.
        QVERIFY2(successOf(reply) == 1, qPrintable(reply.value("Result").toString()));
        // This proves the probes actually observe the action. Without it, the equality check above
        // would pass even for probes that never change.
        QVERIFY(look(data, probes) != before);
    }

    // What only some may read: a resident's request (name, phone, house), fees, another estate's notices.
    void readsAnswerOnlyTheirOwners_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("rightful");
        QTest::addColumn<QStringList>("refused");

        QTest::newRow("a resident's request") << "GetServiceRepairDetail" << QJsonObject{{"ServiceID", 1}}
                                              << resident1 << QStringList{resident3, clerk, farOffice};
        QTest::newRow("a request's replies") << "GetServiceReply" << QJsonObject{{"ServiceID", 1}} << office
                                             << QStringList{resident3, clerk, farOffice};
        QTest::newRow("fees of a house") << "GetPayList" << QJsonObject{{"HouseID", "1201"}} << resident1
                                         << QStringList{resident3, office};
        QTest::newRow("an estate's notices") << "GetNotification" << QJsonObject{{"VillageID", 9}}
                                             << resident3 << QStringList{resident1, office};
        QTest::newRow("an approval") << "GetApprovalInfo" << QJsonObject{{"AuditID", 101}} << manager
                                     << QStringList{farOffice, worker, resident1};
        QTest::newRow("the estate's requests")
            << "GetUserServiceList" << QJsonObject{} << office << QStringList{worker, resident1};
        QTest::newRow("the maintainers")
            << "GetEquipmentStaff" << QJsonObject{} << office << QStringList{worker, resident1};
    }

    void readsAnswerOnlyTheirOwners()
    {
        QFETCH(QString, action);
        QFETCH(QJsonObject, body);
        QFETCH(QString, rightful);
        QFETCH(QStringList, refused);

        SampleData data(dataFolder());
        // Unlike the write rows, these reads are checked only by status and by the refused
        // replies' Data.
        QCOMPARE(successOf(call(data, action, body, rightful)), 1);
        QCOMPARE(successOf(call(data, action, body, QString())), -2);
        for (const QString& session : refused) {
            const QJsonObject reply = call(data, action, body, session);
            QCOMPARE(successOf(reply), 0);
            // A refused read must not carry text in Data.
            QCOMPARE(reply.value("Data").toString(), QString());
        }
    }

    // Lists answer only what the account may see: the grab list the worker's estates, the office its
    // estates, each estate its own notices.
    void listsKeepToTheAccountsEstates()
    {
        SampleData data(dataFolder());
        // This collects the ServiceID of each row in Data. A missing or non-array Data gives an
        // empty set.
        const auto ids = [&data](const QString& action, const QJsonObject& body, const QString& session) {
            QSet<qint64> seen;
            for (const QJsonValue& row : call(data, action, body, session).value("Data").toArray())
                seen << row.toObject().value("ServiceID").toInteger();
            return seen;
        };
        // Request 8 waits in estate 9, which 13900000002 does not serve.
        const QSet<qint64> grab = ids("GetRepairManAcceptList", {{"PageSize", 200}}, worker);
        QVERIFY(grab.contains(1));
        QVERIFY(!grab.contains(8));
        // The office serves estate 9, so request 8 is on its grab list.
        QVERIFY(ids("GetRepairManAcceptList", {{"PageSize", 200}}, office).contains(8));
        // The estate 12 account gets no requests from this list.
        QVERIFY(ids("GetUserServiceList", {}, farOffice).isEmpty());

        const auto titles = [&data](const QString& action, const QJsonObject& body, const QString& session) {
            QStringList seen;
            for (const QJsonValue& row : call(data, action, body, session).value("Data").toArray())
                seen << row.toObject().value("Title").toString();
            return seen;
        };
        // The second resident belongs to both estates and reads each estate's notices separately.
        // Each list holds three, and the notices named below appear only in their own estate.
        const QStringList seven = titles("GetNotification", {{"VillageID", 7}}, resident3);
        const QStringList nine = titles("GetNotification", {{"VillageID", 9}}, resident3);
        QCOMPARE(seven.size(), 3);
        QCOMPARE(nine.size(), 3);
        QVERIFY(seven.contains(QStringLiteral("电梯年度检修安排")) &&
                !nine.contains(QStringLiteral("电梯年度检修安排")));
        QVERIFY(nine.contains(QStringLiteral("地下车库划线施工通知")) &&
                !seven.contains(QStringLiteral("地下车库划线施工通知")));
        // QStringList comparison depends on order, so the staff notices must come back exactly as
        // these two, in this order.
        QCOMPARE(titles("AdminGetNotification", {}, worker),
                 (QStringList{QStringLiteral("12月员工例会安排"), QStringLiteral("12月3日小区停水通知")}));
    }

    // A password is reset (or a number registered) only right after its SMS code was verified through the
    // server's gateway, once per verification.
    void resetNeedsTheVerifiedCode()
    {
        SampleData data(dataFolder());
        const QJsonObject reset{{"UserTel", "13800000001"}, {"UserPwd", "taken789"}};
        // Before any verification, the reset is refused with the verify-first message, and the old
        // password still signs in.
        QCOMPARE(call(data, "ResetUserPwd", reset, {}).value("Result").toString(),
                 QStringLiteral("请先验证手机号"));
        QCOMPARE(successOf(call(data, "GetUser", {{"UserID", "13800000001"}, {"UserPwd", "123456"}}, {})), 1);

        // Sends the code to the sms/verify path, outside services/, and returns the "result" field
        // of the reply.
        const auto verify = [&data](const QString& code) {
            FixtureRequest r;
            r.method = QStringLiteral("POST");
            r.path = QStringLiteral("sms/verify");
            r.isJson = true;
            r.json = QJsonObject{{"phone", "13800000001"}, {"zone", "86"}, {"code", code}};
            return QJsonDocument::fromJson(data.reply(r).body).object().value("result").toString();
        };
        // A wrong code does not open the reset. The next line's reset is therefore refused with 0.
        QCOMPARE(verify("000000"), QStringLiteral("wrong"));
        QCOMPARE(successOf(call(data, "ResetUserPwd", reset, {})), 0);
        // After a right code exactly one reset goes through, and the new password signs in.
        QCOMPARE(verify("246810"), QStringLiteral("right"));
        QCOMPARE(successOf(call(data, "ResetUserPwd", reset, {})), 1);
        QCOMPARE(successOf(call(data, "GetUser", {{"UserID", "13800000001"}, {"UserPwd", "taken789"}}, {})),
                 1);
        // The second reset after one verification is refused again, so each verification allows
        // only one reset.
        QCOMPARE(call(data, "ResetUserPwd", reset, {}).value("Result").toString(),
                 QStringLiteral("请先验证手机号"));
    }

    // Every sign-in gives a session of its own; an account keeps its latest ones, so endless sign-ins do not
    // pile up sessions.
    void signInsKeepTheLatestSessions()
    {
        SampleData data(dataFolder());
        QStringList sessions;
        // The loop signs in kSessionsPerAccount + 1 times. With a limit of 5, that is six
        // sign-ins, one more than the account keeps.
        for (int i = 0; i <= SampleContext::kSessionsPerAccount; ++i)
            sessions << send(data, "GetUser", {{"UserID", "13800000001"}, {"UserPwd", "123456"}})
                            .value("Session")
                            .toString();
        // No two sign-ins may return the same session.
        QCOMPARE(QSet<QString>(sessions.begin(), sessions.end()).size(), sessions.size());
        // Only the oldest session has been dropped. Every later one still answers.
        QCOMPARE(successOf(call(data, "GetMyFamilyList", {}, sessions.first())), -2);
        for (const QString& session : sessions.mid(1))
            QCOMPARE(successOf(call(data, "GetMyFamilyList", {}, session)), 1);
        // Another account's sign-ins end none of them.
        for (int i = 0; i <= SampleContext::kSessionsPerAccount; ++i)
            send(data, "GetUser", {{"UserID", "13800000003"}, {"UserPwd", "123456"}});
        // Many sign-ins by a second account leave the first account's kept sessions working.
        QCOMPARE(successOf(call(data, "GetMyFamilyList", {}, sessions.at(1))), 1);
    }

    // A canned account signs in with its password only; the session it gets is what later calls need.
    void signInChecksThePassword()
    {
        SampleData data(dataFolder());
        // A wrong password and, for a staff account, an empty password are both refused with 0.
        QCOMPARE(successOf(call(data, "GetUser", {{"UserID", "13800000001"}, {"UserPwd", "wrong1"}}, {})), 0);
        QCOMPARE(successOf(call(data, "AdminGetUser", {{"UserID", "13900000001"}, {"UserPwd", ""}}, {})), 0);
        const QJsonObject signedIn =
            call(data, "GetUser", {{"UserID", "13800000001"}, {"UserPwd", "123456"}}, {});
        QCOMPARE(successOf(signedIn), 1);
        // The session from a successful sign-in is enough on its own for later calls.
        QCOMPARE(successOf(call(data, "GetMyFamilyList", {}, signedIn.value("Session").toString())), 1);
        // Per-account files answer the session's account, whatever the body names.
        const QJsonArray estates =
            call(data, "GetVillageAccess", {{"UserID", "13900000003"}}, worker).value("Data").toArray();
        QCOMPARE(estates.size(), 1);
    }
};

QTEST_MAIN(TestSampleAccess)
#include "tst_sampleaccess.moc"
