/*
 * Exercises the sample server's complaint actions in process, with no network. Each request is
 * built as a JSON POST FixtureRequest and answered by SampleData::reply, and each test builds its
 * own SampleData on the shipped data folder. Sessions come from a sign-in made inside the same
 * SampleData, and firstOfCategory reads the office's list for estate 7 to see what filing or
 * assigning left behind.
 */
#include "sample-server/SampleData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// signIn tells the two demo accounts apart by comparing against this one, so any other account
// signs in through the staff action.
const QString resident = QStringLiteral("13800000001");
const QString office = QStringLiteral("13900000001");

// No Session is added here; callers put it in the body themselves.
FixtureRequest post(const QString& path, QJsonObject body)
{
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = path;
    r.isJson = true;
    r.json = body;
    return r;
}

QJsonObject ask(const SampleData& data, const QString& path, const QJsonObject& body)
{
    // A body that is not a JSON object parses to an empty object, so isSuccess then reads 0 and
    // strings read empty.
    return QJsonDocument::fromJson(data.reply(post(path, body)).body).object();
}

// The session a sign-in of the demo account gives on `data`.
QString signIn(const SampleData& data, const QString& account)
{
    const QString action = account == resident ? "services/GetUser.ashx" : "services/AdminGetUser.ashx";
    // Both accounts use the demo password; a refused sign-in gives an empty session, which later
    // actions will not accept.
    return ask(data, action, {{"UserID", account}, {"UserPwd", "123456"}}).value("Session").toString();
}

// The first seeded request of the category in the office list of estate 7.
QJsonObject firstOfCategory(const SampleData& data, int category)
{
    // The office signs in again on every call, so each lookup stands on its own.
    const QJsonObject list = ask(
        data, "services/GetUserServiceList.ashx",
        {{"Session", signIn(data, office)}, {"VillageID", "7"}, {"ServiceType", QString::number(category)}});
    // Only the first row is taken, so both tests depend on the row they affect being listed first
    // for its category.
    return list.value("Data").toArray().first().toObject();
}
} // namespace

// The sample server's complaint actions on the shared request life: the types, the complaint form and the
// office's assignment, with what each refuses.
class TestServiceComplaints : public QObject
{
    Q_OBJECT

    QString m_data = QStringLiteral(QT_TESTCASE_SOURCEDIR) + "/../sample-server/data";

private slots:
    void complaintFormFilesARequestOfTheOffice()
    {
        const SampleData data(m_data);
        const QString session = signIn(data, resident);
        const QJsonArray types =
            ask(data, "services/GetViewType.ashx", {{"Session", session}}).value("Data").toArray();
        // Must not be empty, since the first type is used to file below.
        QVERIFY(!types.isEmpty());
        const QJsonObject unknown = ask(data, "services/AddUserView.ashx",
                                        {{"Session", session}, {"ViewType", "99"}, {"ViewContents", "x"}});
        // Type 99 is not among the listed types, so the form is refused with 0.
        QCOMPARE(unknown.value("isSuccess").toInt(), 0);
        const QJsonObject filed =
            ask(data, "services/AddUserView.ashx",
                {{"Session", session},
                 {"ViewType", QString::number(types.first().toObject().value("ViewTypeID").toInt())},
                 {"ViewUserName", "王建国"},
                 {"ViewContents", "\n"},
                 {"VillageID", "7"}});
        // A content of only a newline is accepted and must come back unchanged below, with
        // HouseInfo filled in although the form sent none.
        QCOMPARE(filed.value("isSuccess").toInt(), 1);
        const QJsonObject row = firstOfCategory(data, 2);
        QCOMPARE(row.value("ServiceContent").toString(), QString("\n"));
        QCOMPARE(row.value("HouseInfo").toString(), QString("翠湖花园3号楼2单元"));
    }

    // Worker ids are joined with '#'; on success BillingUserName lists the names in the order the
    // ids were given, joined with '、'. The refusals are a resident acting, no ids, one unknown id
    // among known ones, and category 1.
    void assignment_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<int>("success");
        QTest::addColumn<QString>("names");
        QTest::newRow("two workers") << office << 2 << "13900000006#13900000002" << 1 << "李师傅、钱师傅";
        QTest::newRow("a consultation") << office << 3 << "13900000005" << 1 << "孙师傅";
        QTest::newRow("by a resident") << resident << 2 << "13900000006" << 0 << "";
        QTest::newRow("no workers") << office << 2 << "" << 0 << "";
        QTest::newRow("unknown worker") << office << 2 << "13900000006#77" << 0 << "";
        QTest::newRow("a repair") << office << 1 << "13900000006" << 0 << "";
    }

    void assignment()
    {
        QFETCH(QString, account);
        QFETCH(int, category);
        QFETCH(QString, ids);
        QFETCH(int, success);
        QFETCH(QString, names);
        const SampleData data(m_data);
        // Kept whole so a refusal can be checked as leaving the row identical.
        const QJsonObject before = firstOfCategory(data, category);
        const QString id = QString::number(before.value("ServiceID").toInt());
        const QJsonObject reply =
            ask(data, "services/BillingGeneralService.ashx",
                {{"Session", signIn(data, account)}, {"ServiceID", id}, {"WorkerIDs", ids}});
        QCOMPARE(reply.value("isSuccess").toInt(), success);
        const QJsonObject after = firstOfCategory(data, category);
        // The same request must still be first, so before and after describe one row.
        QCOMPARE(after.value("ServiceID"), before.value("ServiceID"));
        if (success) {
            // A successful assignment moves the request to state 3.
            QCOMPARE(after.value("ServiceState").toInt(), 3);
            QCOMPARE(after.value("BillingUserName").toString(), names);
        } else {
            QCOMPARE(after, before);
        }
    }
};

QTEST_MAIN(TestServiceComplaints)
#include "tst_servicecomplaints.moc"
