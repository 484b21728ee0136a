/*
 * Drives NetDataManager against a local FixtureServer over real HTTP and checks three things: what
 * the server receives, what reaches each callback, and what ProgressHud shows. Each test gets a
 * fresh server in init, and its base URL becomes the ServerBaseURL override, so every act resolves
 * to that server. Cleanup destroys the shared manager, then the server, then clears the overrides.
 * Outcome counts reply and no-reply calls per request, and the tests poll those counters with
 * QTRY_COMPARE_WITH_TIMEOUT. Hanging, delayed and dropped fixture replies keep transfers in flight
 * on purpose, so cancelling, queueing, time-outs and transport failures can be observed.
 */
#include "Common/net/JsonTextWriter.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

// The request mechanics over real HTTP: bodies as the server receives them, the same-action cancel, the
// transfer limit, the time-out, and which replies reach the callback.
namespace {
// Upper bound for every QTRY wait in this file; the waits poll until the counter reaches its
// value, so a passing test returns long before the bound.
constexpr int kWaitMs = TestWaits::kLimitMs;

// Counts the calls of one request's callbacks and keeps the last reply.
struct Outcome
{
    // Times the request's reply callback ran.
    int replies = 0;
    // Times the request's no-reply block ran; only requests passed to watch can raise it.
    int noReplies = 0;
    // Last reply handed to the callback; an empty object unless a reply came.
    QJsonObject reply;

    // The block captures this, so the Outcome must outlive any call the request can still make;
    // the tests keep it on the stack past their waits.
    NetDataManager::CallbackBlock callback()
    {
        return [this](const QJsonObject& r) {
            ++replies;
            reply = r;
        };
    }
    // Takes the CallbackRequest that postData returns, so a test can assert that a failed or
    // cancelled request did or did not end without a reply.
    void watch(CallbackRequest* request)
    {
        request->setNoReplyBlock([this] { ++noReplies; });
    }
};

// Serialises through the manager's own getJsonStrFromData, so the bytes are the ones the app
// itself would post.
QByteArray jsonBytes(const QJsonObject& object)
{
    return NetDataManager::getJsonStrFromData(object).toUtf8();
}

// The path that urlByAct(1) appends to the base URL.
const QString kPath1 = QStringLiteral("services/GetUser.ashx");
// The path that act 2 posts to.
const QString kPath2 = QStringLiteral("services/AdminGetUser.ashx");

} // namespace

class TestNetDataManager : public QObject
{
    Q_OBJECT

private:
    // Held by unique_ptr so a test can destroy the server mid-test and close its port.
    std::unique_ptr<FixtureServer> m_server;
    // Fetches the shared instance on each call instead of caching a pointer that cleanup's
    // destroyInstance would leave dangling.
    NetDataManager* net() { return NetDataManager::sharedInstance(); }

private slots:
    // Turns on the manager's debug category, so the request and reply lines that
    // logsNameTheRequestButNeverItsSecrets reads are actually written.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kestrune.net.debug=true")); }

