/*
 * Starts one sample server process on a temporary data folder for the whole test case and drives
 * it with raw HTTP. POST actions answer from JSON files, either per account or in rotation, and
 * GET serves files under data/static. Paths or accounts that lead outside those folders, whether
 * directly, encoded, or through symbolic links, get a failure envelope or 404. All slots share the
 * running server and its state, and they run in declaration order. The rotation check needs the
 * rotating file unused, the log check reads output from earlier requests, and stopsOnSigterm ends
 * the process before cleanupTestCase.
 */
#include "tests/support/RawHttp.h"
#include "tests/support/SampleServerProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Wait limit shared with the test support code.
constexpr int kWaitMs = TestWaits::kLimitMs;

using RawHttp::Answer;

// Creates the parent folders and writes the whole file; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// The sample server as the demo runs it: a separate process answering from a data folder.
class TestSampleServer : public QObject
{
    Q_OBJECT

private:
    // Holds data/ and, beside it, files the server must never serve.
    QTemporaryDir m_dir;
    SampleServerProcess m_server;
    quint16 m_port = 0;
    // Server output gathered across the retries of the log test.
    QByteArray m_log;

    QString dataDir() const { return m_dir.filePath("data"); }

    // Raw HTTP, so that paths reach the server exactly as written ("..", "%2e%2e").
    Answer exchange(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                    const QByteArray& contentType = "application/json")
    {
        QByteArray request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        // Content headers go on every POST, with length 0 when the body is empty, and on other
        // methods only when a body is given.
        if (!body.isEmpty() || method == "POST") {
            request += "Content-Type: " + contentType +
                       "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        }
        return RawHttp::exchange(m_port, request + "\r\n" + body, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Files in the temporary folder root, outside data/, that the path checks aim at. Every
        // answer is checked not to contain their "outside" marker.
        QVERIFY(writeFile(m_dir.filePath("secret.json"), R"({"isSuccess":1,"Result":"outside"})"));
        QVERIFY(writeFile(m_dir.filePath("secret.txt"), "outside the data folder"));
        QVERIFY(writeFile(dataDir() + "/services/GetUser.ashx.json",
                          R"({"isSuccess":1,"Data":{"Name":"张三"}})"));
        // Three replies in a list; requests get them in order and then start again.
        QVERIFY(writeFile(dataDir() + "/services/GetNotReadAmount.ashx.rotate.json",
                          R"([{"isSuccess":1,"Data":{"Amount1":1}},{"isSuccess":1,"Data":{"Amount1":2}},)"
                          R"({"isSuccess":1,"Data":{"Amount1":0}}])"));
        // A rotating list that is not a list leaves the path to its plain reply.
        QVERIFY(writeFile(dataDir() + "/services/GetUser.ashx.rotate.json", R"({"isSuccess":1})"));
        // Per-account reply, chosen when the UserID field names 13800000001.
        QVERIFY(writeFile(dataDir() + "/services/GetUser.ashx/13800000001.json",
                          R"({"isSuccess":1,"Session":"s-li","Data":{"Name":"李四"}})"));
        // Reachable only by walking out of the action's folder.
        QVERIFY(writeFile(dataDir() + "/services/secret.json", R"({"isSuccess":1,"Result":"outside"})"));
        QVERIFY(writeFile(dataDir() + "/static/images/a.png", QByteArray("\x89PNG\r\n\x1a\nbytes", 13)));
        QVERIFY(writeFile(dataDir() + "/static/mobile/link.aspx", "<html>页面</html>"));
        // Symbolic links inside static/ to a file and to a folder outside data/; GET through
        // either must answer 404.
        QVERIFY(QFile::link(m_dir.filePath("secret.txt"), dataDir() + "/static/leak.txt"));
        QVERIFY(QFile::link(m_dir.path(), dataDir() + "/static/up"));

        // Its canned sign-in names the session "s-li" that the requests below carry.
        QVERIFY2(m_server.start({"--fixed-sessions"}, dataDir()), qPrintable(m_server.errorString()));
        m_port = m_server.port();
    }

    void postAnswersTheActionsJsonFile()
    {
        // The body names account 1, which has no file of its own, so the action's plain file
        // answers.
        const Answer a = exchange("POST", "/services/GetUser.ashx", R"({"UserID":"1","UserPwd":"p"})");
        QCOMPARE(a.status, 200);
        QVERIFY(a.contentType.startsWith("application/json"));
        QCOMPARE(QJsonDocument::fromJson(a.body).object().value("Data").toObject().value("Name").toString(),
                 QString("张三"));
    }

    void rotatingRepliesAnswerInTurnAndStartOver()
    {
        QList<int> counters;
        for (int i = 0; i < 4; ++i) {
            const Answer a = exchange("POST", "/services/GetNotReadAmount.ashx", R"({"Session":"s-li"})");
            QCOMPARE(a.status, 200);
            QVERIFY(a.contentType.startsWith("application/json"));
            const QJsonObject reply = QJsonDocument::fromJson(a.body).object();
            QCOMPARE(reply.value("isSuccess").toInt(), 1);
            counters << reply.value("Data").toObject().value("Amount1").toInt(-1);
        }
        // Four requests over three replies: the fourth starts the list again, giving 1, 2, 0, 1.
        // toInt(-1) makes a missing field show as -1.
        QCOMPARE(counters, QList<int>({1, 2, 0, 1}));
    }

    // Each account has its own reply file; any other value of the field (or none) gets the action's file.
    void postPicksTheAccountsOwnFile_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::newRow("json, known account")
            << QByteArray("application/json") << QByteArray(R"({"UserID":"13800000001","UserPwd":"p"})")
            << "李四";
        QTest::newRow("form, known account") << QByteArray("application/x-www-form-urlencoded")
                                             << QByteArray("UserID=13800000001&UserPwd=p") << "李四";
        QTest::newRow("unknown account")
            << QByteArray("application/json") << QByteArray(R"({"UserID":"13800000009"})") << "张三";
        QTest::newRow("no account field")
            << QByteArray("application/json") << QByteArray(R"({"X":"1"})") << "张三";
        // Only a JSON string selects an account file; a number falls back to the plain reply.
        QTest::newRow("account as a number")
            << QByteArray("application/json") << QByteArray(R"({"UserID":13800000001})") << "张三";
        // Account values that would lead out of the action's folder fall back to the plain reply.
        QTest::newRow("dot-dot account")
            << QByteArray("application/json") << QByteArray(R"({"UserID":"../secret"})") << "张三";
        QTest::newRow("bare dot-dot account")
            << QByteArray("application/json") << QByteArray(R"({"UserID":".."})") << "张三";
        QTest::newRow("encoded slash account")
            << QByteArray("application/x-www-form-urlencoded") << QByteArray("UserID=..%2Fsecret") << "张三";
    }

    void postPicksTheAccountsOwnFile()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        const Answer a = exchange("POST", "/services/GetUser.ashx", body, contentType);
        QCOMPARE(a.status, 200);
        // services/secret.json and the outside files all contain "outside"; its absence shows no
        // file outside the action's folder was read.
        QVERIFY(!a.body.contains("outside"));
        QCOMPARE(QJsonDocument::fromJson(a.body).object().value("Data").toObject().value("Name").toString(),
                 name);
    }

