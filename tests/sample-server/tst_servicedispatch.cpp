/*
 * Drives ServiceRoad directly, with a SampleContext on a temporary data folder written once in
 * initTestCase: staff sign-in replies with set sessions, their estate access, one repair type, one
 * worker group and two seeded requests. Each test makes a new context and road, so every test
 * starts from the same two requests, which it finds as ids 1 (state 1) and 2 (state 6). Requests
 * go through post, which attaches a session, the office's by default; parsed turns the optional
 * reply into JSON. After each step the test checks the road's own request records through find,
 * not only the reply.
 */
#include "sample-server/SampleRoad.h"
#include "sample-server/roads/ServiceRoad.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The sessions that the canned sign-in replies of this test's data name are known from the start.
constexpr auto kFixedSessions = SampleContext::Sessions::Fixed;
// The default session is the office's; it works without a sign-in because each context is made
// with fixed sessions, which takes the sessions named in the written sign-in replies.
FixtureRequest post(const QString& path, QJsonObject body,
                    const QString& session = QStringLiteral("s-office"))
{
    // Inserted last, so it replaces any Session the caller put in the body.
    body.insert("Session", session);
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = path;
    r.isJson = true;
    r.json = body;
    return r;
}

QJsonObject parsed(const std::optional<FixtureReply>& reply)
{
    // No reply gives an empty object, so isSuccess then reads 0 and the refusal checks still
    // apply.
    return reply ? QJsonDocument::fromJson(reply->body).object() : QJsonObject();
}

QJsonObject seed(qint64 state)
{
    // A resident's repair in estate 7; only the state differs between seeds. BillingUserName
    // starts empty and IsTimely at -1 so the tests can see whether a step wrote them.
    return QJsonObject{{"Account", "13800000001"},
                       {"Category", 1},
                       {"VillageID", 7},
                       {"Row", QJsonObject{{"ServiceContent", "漏水"},
                                           {"ServiceState", state},
                                           {"ServiceType", 1},
                                           {"BillingUserName", ""},
                                           {"IsTimely", -1}}}};
}

const QString dispatchPath = QStringLiteral("services/BillingRepairService.ashx");
const QString checkPath = QStringLiteral("services/CheckRepairService.ashx");
} // namespace

