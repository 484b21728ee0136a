#include "tests/support/RawHttp.h"
#include "tests/support/SampleServerProcess.h"
#include "tests/support/SampleSignIn.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
using SampleSignIn::Kind;

QString sourceData()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR) + QStringLiteral("/../sample-server/data");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool looksIssued(const QString& session)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    return hex.match(session).hasMatch();
}
} // namespace

// Sessions of the sample server as the demo runs it: a sign-in issues a new random one, no session written
// in a data file works without it, and a password change or reset ends the account's sessions.
class TestSampleSessions : public QObject
{
    Q_OBJECT

    // A server of the test's own, and one on the demo's data as `./run demo` starts it, for the whole run.
    SampleServerProcess m_server;
    SampleServerProcess m_demo;
    SampleServerProcess* m_current = &m_server;

    QJsonObject post(const QByteArray& path, const QJsonObject& body)
    {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const RawHttp::Answer answer =
            RawHttp::exchange(m_current->port(),
                              "POST /" + path +
                                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                  "Content-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(json.size()) + "\r\n\r\n" + json,
                              kWaitMs);
        return QJsonDocument::fromJson(answer.body).object();
    }

    // What an action that needs the account answers to `session`: 1 when it went through, -2 "请先登录".
    int probe(const QString& session, Kind kind)
    {
        const QByteArray action =
            kind == Kind::Staff ? "services/GetVillageAccess.ashx" : "services/GetMyFamilyList.ashx";
        return post(action, {{"Session", session}}).value("isSuccess").toInt(99);
    }

    QString signIn(const QString& phone, Kind kind, const QString& password = QStringLiteral("123456"))
    {
        return SampleSignIn::session(m_current->port(), phone, kind, password);
    }

private slots:
    void initTestCase() { QVERIFY2(m_demo.start(), qPrintable(m_demo.errorString())); }
    void init() { m_current = &m_server; }
    void cleanup() { m_server.stop(); }
    void cleanupTestCase() { m_demo.stop(); }