    // Actions other than signing in answer only a known session, and never the account the body names.
    void postWithoutSessionAnswersTheSignInEnvelope()
    {
        // UserID names a known account, yet without a session the answer is the sign-in failure
        // with code -2.
        const Answer a = exchange("POST", "/services/GetNotReadAmount.ashx", R"({"UserID":"13800000001"})");
        QCOMPARE(a.status, 200);
        const QJsonObject reply = QJsonDocument::fromJson(a.body).object();
        QCOMPARE(reply.value("isSuccess").toInt(), -2);
        QCOMPARE(reply.value("Result").toString(), QString("请先登录"));
    }

    void postWithoutDataAnswersAFailureEnvelope_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("unknown action") << QByteArray("/services/Nothing.ashx");
        QTest::newRow("dot-dot") << QByteArray("/../secret");
        QTest::newRow("encoded dot-dot") << QByteArray("/services/%2e%2e/%2E%2E/secret");
        // The temporary folder's absolute path after a leading double slash.
        QTest::newRow("double slash, absolute")
            << QByteArray("//" + QFile::encodeName(m_dir.path()) + "/secret");
        // static/up links to the temporary folder, which holds secret.json.
        QTest::newRow("through a link") << QByteArray("/static/up/secret");
    }

    void postWithoutDataAnswersAFailureEnvelope()
    {
        QFETCH(QByteArray, target);
        // A known session, so any failure comes from missing data, not from sign-in.
        const Answer a = exchange("POST", target, R"({"Session":"s-li"})");
        QCOMPARE(a.status, 200);
        const QJsonObject reply = QJsonDocument::fromJson(a.body).object();
        // The defaults toInt(-1) and toString("x") make a missing field fail the comparison
        // instead of matching 0 or the empty string.
        QCOMPARE(reply.value("isSuccess").toInt(-1), 0);
        QCOMPARE(reply.value("Result").toString(), QString("示例服务器没有这个接口的数据"));
        QCOMPARE(reply.value("Data").toString("x"), QString(""));
    }

    void getServesStaticFiles()
    {
        const Answer image = exchange("GET", "/images/a.png");
        QCOMPARE(image.status, 200);
        QCOMPARE(image.contentType, QByteArray("image/png"));
        QCOMPARE(image.body, QByteArray("\x89PNG\r\n\x1a\nbytes", 13));

        // The query string does not change which file is picked, and the .aspx file is served as
        // HTML.
        const Answer page = exchange("GET", "/mobile/link.aspx?type=1");
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QCOMPARE(QString::fromUtf8(page.body), QString("<html>页面</html>"));
    }

    void getNeverLeavesTheStaticFolder_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("dot-dot") << QByteArray("/../../secret.txt");
        QTest::newRow("nested dot-dot") << QByteArray("/images/../../../secret.txt");
        QTest::newRow("encoded") << QByteArray("/%2e%2e/%2e%2e/secret.txt");
        QTest::newRow("encoded slash") << QByteArray("/..%2f..%2fsecret.txt");
        QTest::newRow("absolute") << QByteArray("//" + QFile::encodeName(m_dir.filePath("secret.txt")));
        QTest::newRow("link to a file outside") << QByteArray("/leak.txt");
        QTest::newRow("link to a folder outside") << QByteArray("/up/secret.txt");
        // An action's JSON file cannot be fetched with GET, even by a path that leads to it.
        QTest::newRow("json of an action") << QByteArray("/../services/GetUser.ashx.json");
        // A folder and a missing file both answer 404.
        QTest::newRow("a folder") << QByteArray("/images");
        QTest::newRow("missing") << QByteArray("/images/none.png");
    }

    void getNeverLeavesTheStaticFolder()
    {
        QFETCH(QByteArray, target);
        const Answer a = exchange("GET", target);
        QCOMPARE(a.status, 404);
        QVERIFY(!a.body.contains("outside"));
        QVERIFY(!a.body.contains("张三"));
    }

    void logsEachRequestLineWithoutBodies()
    {
        // The password in this body must not reach the log.
        exchange("POST", "/services/GetUser.ashx", R"({"UserPwd":"hunter2"})");
        // Output is appended to m_log on each retry until a line from getServesStaticFiles
        // appears. The other lines checked also come from earlier slots, in the form method, path,
        // status.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_log += m_server.process().readAllStandardOutput()).contains("GET /images/a.png 200"), kWaitMs);
        QVERIFY(m_log.contains("POST /services/GetUser.ashx 200"));
        QVERIFY(m_log.contains("GET /leak.txt 404"));
        QVERIFY(!m_log.contains("hunter2"));
    }

    void stopsOnSigterm()
    {
        ::kill(pid_t(m_server.process().processId()), SIGTERM);
        QVERIFY(m_server.process().waitForFinished(kWaitMs));
        QCOMPARE(m_server.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_server.process().exitCode(), 0);
        QVERIFY(m_server.process().readAllStandardOutput().contains("stopped"));
    }

    // Stops the server at the end of the test case.
    void cleanupTestCase() { m_server.stop(); }
};

QTEST_MAIN(TestSampleServer)
#include "tst_sampleserver.moc"