// The office's steps on the sample server's requests: a dispatch records its workers once each and moves
// the request on; a timeliness check closes a paid request; anything else is refused and changes nothing.
class TestServiceDispatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    void write(const QString& relative, const QJsonObject& object)
    {
        // The paths mirror the data folder's layout: one file per action, or per action and
        // account in a folder named after the action.
        const QString path = m_dir.filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(object).toJson());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The office (service desk) and a repair worker of estate 7, and staff of another estate.
        const auto staff = [this](const QString& account, const QString& session, int module, int estate,
                                  const QString& name = {}) {
            // Each staff member gets a sign-in reply naming the given session, name and a single
            // module RowID, plus an access reply listing one estate.
            write("services/AdminGetUser.ashx/" + account + ".json",
                  QJsonObject{
                      {"isSuccess", 1},
                      {"Session", session},
                      {"Data", QJsonObject{{"UserID", account},
                                           {"UserName", name},
                                           {"ModuleList", QJsonArray{QJsonObject{{"RowID", module}}}}}}});
            write("services/GetVillageAccess.ashx/" + account + ".json",
                  QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray{QJsonObject{{"VillageID", estate}}}}});
        };
        // Four staff: the office and two workers in estate 7, and 13900000004 in estate 9, who
        // still appears in the worker group below so a dispatch can name a worker outside the
        // request's estate.
        staff("13900000001", "s-office", 23, 7);
        staff("13900000002", "s-worker", 22, 7, "钱师傅");
        staff("13900000004", "s-other", 22, 9);
        staff("13900000005", "s-sun", 22, 7, "孙师傅");
        // Only repair type 3 exists, so RepairType 9 is refused and 3 resolves to its name.
        write("services/GetServiceRepairType.ashx.json",
              QJsonObject{
                  {"isSuccess", 1},
                  {"Data", QJsonArray{QJsonObject{{"RepairTypeID", 3}, {"RepairTypeName", "水电维修"}}}}});
        // Workers are listed with numeric ids while dispatches name them in '#'-joined strings; 77
        // is in no group, which makes it the unknown worker.
        const QJsonArray workers{
            QJsonObject{{"RepairManID", qint64(13900000002)}, {"RepairManName", "钱师傅"}},
            QJsonObject{{"RepairManID", qint64(13900000005)}, {"RepairManName", "孙师傅"}},
            QJsonObject{{"RepairManID", qint64(13900000004)}, {"RepairManName", "赵师傅"}}};
        write("services/GetServicesRepairMan.ashx.json",
              QJsonObject{{"isSuccess", 1},
                          {"Data", QJsonArray{QJsonObject{{"RepairGroupName", "水电组"},
                                                          {"ListRepairMan", workers}}}}});
        // Seeded in this order, which the tests see as request ids 1 and 2.
        write("roads/ServiceRoad.json", QJsonObject{{"requests", QJsonArray{seed(1), seed(6)}}});
    }

    // Worker 13900000002 is named twice in the dispatch; the request records it once, keeping
    // first-appearance order, and BillingUserName joins the names with ','.
    void dispatchRecordsEachWorkerOnce()
    {
        SampleContext context(m_dir.path(), {}, kFixedSessions);
        ServiceRoad road;
        const QJsonObject reply =
            parsed(road.reply(post(dispatchPath, {{"ServiceID", "1"},
                                                  {"RepairType", "3"},
                                                  {"ServiceType", "2"},
                                                  {"WorkerIDs", "13900000002#13900000005#13900000002"}}),
                              context));
        QCOMPARE(reply.value("isSuccess").toInt(), 1);
        QCOMPARE(reply.value("Result").toString(), QString("派单成功"));
        const ServiceRoad::Request* request = road.find(1);
        QCOMPARE(request->workerIds, QStringList({"13900000002", "13900000005"}));
        // Dispatch moves the request from state 1 to 2 and takes the payment kind from the
        // request, while the category stays 1.
        QCOMPARE(request->row.value("ServiceState").toInt(), 2);
        QCOMPARE(request->row.value("ServiceType").toInt(), 2);
        QCOMPARE(request->row.value("RepairTypeName").toString(), QString("水电维修"));
        QCOMPARE(request->row.value("BillingUserName").toString(), QString("钱师傅,孙师傅"));
        QCOMPARE(request->category, 1);
        // After the dispatch Count1 holds 0 and Count2 the one dispatched request; the state-6
        // seed counts in neither.
        const QJsonObject counts =
            parsed(road.reply(post("services/GetUserServiceListCount.ashx", {}), context))
                .value("Data")
                .toObject();
        QCOMPARE(counts.value("Count1").toInt(), 0);
        QCOMPARE(counts.value("Count2").toInt(), 1);
    }

    // A dispatched request is offered to the workers it went to who serve its estate, and only to them; the
    // one who grabs it holds it alone: named on it, among that worker's accepted orders and no other's.
    void aDispatchedRequestIsOfferedToItsWorkers()
    {
        SampleContext context(m_dir.path(), {}, kFixedSessions);
        ServiceRoad road;
        // Dispatch accepts a worker of estate 9 for a request of estate 7; the estate is checked
        // only when the request is offered or grabbed.
        QCOMPARE(parsed(road.reply(post(dispatchPath, {{"ServiceID", "1"},
                                                       {"RepairType", "3"},
                                                       {"ServiceType", "2"},
                                                       {"WorkerIDs", "13900000002#13900000005#13900000004"}}),
                                   context))
                     .value("isSuccess")
                     .toInt(),
                 1);
        // The ids of the rows a worker's list answers with.
        const auto idsIn = [&](const QString& path, const QJsonObject& body, const QString& session) {
            // Collects the ServiceID of each row in the list's Data, so a missing or failed reply
            // gives an empty list.
            QList<qint64> ids;
            const QJsonArray rows =
                parsed(road.reply(post(path, body, session), context)).value("Data").toArray();
            for (const QJsonValue& row : rows)
                ids << row.toObject().value("ServiceID").toInteger();
            return ids;
        };
        const auto offers = [&](const QString& session) {
            return idsIn("services/GetRepairManAcceptList.ashx", {{"PageIndex", "1"}}, session);
        };
        QVERIFY(offers("s-worker").contains(1));
        QVERIFY(offers("s-sun").contains(1));
        // Dispatched to a worker of another estate: not offered there, and not grabbed there.
        QVERIFY(!offers("s-other").contains(1));
        // The worker outside the estate is refused with the same text as when another worker
        // already holds the request.
        QCOMPARE(
            parsed(road.reply(post("services/AcceptedServiceRepair.ashx",
                                   {{"ServiceID", "1"}, {"ExpectReachTime", "2026-12-15 09:00"}}, "s-other"),
                              context))
                .value("Result")
                .toString(),
            QString("该报修单已被其他师傅接单"));
        QCOMPARE(
            parsed(road.reply(post("services/AcceptedServiceRepair.ashx",
                                   {{"ServiceID", "1"}, {"ExpectReachTime", "2026-12-15 09:00"}}, "s-worker"),
                              context))
                .value("isSuccess")
                .toInt(),
            1);
        // The grab moves the request to state 3 and narrows its workers to the grabber alone,
        // whose name is now both BillingUserName and RepairUserName.
        const ServiceRoad::Request* request = road.find(1);
        QCOMPARE(request->row.value("ServiceState").toInt(), 3);
        QCOMPARE(request->workerIds, QStringList({"13900000002"}));
        QCOMPARE(request->row.value("BillingUserName").toString(), QString("钱师傅"));
        QCOMPARE(request->row.value("RepairUserName").toString(), QString("钱师傅"));
        QVERIFY(!offers("s-worker").contains(1));
        QVERIFY(!offers("s-sun").contains(1));
        const auto accepted = [&](const QString& session) {
            return idsIn("services/GetRepairManServiceList.ashx",
                         {{"IsComplete", "0"}, {"PageIndex", "1"}, {"PageSize", "20"}}, session);
        };
        // Exactly request 1: the state-6 seed was never dispatched to this worker, so it must not
        // appear.
        QCOMPARE(accepted("s-worker"), QList<qint64>{1});
        QVERIFY(!accepted("s-sun").contains(1));
        // The other worker it was dispatched to can no longer grab it.
        QCOMPARE(
            parsed(road.reply(post("services/AcceptedServiceRepair.ashx",
                                   {{"ServiceID", "1"}, {"ExpectReachTime", "2026-12-15 09:00"}}, "s-sun"),
                              context))
                .value("Result")
                .toString(),
            QString("该报修单已被其他师傅接单"));
    }

    void refusedStepsChangeNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("result");
        // Every row but the checks starts from this valid dispatch with one field replaced by
        // with.
        const QJsonObject good{
            {"ServiceID", "1"}, {"RepairType", "3"}, {"ServiceType", "1"}, {"WorkerIDs", "13900000002"}};
        auto with = [good](const QString& key, const QJsonValue& value) {
            QJsonObject fields = good;
            fields.insert(key, value);
            return fields;
        };
        QTest::newRow("no such request") << dispatchPath << with("ServiceID", "99") << "报修单不存在";
        // Request 2 is in state 6, so dispatching it is refused as already dispatched.
        QTest::newRow("not pending") << dispatchPath << with("ServiceID", "2") << "该报修单已派单";
        QTest::newRow("unknown repair type") << dispatchPath << with("RepairType", "9") << "请选择维修类型";
        QTest::newRow("no payment kind") << dispatchPath << with("ServiceType", "0") << "请选择服务类型";
        QTest::newRow("no workers") << dispatchPath << with("WorkerIDs", "") << "请选择维修人员";
        // One unknown id refuses the whole dispatch, including the known worker beside it.
        QTest::newRow("unknown worker")
            << dispatchPath << with("WorkerIDs", "13900000002#77") << "维修人员不存在";
        // Request 1 is still in state 1, so it cannot be checked yet.
        QTest::newRow("check a pending request")
            << checkPath << QJsonObject{{"ServiceID", "1"}, {"IsTimely", "1"}} << "该报修单现在不能评价";
        // Only 0 and 1 are taken as answers; 5 is refused.
        QTest::newRow("check with no answer")
            << checkPath << QJsonObject{{"ServiceID", "2"}, {"IsTimely", "5"}} << "评价不正确";
    }

    void refusedStepsChangeNothing()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, fields);
        QFETCH(QString, result);
        SampleContext context(m_dir.path(), {}, kFixedSessions);
        ServiceRoad road;
        // A fresh road per row, so each refusal is judged against the untouched seeds.
        const QJsonObject reply = parsed(road.reply(post(path, fields), context));
        QCOMPARE(reply.value("isSuccess").toInt(), 0);
        QCOMPARE(reply.value("Result").toString(), result);
        // Both seeds must keep their state, their empty workers and their IsTimely of -1,
        // whichever step was refused.
        QCOMPARE(road.find(1)->row.value("ServiceState").toInt(), 1);
        QVERIFY(road.find(1)->workerIds.isEmpty());
        QCOMPARE(road.find(2)->row.value("ServiceState").toInt(), 6);
        QCOMPARE(road.find(2)->row.value("IsTimely").toInt(), -1);
    }

    // Both answers are accepted; the row names are the values sent.
    void checkClosesAPaidRequest_data()
    {
        QTest::addColumn<QString>("isTimely");
        QTest::newRow("及时") << "1";
        QTest::newRow("不及时") << "0";
    }

    void checkClosesAPaidRequest()
    {
        QFETCH(QString, isTimely);
        SampleContext context(m_dir.path(), {}, kFixedSessions);
        ServiceRoad road;
        const QJsonObject reply =
            parsed(road.reply(post(checkPath, {{"ServiceID", "2"}, {"IsTimely", isTimely}}), context));
        QCOMPARE(reply.value("isSuccess").toInt(), 1);
        // The answer is stored as a number and request 2 moves from state 6 to 7.
        QCOMPARE(road.find(2)->row.value("IsTimely").toInt(), isTimely.toInt());
        QCOMPARE(road.find(2)->row.value("ServiceState").toInt(), 7);
    }
};

QTEST_MAIN(TestServiceDispatch)
#include "tst_servicedispatch.moc"
