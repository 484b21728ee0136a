/*
 * Checks that the approvals road stamps a new message, decision or approval with the clock given
 * to setNow, or with the system's current time when none is given, while a seeded thread keeps its
 * seeded time. Each row builds a fresh SampleContext from the sample data folder and opens a
 * worker session and a manager session. It posts one action through road.reply, then reads the
 * stamp back through a listing action. The post helper puts the session into the JSON body, and
 * parsed turns a reply into a JSON object.
 */
#include "sample-server/SampleRoad.h"
#include "sample-server/roads/ApprovalsRoad.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// The worker sends messages and new approvals below; the manager sends the decision.
const QString kWorker = QStringLiteral("13900000001");
const QString kManager = QStringLiteral("13900000003");

QString dataFolder()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR) + QStringLiteral("/../sample-server/data");
}

// The body is taken by value so Session can be added to it; an action such as "UserApprovalMsg"
// becomes the path "services/UserApprovalMsg.ashx".
FixtureRequest post(const QString& action, QJsonObject body, const QString& session)
{
    body.insert(QStringLiteral("Session"), session);
    FixtureRequest r;
    r.method = QStringLiteral("POST");
    r.path = QStringLiteral("services/%1.ashx").arg(action);
    r.isJson = true;
    r.json = body;
    return r;
}

// An empty optional, or a body that is not a JSON object, gives an empty object, so the isSuccess
// check fails as 0 instead of dereferencing nothing.
QJsonObject parsed(const std::optional<FixtureReply>& reply)
{
    return reply ? QJsonDocument::fromJson(reply->body).object() : QJsonObject();
}
} // namespace

// What the approvals road writes and sends is stamped with the time it was sent, by the server's clock;
// what the demo starts with keeps its own times.
class TestApprovalsRoad : public QObject
{
    Q_OBJECT

private slots:
    void whatIsSentCarriesItsTime_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QDateTime>("clock"); // invalid: the system's
        const QDateTime morning(QDate(2027, 3, 4), QTime(8, 5));
        const QDateTime evening(QDate(2027, 3, 4), QTime(21, 47));
        // Three kinds times three clocks make nine rows: two fixed times at different hours, plus
        // an invalid one that leaves the road on the system clock.
        for (const char* what : {"message", "decision", "approval"}) {
            QTest::addRow("%s, morning", what) << QString(what) << morning;
            QTest::addRow("%s, evening", what) << QString(what) << evening;
            QTest::addRow("%s, system clock", what) << QString(what) << QDateTime();
        }
    }
    void whatIsSentCarriesItsTime()
    {
        QFETCH(QString, what);
        QFETCH(QDateTime, clock);
        SampleContext context(dataFolder());
        ApprovalsRoad road;
        // Only a valid clock reaches setNow, so the invalid rows test the road's default clock.
        if (clock.isValid())
            road.setNow(clock);
        const QString worker = context.openSession(kWorker);
        const QString manager = context.openSession(kManager);
        // Minute precision with zero-padded fields ordered from year to minute, so plain string
        // comparison of before, stamp and after orders them in time.
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
        const QString before = QDateTime::currentDateTime().toString(format);

        QJsonObject reply;
        if (what == QLatin1String("message"))
            reply = parsed(
                road.reply(post("UserApprovalMsg", {{"AuditID", 101}, {"AuditMes", "好"}}, worker), context));
        else if (what == QLatin1String("decision"))
            reply = parsed(road.reply(
                post("UserApprovalAffairs",
                     {{"AuditID", 101}, {"NowFLOWNodeID", 31}, {"State", 1}, {"AuditMes", "同意"}}, manager),
                context));
        else
            reply = parsed(
                road.reply(post("AddApproval", {{"FLOWID", 1}, {"AuditName", "新的报销"}}, worker), context));
        QCOMPARE(reply.value("isSuccess").toInt(), 1);

        QString stamped;
        // The test takes the new approval as the first row of the worker's AlreadyWork 3 list.
        // Message and decision both add to thread 101, whose last entry is taken as the newest.
        if (what == QLatin1String("approval")) {
            const QJsonArray mine =
                parsed(road.reply(post("GetUserApproval", {{"AlreadyWork", 3}}, worker), context))
                    .value("Data")
                    .toArray();
            QCOMPARE(mine.first().toObject().value("AuditName").toString(), QStringLiteral("新的报销"));
            stamped = mine.first().toObject().value("CreateTime").toString();
        } else {
            const QJsonArray thread =
                parsed(road.reply(post("GetApprovalMesList", {{"AuditID", 101}}, worker), context))
                    .value("Data")
                    .toArray();
            stamped = thread.last().toObject().value("MesTime").toString();
        }
        const QString after = QDateTime::currentDateTime().toString(format);
        if (clock.isValid()) {
            QCOMPARE(stamped, clock.toString(format));
        } else {
            // Bracketing between before and after still holds when a minute boundary passes during
            // the calls.
            QVERIFY2(before <= stamped && stamped <= after, qPrintable(stamped));
        }

        // The demo's own thread keeps the time it was seeded with.
        const QJsonArray seeded =
            parsed(road.reply(post("GetApprovalMesList", {{"AuditID", 103}}, worker), context))
                .value("Data")
                .toArray();
        // No row touches thread 103, so its first message must show its seeded time whatever clock
        // was set.
        QCOMPARE(seeded.first().toObject().value("MesTime").toString(), QStringLiteral("2026-12-05 16:40"));
    }
};

QTEST_MAIN(TestApprovalsRoad)
#include "tst_approvalsroad.moc"
