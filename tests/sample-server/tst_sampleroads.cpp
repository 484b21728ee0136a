/*
 * Checks SampleData and its roads in-process, without a server. Canned reply files are written to
 * a temporary folder. A CountingRoad registered with KESTRUNE_SAMPLE_ROAD counts calls per
 * signed-in account. An action added with KESTRUNE_SERVICE_ACTION changes a repair request that
 * the service road stores. The tests show that copies of a SampleData share road state while a
 * separately built one starts at zero, that the account comes only from a session named by a
 * canned sign-in reply, and that paths no road takes fall through to the canned files.
 */
#include "sample-server/SampleData.h"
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
// A road of the test's own: counts the calls of one action per account and answers everything else with
// nothing, so the canned files answer.
class CountingRoad : public SampleRoad
{
public:
    // Takes only services/Count.ashx and returns nullopt for any other path, which leaves that
    // request to others. The account is resolved from the request's session through context.
    // Without an account the reply is a failure with code -2; otherwise the account's counter goes
    // up and is returned with the account.
    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override
    {
        if (request.path != QLatin1String("services/Count.ashx"))
            return std::nullopt;
        const QString account = context.account(request);
        if (account.isEmpty())
            return SampleContext::failure(QStringLiteral("请先登录"), -2);
        // Pre-increment on a missing key starts from a default 0, so the first call for an account
        // answers 1.
        const int n = ++m_counts[account];
        return SampleContext::success(QJsonObject{{"Account", account}, {"Count", n}});
    }

private:
    // Call counts keyed by account, kept across requests; accountsAndState shows copies of a
    // SampleData see the same counts.
    QHash<QString, int> m_counts;
};
KESTRUNE_SAMPLE_ROAD(CountingRoad);

// A later step of the request life, added from outside the service road: it reads and changes the requests
// the road keeps.
FixtureReply closeRequest(ServiceRoad& road, const ServiceRoad::Call& call)
{
    // The ID field is turned into an integer by ServiceRoad::integer and looked up among the
    // stored requests. find returns a pointer into the road's storage, so the change below is seen
    // by later requests.
    ServiceRoad::Request* request = road.find(ServiceRoad::integer(call.fields.value("ServiceID")));
    if (!request)
        return SampleContext::failure(QStringLiteral("报修单不存在"));
    // Sets state 7 on the stored row; GetServiceRepairDetail later reports it.
    request->row.insert("ServiceState", 7);
    // Answers with the caller's account as Data, which the test compares.
    return SampleContext::success(call.account);
}
// Registers the function for this path. The test shows a request without a session gets -2 and
// does not reach it.
KESTRUNE_SERVICE_ACTION("services/TestClose.ashx", closeRequest);

// A POST whose fields come as a JSON object.
FixtureRequest post(const QString& path, const QJsonObject& body)
{
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = path;
    r.isJson = true;
    r.json = body;
    return r;
}

// A POST whose fields come as form pairs, with isJson left at its default.
FixtureRequest form(const QString& path, const QList<QPair<QString, QString>>& fields)
{
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = path;
    r.formFields = fields;
    return r;
}

// Reply body as a JSON object; a body that is not an object gives an empty one.
QJsonObject parsed(const FixtureReply& reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}
} // namespace