    void init()
    {
        // A new server per test means request counts, queued replies and held transfers start from
        // zero.
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        // Points URL building at this server's port, so urlByAct results match
        // m_server->baseUrl().
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server->baseUrl());
        // Clears any HUD state left by the previous test, so the Hidden and Error checks only see
        // what this test caused.
        ProgressHud::dismiss();
    }

    void cleanup()
    {
        // The manager goes first, while the server still exists, so requests it still holds end
        // against a live server.
        NetDataManager::destroyInstance();
        m_server.reset();
        BuildSettings::clearOverrides();
    }

    // Act 1 yields base plus its path, acts 69 and 81 yield the same URL, and every listed act
    // without a path, out-of-range ones included, yields the bare base.
    void urlByActAppendsThePathToTheBaseUrl()
    {
        const QString base = m_server->baseUrl();
        QCOMPARE(NetDataManager::urlByAct(1), base + kPath1);
        QCOMPARE(NetDataManager::urlByAct(69), NetDataManager::urlByAct(81));
        for (int act : {5, 6, 7, 8, 14, 35, -1, 89})
            QCOMPARE(NetDataManager::urlByAct(act), base);
    }

    // The body must arrive byte for byte as JsonTextWriter writes it, with Chinese text raw and
    // the " : " separator, and must parse back equal to the source object.
    void jsonBodyArrivesAsWrittenAndDeclaredAsJson()
    {
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        const QJsonObject body{
            {"UserID", "138"}, {"Name", "张三"}, {"AsList", QJsonArray{QJsonObject{{"a", "b"}}}}};
        Outcome outcome;
        net()->postData(jsonBytes(body), 1, {}, outcome.callback());
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);

        const FixtureRequest r = m_server->lastRequestTo(kPath1);
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.contentType, QByteArray("application/json"));
        QCOMPARE(r.body, JsonTextWriter::write(body).toUtf8());
        QVERIFY(r.body.contains("\"Name\" : \"张三\""));
        QCOMPARE(r.json, body);
        // The request asks the server to close the connection after the reply.
        QCOMPARE(r.header("connection").toLower(), QByteArray("close"));
        QCOMPARE(outcome.reply.value("isSuccess").toInt(), 1);
    }

    // Fields plus files go as multipart/form-data: fields in insertion order, then one part per
    // file named File1, File2 in list order, each with file name "file" and an octet-stream type.
    void formWithFilesGoesMultipart()
    {
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        FormFields fields;
        fields.set("UserID", "u1");
        fields.set("ServiceContent", "水管 a+b&c");
        fields.set("FileName1", "17000000000.png");
        // The explicit sizes, 10 and 11, are four leading bytes plus the text, so no terminator is
        // included and the bytes compare exactly.
        const QByteArray photo1("\xff\xd8\xff\xe0 first", 10);
        const QByteArray photo2("\xff\xd8\xff\xe0 second", 11);
        Outcome outcome;
        net()->postFileData(fields, 1, {}, {photo1, photo2}, outcome.callback());
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);

        const FixtureRequest r = m_server->lastRequestTo(kPath1);
        QVERIFY(r.isMultipart());
        QVERIFY(r.contentType.startsWith("multipart/form-data"));
        QVERIFY(r.contentType.toLower().contains("charset=utf-8"));
        QCOMPARE(r.fieldNames(), QStringList({"UserID", "ServiceContent", "FileName1"}));
        QCOMPARE(r.field("ServiceContent"), QStringLiteral("水管 a+b&c"));
        QCOMPARE(r.files.size(), 2);
        QCOMPARE(r.files.at(0).name, QStringLiteral("File1"));
        QCOMPARE(r.files.at(1).name, QStringLiteral("File2"));
        QCOMPARE(r.files.at(0).fileName, QStringLiteral("file"));
        QCOMPARE(r.files.at(0).contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(r.files.at(0).data, photo1);
        QCOMPARE(r.files.at(1).data, photo2);
    }

    // Each row holds characters that a naive form encoder would turn into a separator, a space, an
    // escape or a fragment.
    void formWithoutFilesGoesUrlEncoded_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << "1+1=2";
        QTest::newRow("ampersand and equals") << "a&b=c";
        QTest::newRow("hash") << "12#7";
        QTest::newRow("percent") << "100%25 off %";
        QTest::newRow("Chinese") << "报修：厨房漏水";
        QTest::newRow("spaces and newline") << "two words\nnext line";
    }
    // Without files the form is URL-encoded with an exact content type, and the key "Key&=+#"
    // shows that keys are escaped as well as values.
    void formWithoutFilesGoesUrlEncoded()
    {
        QFETCH(QString, value);
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        FormFields fields;
        fields.set("ReplyContent", value);
        fields.set("Key&=+#", "x");
        Outcome outcome;
        net()->postFileData(fields, 1, {}, {}, outcome.callback());
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);

        const FixtureRequest r = m_server->lastRequestTo(kPath1);
        QVERIFY(r.isUrlEncoded());
        QCOMPARE(r.contentType, QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QVERIFY(r.files.isEmpty());
        QCOMPARE(r.field("ReplyContent"), value);
        QCOMPARE(r.field("Key&=+#"), QStringLiteral("x"));
        QCOMPARE(r.fieldNames(), QStringList({"ReplyContent", "Key&=+#"}));
    }

    // A second request of the same act cancels the first one while it is in flight, and the answer
    // the first one later gets is swallowed: no callback, no no-reply block, no HUD and no running
    // count.
    void newRequestOfAnActionCancelsTheOneInFlight()
    {
        // The queued hanging reply answers the first act-1 request and the set reply answers later
        // ones, so the Data text tells which request an answer belongs to.
        m_server->enqueueReply(kPath1, FixtureReply::json({{"isSuccess", 1}, {"Data", "first"}}).hanging());
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}, {"Data", "second"}});
        Outcome first, second;
        first.watch(net()->postData(jsonBytes({{"n", "1"}}), 1, {}, first.callback()));
        // Waiting until the server holds the first transfer makes the cancel hit a request that is
        // really on the wire, not one still queued inside the manager.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->hungCount(), 1, kWaitMs);
        second.watch(net()->postData(jsonBytes({{"n", "2"}}), 1, {}, second.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(second.replies, 1, kWaitMs);
        QCOMPARE(second.reply.value("Data").toString(), QStringLiteral("second"));

        // Let the server answer the first one too: nothing of it may reach the app.
        m_server->releaseHung();
        // hungCount reaching 0 means the server has sent the first answer; processEvents then lets
        // any late delivery run before the counters are checked.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->hungCount(), 0, kWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(first.replies, 0);
        QCOMPARE(first.noReplies, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(net()->runningCount(), 0);
    }

    // With one transfer allowed, act 1 blocks the slot and acts 2, 69 and 81 queue up. A new act-2
    // request removes the queued old one but leaves acts 69 and 81 alone.
    void cancelReachesWaitingRequestsAndSparesOtherActions()
    {
        net()->setMaxConcurrentOperationCount(1);
        m_server->setReply(kPath1, FixtureReply::json({{"isSuccess", 1}}).hanging());
        m_server->setJsonReply(kPath2, {{"isSuccess", 1}});
        // 69 and 81 share one path but are separate actions.
        const QString checkPath = NetDataManager::urlByAct(81).mid(m_server->baseUrl().size());
        m_server->setJsonReply(checkPath, {{"isSuccess", 1}});

        Outcome blocking, waitingOld, waitingNew, check69, check81;
        net()->postData(jsonBytes({}), 1, {}, blocking.callback());
        net()->postData(jsonBytes({{"n", "old"}}), 2, {}, waitingOld.callback());
        net()->postData(jsonBytes({}), 69, {}, check69.callback());
        net()->postData(jsonBytes({}), 81, {}, check81.callback());
        // Only the act-1 request got the single slot; the other three wait.
        QCOMPARE(net()->runningCount(), 1);
        QCOMPARE(net()->waitingCount(), 3);
        net()->postData(jsonBytes({{"n", "new"}}), 2, {}, waitingNew.callback());
        QCOMPARE(net()->waitingCount(), 3); // the older action-2 request left the queue

        // Later act-1 requests get an answer at once; releasing lets the held transfer finish and
        // frees the slot for the queue.
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        m_server->releaseHung();
        QTRY_COMPARE_WITH_TIMEOUT(waitingNew.replies + check69.replies + check81.replies, 3, kWaitMs);
        QCOMPARE(blocking.replies, 1);
        QCOMPARE(waitingOld.replies, 0);
        QCOMPARE(m_server->requestCount(kPath2), 1);
        QCOMPARE(m_server->lastRequestTo(kPath2).json.value("n").toString(), QStringLiteral("new"));
        // Both acts 69 and 81 reached their shared path: a shared path does not make them cancel
        // each other.
        QCOMPARE(m_server->requestCount(checkPath), 2);
    }

    // With noCancelLastRequest in the appended data, a second act-1 request leaves the first
    // running, so both callbacks run once.
    void noCancelLastRequestKeepsTheOlderRequest()
    {
        // The 100 ms delay keeps the first request in flight when the second is posted, so a
        // cancel would have something to hit.
        m_server->enqueueReply(kPath1, FixtureReply::json({{"Data", "first"}}).withDelay(100));
        m_server->setJsonReply(kPath1, {{"Data", "second"}});
        Outcome first, second;
        const QJsonObject keep{{"noCancelLastRequest", "1"}};
        CallbackRequest* request = net()->postData(jsonBytes({}), 1, {}, first.callback());
        // userInfo carries the act, plus appendData when extra data was passed, as the next check
        // shows.
        QCOMPARE(request->userInfo(), QJsonObject({{"act", 1}}));
        request = net()->postData(jsonBytes({}), 1, keep, second.callback());
        QCOMPARE(request->userInfo().value("appendData").toObject(), keep);
        QTRY_COMPARE_WITH_TIMEOUT(first.replies + second.replies, 2, kWaitMs);
        QCOMPARE(first.replies, 1);
        QCOMPARE(second.replies, 1);
    }

    // Posting the same act from inside its own callback must not be cancelled by the request that
    // is just finishing; three rounds must each reach the server.
    void callbackMaySendItsOwnActionAgain()
    {
        // A paging list asks for the next page from the reply of the last one.
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        int replies = 0;
        // The lambda captures callback by reference and passes it on, so each round posts the
        // next; the chain stops when replies reaches 3.
        std::function<void(const QJsonObject&)> callback = [&](const QJsonObject&) {
            if (++replies < 3)
                net()->postData(jsonBytes({}), 1, {}, callback);
        };
        net()->postData(jsonBytes({}), 1, {}, callback);
        QTRY_COMPARE_WITH_TIMEOUT(replies, 3, kWaitMs);
        QCOMPARE(m_server->requestCount(kPath1), 3);
    }

    // The limit defaults to 50. Of 53 requests that cannot cancel each other, 50 start at once and
    // 3 wait until a held transfer finishes.
    void atMostFiftyTransfersRunAtOnce()
    {
        QCOMPARE(net()->maxConcurrentOperationCount(), 50);
        m_server->setReply(kPath1, FixtureReply::json({{"isSuccess", 1}}).hanging());
        const QJsonObject keep{{"noCancelLastRequest", "1"}};
        int replies = 0;
        for (int i = 0; i < 53; ++i)
            net()->postData(jsonBytes({{"i", QString::number(i)}}), 1, keep,
                            [&](const QJsonObject&) { ++replies; });
        QCOMPARE(net()->runningCount(), 50);
        QCOMPARE(net()->waitingCount(), 3);
        // All fifty are real transfers the server holds at the same time.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->hungCount(), 50, kWaitMs);
        QCOMPARE(m_server->requestCount(kPath1), 50);
        QCOMPARE(replies, 0);

        // As the held ones finish, the waiting ones start.
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        m_server->releaseHung();
        QTRY_COMPARE_WITH_TIMEOUT(replies, 53, kWaitMs);
        // The last three requests to arrive must be the three that waited, posted as 50 to 52; the
        // sort only drops the order they started in.
        const QList<FixtureRequest> received = m_server->requestsTo(kPath1);
        QCOMPARE(received.size(), 53);
        QStringList late;
        for (int i = 50; i < 53; ++i)
            late << received.at(i).json.value("i").toString();
        late.sort();
        QCOMPARE(late, QStringList({"50", "51", "52"}));
        QCOMPARE(net()->runningCount(), 0);
    }

    // A 200 ms time-out ends a hanging request through the no-reply block only, with the Error HUD
    // and its request-failure text, and frees its running slot.
    void timeOutEndsTheRequestWithoutAReply()
    {
        net()->setTimeOutMs(200);
        m_server->setReply(kPath1, FixtureReply::json({{"isSuccess", 1}}).hanging());
        Outcome outcome;
        outcome.watch(net()->postData(jsonBytes({}), 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(outcome.replies, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
        QCOMPARE(net()->runningCount(), 0);
    }

    // Two failures that should look the same to the app: the server drops the connection, or no
    // server is listening at all.
    void transportFailureShowsItsMessage_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("connection dropped") << false;
        QTest::newRow("nobody listening") << true;
    }
    void transportFailureShowsItsMessage()
    {
        QFETCH(bool, refused);
        m_server->setReply(kPath1, FixtureReply::dropped());
        // Destroying the server frees the port; the override is set again to the old base, so the
        // request targets a port with no listener.
        if (refused) {
            const QString base = m_server->baseUrl();
            m_server.reset(); // the port is closed now
            BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), base);
        }
        Outcome outcome;
        outcome.watch(net()->postData(jsonBytes({}), 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(outcome.replies, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据请求失败"));
    }

    // Any HTTP status with an object body passes that object to the callback. A body that is not
    // an object still reaches the callback, as an empty object, with no HUD message.
    void repliesOfAnyStatusReachTheCallback_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("200 object") << 200 << QByteArray(R"({"isSuccess":1,"Data":[]})")
                                    << QJsonObject{{"isSuccess", 1}, {"Data", QJsonArray()}};
        QTest::newRow("404 object") << 404 << QByteArray(R"({"isSuccess":0,"Result":"没有"})")
                                    << QJsonObject{{"isSuccess", 0}, {"Result", "没有"}};
        QTest::newRow("500 object") << 500 << QByteArray(R"({"isSuccess":-2})")
                                    << QJsonObject{{"isSuccess", -2}};
        QTest::newRow("500 html page") << 500 << QByteArray("<html>Server Error</html>") << QJsonObject();
        QTest::newRow("top-level list") << 200 << QByteArray(R"([{"isSuccess":1}])") << QJsonObject();
        QTest::newRow("scalar") << 200 << QByteArray("1") << QJsonObject();
    }
    void repliesOfAnyStatusReachTheCallback()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QJsonObject, expected);
        // The text/html type is sent on purpose: only the body decides how the reply is read.
        m_server->setReply(kPath1, FixtureReply::bytes(body, "text/html", status));
        Outcome outcome;
        outcome.watch(net()->postData(jsonBytes({}), 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);
        QCOMPARE(outcome.reply, expected);
        QCOMPARE(outcome.noReplies, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    // An empty body ends the request through the no-reply block with the empty-reply text, at
    // status 200 as well as 404.
    void emptyBodyShowsItsMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("200") << 200;
        QTest::newRow("404") << 404;
    }
    void emptyBodyShowsItsMessage()
    {
        QFETCH(int, status);
        m_server->setReply(kPath1, FixtureReply::bytes({}, "application/json", status));
        Outcome outcome;
        outcome.watch(net()->postData(jsonBytes({}), 1, {}, outcome.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.noReplies, 1, kWaitMs);
        QCOMPARE(outcome.replies, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回为空"));
    }

    // With no callback, an object reply is handled silently, and a non-object reply shows the
    // bad-reply text.
    void requestWithoutCallbackReportsAnUnreadableReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("message");
        QTest::newRow("object") << QByteArray(R"({"isSuccess":0})") << false;
        QTest::newRow("not an object") << QByteArray("[1]") << true;
    }
    void requestWithoutCallbackReportsAnUnreadableReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, message);
        m_server->setReply(kPath1, FixtureReply::bytes(body, "application/json"));
        net()->postData(jsonBytes({}), 1, {});
        // The first wait confirms the request was sent; the second confirms its reply was handled
        // before the HUD is read.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(kPath1), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(net()->runningCount(), 0, kWaitMs);
        if (message) {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
        } else {
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        }
    }

    // Nulls at any depth reach the callback as empty strings, while a string that only contains
    // the word null is untouched.
    void nullsArriveAsEmptyTexts()
    {
        m_server->setReply(kPath1, FixtureReply::bytes(R"({"isSuccess":1,"Result":null,"Data":{"Name":null,
            "List":[null,"text"],"Note":"nullable null"}})",
                                                       "application/json"));
        Outcome outcome;
        net()->postData(jsonBytes({}), 1, {}, outcome.callback());
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);
        const QJsonObject expected{
            {"isSuccess", 1},
            {"Result", ""},
            {"Data", QJsonObject{{"Name", ""}, {"List", QJsonArray{"", "text"}}, {"Note", "nullable null"}}}};
        QCOMPARE(outcome.reply, expected);
    }

    // Requests made while the session is still being read wait; on release those that carry a "Session"
    // get it, in JSON and form bodies alike, and the others go as they were built.
    void heldRequestsGoOutWithTheSessionOnRelease()
    {
        // The manager reads user type, user id and session from the shared ModelsManager when
        // building these requests.
        ModelsManager* models = ModelsManager::sharedInstance();
        models->setUserType(10);
        models->userInfo().userId = QStringLiteral("13800000001");
        models->userInfo().session = QStringLiteral(""); // not read yet
        // While requests are held they wait on the holder; the drop test shows that destroying the
        // holder drops them.
        QObject holder;
        net()->holdRequests(&holder);

        Outcome json, form, login;
        net()->fetchNotReadNumWithCallBack(json.callback());
        net()->modifyPhotoWithImage(QImage(4, 4, QImage::Format_RGB32), form.callback());
        net()->loginWithUserName(QStringLiteral("13800000001"), QStringLiteral("pw"), 10, login.callback());
        QCoreApplication::processEvents();
        // The short wait gives a wrongly sent request time to reach the server before the zero
        // count is checked.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(net()->waitingCount(), 3);

        // Release sends the held requests with this session. The paths come from NetActionTable,
        // so the checks do not depend on which act each helper uses.
        net()->releaseHeldRequests(QStringLiteral("s-restored"));
        QVERIFY(!net()->isHoldingRequests());
        QVERIFY(m_server->waitForRequests(3));
        const QString notRead = NetActionTable::pathByAct(84);
        const QString photo = NetActionTable::pathByAct(21);
        const QString signIn = NetActionTable::pathByAct(1);
        QCOMPARE(m_server->lastRequestTo(notRead).json.value("Session").toString(), QString("s-restored"));
        QCOMPARE(m_server->lastRequestTo(notRead).json.value("UserID").toString(), QString("13800000001"));
        QCOMPARE(m_server->lastRequestTo(photo).field("Session"), QString("s-restored"));
        QCOMPARE(m_server->lastRequestTo(photo).files.size(), 1);
        // The sign-in request carries no Session member, so release does not add one.
        QVERIFY(!m_server->lastRequestTo(signIn).json.contains("Session"));
        ModelsManager::destroyInstance();
    }

    // A held request that is dropped explicitly, or orphaned when its holder is destroyed, is
    // never sent and never calls back. Holding ends either way, so later requests go straight out.
    void droppedOrOrphanedHeldRequestsNeverGoOut()
    {
        m_server->setJsonReply(kPath1, {{"isSuccess", 1}});
        for (const bool holderGoesAway : {false, true}) {
            auto holder = std::make_unique<QObject>();
            net()->holdRequests(holder.get());
            Outcome outcome;
            outcome.watch(net()->fetchNotReadNumWithCallBack(outcome.callback()));
            if (holderGoesAway)
                holder.reset();
            else
                net()->dropHeldRequests();
            QVERIFY(!net()->isHoldingRequests());
            QCOMPARE(net()->waitingCount(), 0);
            // Later requests go out at once.
            Outcome later;
            net()->postData(jsonBytes({{"n", 1}}), 1, {}, later.callback());
            QTRY_COMPARE_WITH_TIMEOUT(later.replies, 1, kWaitMs);
            // The only request the server saw is the later one; clear resets the counts for the
            // next round.
            QCOMPARE(m_server->requestCount(), 1);
            QCOMPARE(outcome.replies + outcome.noReplies, 0);
            m_server->clear();
        }
    }

    // Secrets in the request body and in the reply, down to objects inside lists, reach the
    // callback but never the log. The log still names the URL, the success, the Result text and
    // the cancel.
    void logsNameTheRequestButNeverItsSecrets()
    {
        LogCapture log;
        m_server->setJsonReply(
            kPath1, {{"isSuccess", 1},
                     {"Session", "SESSION-SECRET"},
                     {"Result", "登录成功"},
                     {"Data", QJsonObject{{"UserPwd", "PWD-SECRET"},
                                          {"List", QJsonArray{QJsonObject{{"oldPwd", "OLD-SECRET"}}}}}}});
        m_server->setReply(kPath2, FixtureReply::json({}).hanging());
        Outcome outcome, cancelled;
        net()->postData(jsonBytes({{"UserPwd", "BODY-SECRET"}, {"Session", "BODY-SESSION"}}), 1, {},
                        outcome.callback());
        // Act 2 hangs on the server and is stopped at once, which writes the cancel line the log
        // is checked for.
        net()->postData(jsonBytes({}), 2, {}, cancelled.callback());
        net()->stopRequestByAct(2);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies, 1, kWaitMs);
        const QString all = log.all();

        // The secrets reached the callback but not the log.
        QCOMPARE(outcome.reply.value("Session").toString(), QStringLiteral("SESSION-SECRET"));
        for (const char* secret :
             {"SESSION-SECRET", "PWD-SECRET", "OLD-SECRET", "BODY-SECRET", "BODY-SESSION"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
        QVERIFY(all.contains(NetDataManager::urlByAct(1)));
        QVERIFY(all.contains(QStringLiteral("request did success")));
        QVERIFY(all.contains(QStringLiteral("登录成功")));
        QVERIFY(all.contains(QStringLiteral("-----cancel a request")));
    }
};

// The class is declared in this .cpp, so its moc output is included here for Q_OBJECT; QTEST_MAIN
// supplies main.
QTEST_MAIN(TestNetDataManager)
#include "tst_netdatamanager.moc"
