/*
 * Checks the sample server's finance actions against a data folder that initTestCase writes once
 * into a temporary directory. The folder holds a canned sign-in reply granting module 24 in
 * estates 7 and 9, and 26 seeded requests in the service road's file. Each test builds its own
 * SampleData from that folder with fixed sessions. Every refusal row expects the settled list to
 * hold only 26, so none of them may see the settlement made in pagesAndSettles. The call helper
 * speaks as the canned session in estate 7, and page reduces one page of the waiting or settled
 * list to its ServiceIDs.
 */
#include "sample-server/SampleData.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The sessions that the canned sign-in replies of this test's data name are known from the start.
constexpr auto kFixedSessions = SampleContext::Sessions::Fixed;
// Both paths are relative, in the same services/<action>.ashx form as the files written into the
// data folder.
const QString listPath = QStringLiteral("services/FinanceGetUserRepairList.ashx");
const QString payPath = QStringLiteral("services/PaymentRepairService.ashx");

// State 5 is completed, 4 not completed and 6 settled, as initTestCase's comment counts them;
// category defaults to 1, and 2 marks the complaint. The content text carries the state number.
QJsonObject seed(qint64 village, qint64 state, const QString& completeTime, qint64 category = 1)
{
    return QJsonObject{{"Account", "13800000008"},
                       {"Category", category},
                       {"VillageID", village},
                       {"Row", QJsonObject{{"ServiceContent", QStringLiteral("请求%1").arg(state)},
                                           {"ServiceState", state},
                                           {"CompleteTime", completeTime}}}};
}

FixtureRequest post(const QString& path, const QJsonObject& body)
{
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = path;
    r.isJson = true;
    r.json = body;
    return r;
}
} // namespace