    // A data folder whose canned sign-in names a session: without the option the server never takes it,
    // with it (what tests that script their accounts use) it does.
    void aSessionWrittenInTheDataWorksOnlyWhenFixed_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("before");
        QTest::newRow("as the demo runs") << QStringList() << -2;
        QTest::newRow("fixed sessions") << QStringList{"--fixed-sessions"} << 1;
    }
    void aSessionWrittenInTheDataWorksOnlyWhenFixed()
    {
        QFETCH(QStringList, options);
        QFETCH(int, before);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(dir.filePath("services/AdminGetUser.ashx/13900000003.json"),
                          R"({"isSuccess":1,"Session":"written-in-the-file","Data":{"UserID":"13900000003",)"
                          R"("UserPwd":"123456","ModuleList":[{"RowID":"24"}]}})"));
        QVERIFY(writeFile(dir.filePath("services/GetVillageAccess.ashx/13900000003.json"),
                          R"({"isSuccess":1,"Data":[{"VillageID":"7"}]})"));
        QVERIFY2(m_server.start(options, dir.path()), qPrintable(m_server.errorString()));

        QCOMPARE(probe("written-in-the-file", Kind::Staff), before);
        const QString session = signIn("13900000003", Kind::Staff);
        QCOMPARE(probe(session, Kind::Staff), 1);
        if (options.isEmpty()) {
            QVERIFY(looksIssued(session));
            // Still not the file's after a sign-in.
            QCOMPARE(probe("written-in-the-file", Kind::Staff), -2);
        } else {
            QCOMPARE(session, QStringLiteral("written-in-the-file"));
        }
    }

    // Every demo account of the README signs in on the demo's data with a session of its own, new at
    // every sign-in; whatever session the data files name does nothing.
    void demoAccountsSignInWithIssuedSessions_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("staff");
        for (const char* phone : {"13800000001", "13800000003"})
            QTest::newRow(phone) << QString(phone) << false;
        for (const char* phone : {"13900000001", "13900000002", "13900000003", "13900000004", "13900000007"})
            QTest::newRow(phone) << QString(phone) << true;
    }
    void demoAccountsSignInWithIssuedSessions()
    {
        QFETCH(QString, phone);
        QFETCH(bool, staff);
        const Kind kind = staff ? Kind::Staff : Kind::Resident;
        m_current = &m_demo;

        // The session an older build named in the data settles a repair no more, whoever signed in before.
        QCOMPARE(post("services/PaymentRepairService.ashx",
                      {{"Session", "demo-session-staff-3"}, {"ServiceID", 17}, {"GatherTime", "2026-11"}})
                     .value("isSuccess")
                     .toInt(),
                 -2);
        // Nor does any the files name now.
        QDirIterator files(sourceData() + "/services", {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString written =
                QJsonDocument::fromJson(file.readAll()).object().value("Session").toString();
            if (!written.isEmpty())
                QCOMPARE(probe(written, kind), -2);
        }

        const QJsonObject reply = SampleSignIn::reply(m_demo.port(), phone, kind);
        QCOMPARE(reply.value("isSuccess").toInt(), 1);
        QCOMPARE(reply.value("Data").toObject().value("UserID").toString(), phone);
        const QString first = reply.value("Session").toString();
        QVERIFY2(looksIssued(first), qPrintable(first));
        const QString second = signIn(phone, kind);
        QVERIFY(looksIssued(second));
        QVERIFY(second != first);
        QCOMPARE(probe(first, kind), 1);
        QCOMPARE(probe(second, kind), 1);
        QCOMPARE(signIn(phone, kind, "654321"), QString());
    }

    // A password change signs out every other holder of the account's sessions (the session that changed
    // it goes on, as the app stays signed in); a reset, made without a session, ends them all. Only the new
    // password signs in afterwards.
    void passwordChangeAndResetEndSessions_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("changed in the user centre") << false;
        QTest::newRow("reset with the SMS code") << true;
    }
    void passwordChangeAndResetEndSessions()
    {
        QFETCH(bool, reset);
        const QString phone = QStringLiteral("13800000001");
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        const QString mine = signIn(phone, Kind::Resident);
        const QString elsewhere = signIn(phone, Kind::Resident);
        QCOMPARE(probe(mine, Kind::Resident), 1);
        QCOMPARE(probe(elsewhere, Kind::Resident), 1);
        // Another account's session is no business of this change.
        const QString neighbour = signIn("13800000003", Kind::Resident);

        if (reset) {
            QCOMPARE(post("sms/verify", {{"phone", phone}, {"zone", "86"}, {"code", "246810"}})
                         .value("result")
                         .toString(),
                     QStringLiteral("right"));
            QCOMPARE(post("services/ResetUserPwd.ashx", {{"UserTel", phone}, {"UserPwd", "fresh789"}})
                         .value("isSuccess")
                         .toInt(),
                     1);
        } else {
            QCOMPARE(post("services/UpdateUserPwd.ashx",
                          {{"Session", mine}, {"oldPwd", "123456"}, {"UserPwd", "fresh789"}})
                         .value("isSuccess")
                         .toInt(),
                     1);
        }
        QCOMPARE(probe(elsewhere, Kind::Resident), -2);
        QCOMPARE(probe(mine, Kind::Resident), reset ? -2 : 1);
        QCOMPARE(probe(neighbour, Kind::Resident), 1);
        QCOMPARE(signIn(phone, Kind::Resident), QString());
        const QString fresh = signIn(phone, Kind::Resident, "fresh789");
        QVERIFY(looksIssued(fresh));
        QCOMPARE(probe(fresh, Kind::Resident), 1);
    }
};

QTEST_MAIN(TestSampleSessions)
#include "tst_samplesessions.moc"