// Roads keep state across requests and copies of the data, and learn the account from the session of the
// canned sign-in replies.
class TestSampleRoads : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a file under the temporary folder, making its parent folders. A failed QVERIFY here
    // returns only from this helper, not from the calling slot.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Canned sign-in replies filed under account names: session s-one then means 13800000001,
        // and s-staff means 13900000002.
        write(
            "services/GetUser.ashx/13800000001.json",
            R"({"isSuccess":1,"Session":"s-one","Data":{"OwnerList":[{"HouseID":"1201","VillageID":"7"}]}})");
        write("services/AdminGetUser.ashx/13900000002.json",
              R"({"isSuccess":1,"Session":"s-staff","Data":{}})");
        // A canned reply for a path no road takes.
        write("services/Other.ashx.json", R"({"isSuccess":1,"Result":"canned","Data":""})");
    }

    void accountsAndState()
    {
        const SampleData data(m_dir.path(), {}, kFixedSessions);
        // Copied before any request, yet both see one counter.
        const SampleData copy = data;
        QJsonObject a = parsed(data.reply(post("services/Count.ashx", {{"Session", "s-one"}})));
        QCOMPARE(a.value("Data").toObject().value("Account").toString(), QString("13800000001"));
        QCOMPARE(a.value("Data").toObject().value("Count").toInt(), 1);
        // A copy shares the state; a form body names its session the same way.
        a = parsed(copy.reply(form("services/Count.ashx", {{"Session", "s-one"}})));
        QCOMPARE(a.value("Data").toObject().value("Count").toInt(), 2);
        QCOMPARE(parsed(copy.reply(post("services/Count.ashx", {{"Session", "s-staff"}})))
                     .value("Data")
                     .toObject()
                     .value("Account")
                     .toString(),
                 QString("13900000002"));
        // An unknown session is nobody, whatever "UserID" the request names.
        QCOMPARE(
            parsed(data.reply(post("services/Count.ashx", {{"Session", "x"}, {"UserID", "13800000001"}})))
                .value("isSuccess")
                .toInt(),
            -2);
        QCOMPARE(parsed(data.reply(post("services/Count.ashx", {}))).value("isSuccess").toInt(), -2);
        // A separate data object starts afresh.
        const SampleData other(m_dir.path(), {}, kFixedSessions);
        // Count 1 here, after two counted s-one calls on data and its copy, shows the state
        // belongs to one data object and its copies.
        QCOMPARE(parsed(other.reply(post("services/Count.ashx", {{"Session", "s-one"}})))
                     .value("Data")
                     .toObject()
                     .value("Count")
                     .toInt(),
                 1);
    }

    void serviceActionsAddedFromOtherFiles()
    {
        const SampleData data(m_dir.path(), {}, kFixedSessions);
        // HouseID 1201 and VillageID 7 match the OwnerList in the s-one sign-in reply.
        QCOMPARE(parsed(data.reply(post("services/AddUserService.ashx", {{"Session", "s-one"},
                                                                         {"ServiceContent", "漏水"},
                                                                         {"ServiceType", 1},
                                                                         {"HouseID", "1201"},
                                                                         {"VillageID", 7}})))
                     .value("isSuccess")
                     .toInt(),
                 1);
        const QJsonArray mine =
            parsed(data.reply(post("services/GetSelfServiceList.ashx", {{"Session", "s-one"}})))
                .value("Data")
                .toArray();
        // The new request is the only one this account has.
        QCOMPARE(mine.size(), 1);
        const qint64 id = mine.first().toObject().value("ServiceID").toInteger();
        // Without a session the action is not called.
        QCOMPARE(parsed(data.reply(post("services/TestClose.ashx", {{"ServiceID", id}})))
                     .value("isSuccess")
                     .toInt(),
                 -2);
        // A signed-in caller with an ID the road does not hold reaches closeRequest's not-found
        // failure.
        QCOMPARE(
            parsed(data.reply(post("services/TestClose.ashx", {{"Session", "s-staff"}, {"ServiceID", 999}})))
                .value("Result")
                .toString(),
            QString("报修单不存在"));
        const QJsonObject closed =
            parsed(data.reply(post("services/TestClose.ashx", {{"Session", "s-staff"}, {"ServiceID", id}})));
        // closeRequest answers the caller's account, here the one behind s-staff.
        QCOMPARE(closed.value("Data").toString(), QString("13900000002"));
        const QJsonObject detail = parsed(data.reply(
            post("services/GetServiceRepairDetail.ashx", {{"Session", "s-one"}, {"ServiceID", id}})));
        // The state 7 set by closeRequest is visible to the road's own detail action.
        QCOMPARE(detail.value("Data").toArray().first().toObject().value("ServiceState").toInt(), 7);
    }

    void cannedFilesAnswerWhatNoRoadTakes()
    {
        const SampleData data(m_dir.path(), {}, kFixedSessions);
        // No road takes Other.ashx, so the canned file from initTestCase answers even though a
        // session is given.
        const FixtureReply reply = data.reply(post("services/Other.ashx", {{"Session", "s-one"}}));
        QCOMPARE(parsed(reply).value("Result").toString(), QString("canned"));
        QVERIFY(reply.contentType.startsWith("application/json"));
    }
};

QTEST_GUILESS_MAIN(TestSampleRoads)
#include "tst_sampleroads.moc"