// The finance actions of the sample server: completed repairs of the estate wait for settlement, page by
// page; a settlement with a valid month moves one to the settled list, once.
class TestFinanceRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A failing QVERIFY here returns only from this helper, but the failure is still recorded
    // against the calling test. mkpath first creates parent folders such as
    // services/AdminGetUser.ashx.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Every call carries the session of the canned sign-in reply and estate 7, whatever the caller
    // passed for those keys.
    static QJsonObject call(const SampleData& data, const QString& path, QJsonObject body)
    {
        body.insert("Session", "s-fin");
        body.insert("VillageID", "7");
        return QJsonDocument::fromJson(data.reply(post(path, body)).body).object();
    }

    static QList<qint64> ids(const QJsonObject& reply)
    {
        QList<qint64> list;
        for (const QJsonValue& row : reply.value("Data").toArray())
            list << qint64(row.toObject().value("ServiceID").toDouble());
        return list;
    }

    // Type 0 lists requests waiting for settlement and Type 1 settled ones, as the checks below
    // rely on; every field is sent as a string.
    static QList<qint64> page(const SampleData& data, int type, int index)
    {
        return ids(call(
            data, listPath,
            {{"IsComplete", "2"}, {"Type", QString::number(type)}, {"PageIndex", QString::number(index)}}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settles (module 24) in estates 7 and 9.
        write("services/AdminGetUser.ashx/13900000003.json",
              R"({"isSuccess":1,"Session":"s-fin","Data":{"UserID":"13900000003","UserName":"孙经理",)"
              R"("ModuleList":[{"RowID":"24"}]}})");
        write("services/GetVillageAccess.ashx/13900000003.json",
              R"({"isSuccess":1,"Data":[{"VillageID":"7"},{"VillageID":"9"}]})");
        // Ids from 1 in file order: 1 to 22 completed in estate 7; 23 completed elsewhere; 24 not completed;
        // 25 a completed complaint; 26 settled.
        QJsonArray requests;
        // 22 completed requests in estate 7 fill one page of 20 and leave two for the second page.
        for (int i = 0; i < 22; ++i)
            requests << seed(7, 5, "2026-12-05 16:20");
        requests << seed(9, 5, "2026-12-05 16:20") << seed(7, 4, "") << seed(7, 5, "2026-12-05 16:20", 2)
                 << seed(7, 6, "2026-12-05 16:20");
        write("roads/ServiceRoad.json", QJsonDocument(QJsonObject{{"requests", requests}}).toJson());
    }

    void pagesAndSettles()
    {
        // Fixed sessions make the canned session known without signing in first.
        const SampleData data(m_dir.path(), {}, kFixedSessions);
        QList<qint64> first = page(data, 0, 1);
        QCOMPARE(first.size(), 20);
        // Newest first, page 1 runs from 22 down to 3 and page 2 holds 2 and 1. Requests 23
        // (estate 9), 24 (not completed), 25 (complaint) and 26 (settled) never appear here.
        QCOMPARE(first.first(), qint64(22)); // newest first
        QCOMPARE(page(data, 0, 2), (QList<qint64>{2, 1}));
        QVERIFY(page(data, 0, 3).isEmpty());
        // At the start only request 26 is settled.
        QCOMPARE(page(data, 1, 1), QList<qint64>{26});

        // A month in yyyy-MM form settles waiting request 5; it then follows 26 in the settled
        // list and leaves the waiting list.
        const QJsonObject settled = call(data, payPath, {{"ServiceID", "5"}, {"GatherTime", "2015-03"}});
        QCOMPARE(settled.value("isSuccess").toInt(), 1);
        QCOMPARE(page(data, 1, 1), (QList<qint64>{26, 5}));
        QVERIFY(!page(data, 0, 1).contains(5));
        // The detail shows state 6, the month sent, and the settling user's id and name taken from
        // the canned sign-in reply.
        const QJsonObject detail = call(data, "services/GetServiceRepairDetail.ashx", {{"ServiceID", "5"}});
        const QJsonObject row = detail.value("Data").toArray().at(0).toObject();
        QCOMPARE(row.value("ServiceState").toInt(), 6);
        QCOMPARE(row.value("GatherTime").toString(), QString("2015-03"));
        QCOMPARE(row.value("GatherUserID").toString(), QString("13900000003"));
        QCOMPARE(row.value("GatherUserName").toString(), QString("孙经理"));
    }

    // Each row gives a request id, a month and the expected Result text. Request 23 lies in estate
    // 9 while calls are made for estate 7. The complaint and an unknown id get the same answer.
    // The month rows use waiting request 3 with an empty month, a full day and month 13.
    void refusals_data()
    {
        QTest::addColumn<QString>("serviceId");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("result");
        QTest::newRow("already settled") << "26"
                                         << "2026-12"
                                         << "该报修单现在不能结单";
        QTest::newRow("not completed") << "24"
                                       << "2026-12"
                                       << "该报修单现在不能结单";
        QTest::newRow("another estate") << "23"
                                        << "2026-12"
                                        << "没有操作权限";
        QTest::newRow("a complaint") << "25"
                                     << "2026-12"
                                     << "报修单不存在";
        QTest::newRow("unknown") << "99"
                                 << "2026-12"
                                 << "报修单不存在";
        QTest::newRow("no month") << "3"
                                  << ""
                                  << "收款时间不正确";
        QTest::newRow("a day") << "3"
                               << "2026-12-01"
                               << "收款时间不正确";
        QTest::newRow("month 13") << "3"
                                  << "2026-13"
                                  << "收款时间不正确";
    }

    void refusals()
    {
        QFETCH(QString, serviceId);
        QFETCH(QString, month);
        QFETCH(QString, result);
        const SampleData data(m_dir.path(), {}, kFixedSessions);
        const QJsonObject reply = call(data, payPath, {{"ServiceID", serviceId}, {"GatherTime", month}});
        QCOMPARE(reply.value("isSuccess").toInt(), 0);
        QCOMPARE(reply.value("Result").toString(), result);
        // An unchanged settled list shows the refusal settled nothing.
        QCOMPARE(page(data, 1, 1), QList<qint64>{26});
    }
};

QTEST_MAIN(TestFinanceRoad)
#include "tst_financeroad.moc"
