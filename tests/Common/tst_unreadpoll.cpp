#include "Common/FunctionManager.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"

#include <QTimer>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(FixtureReply)

// The unread-counter poll: one timer for the run, polls only while someone is signed in, and a successful
// reply replaces the whole unread table and tells the badges once.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;

QString pollPath()
{
    return NetActionTable::pathByAct(84);
}

FunctionManager* fm()
{
    return FunctionManager::sharedInstance();
}
ModelsManager* models()
{
    return ModelsManager::sharedInstance();
}

void signOut()
{
    models()->setUserType(0);
    models()->setUserInfo(UserInfo());
    models()->setWorkerInfo(WorkerInfo());
    models()->setNoReadInfo(std::nullopt);
}

void signInResident()
{
    UserInfo user;
    user.userId = QStringLiteral("13800000001");
    user.session = QStringLiteral("S-R");
    user.isLogin = true;
    models()->setUserInfo(user);
    models()->setUserType(10);
}

void signInStaff()
{
    WorkerInfo worker;
    worker.workerId = QStringLiteral("W-7");
    worker.session = QStringLiteral("S-W");
    worker.organizationId = 3;
    worker.isLogin = true;
    models()->setWorkerInfo(worker);
    models()->setUserType(2);
}

QJsonObject pollReply(int isSuccess, const QJsonValue& data)
{
    return {{"isSuccess", isSuccess}, {"Result", "获取成功"}, {"Data", data}};
}
} // namespace

class TestUnreadPoll : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    QObject* m_observer = nullptr;
    int m_posts = 0;

    // Polls once and waits until the reply has been handled.
    void pollOnce()
    {
        QPointer<CallbackRequest> request = fm()->requestNotRead();
        QVERIFY(request);
        QTRY_VERIFY_WITH_TIMEOUT(request.isNull(), kWaitMs);
    }

private slots:
    void init()
    {
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        BuildSettings::setOverride("ServerBaseURL", m_server->baseUrl());
        signOut();
        m_posts = 0;
        m_observer = new QObject;
        NotificationCenter::defaultCenter().addObserver(m_observer, "updateNoReadInfo",
                                                        [this](const Notification& n) {
                                                            QCOMPARE(n.object, nullptr);
                                                            ++m_posts;
                                                        });
        ProgressHud::dismiss();
    }

    void cleanup()
    {
        delete m_observer;
        m_observer = nullptr;
        FunctionManager::destroyInstance();
        NetDataManager::destroyInstance();
        m_server.reset();
        BuildSettings::clearOverrides();
        signOut();
    }

    void timerRunsEveryMinuteAndDoesNotPollAtOnce()
    {
        signInResident();
        QVERIFY(!fm()->timer());
        fm()->startRequestNotRead();
        QTimer* timer = fm()->timer();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QCOMPARE(timer->interval(), 60 * 1000);
        QVERIFY(timer->remainingTime() > 50 * 1000);
        QCoreApplication::processEvents();
        QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
        QCOMPARE(m_server->requestCount(), 0);
    }

    void twoStartsLeaveOneTimer()
    {
        fm()->startRequestNotRead();
        QTimer* first = fm()->timer();
        fm()->startRequestNotRead();
        QCOMPARE(fm()->timer(), first);
        int running = 0;
        for (QTimer* t : fm()->findChildren<QTimer*>())
            running += t->isActive() ? 1 : 0;
        QCOMPARE(running, 1);
    }

    void timerPollsWhileSignedIn()
    {
        signInStaff();
        m_server->setJsonReply(pollPath(), pollReply(1, QJsonObject{{"Amount7", 2}}));
        fm()->setNotReadIntervalMs(20);
        fm()->startRequestNotRead();
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 2, kWaitMs));
        // Each tick replaces a poll still in flight; once the timer rests, the last poll's reply comes in,
        // however slow the round trip (a sanitizer build) is against the interval.
        fm()->timer()->stop();
        const QJsonObject body = m_server->lastRequestTo(pollPath()).json;
        QCOMPARE(body.value("UserID").toString(), QStringLiteral("W-7"));
        QCOMPARE(body.value("Session").toString(), QStringLiteral("S-W"));
        QTRY_COMPARE_WITH_TIMEOUT(models()->noReadAmount(7), 2, kWaitMs);
    }

    void nothingIsSentWhileSignedOut()
    {
        m_server->setJsonReply(pollPath(), pollReply(1, QJsonObject{{"Amount1", 1}}));
        fm()->setNotReadIntervalMs(10);
        fm()->startRequestNotRead();
        QSignalSpy ticks(fm()->timer(), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, kWaitMs);
        QVERIFY(!fm()->requestNotRead());
        QCoreApplication::processEvents();
        QCOMPARE(m_server->requestCount(pollPath()), 0);
        QCOMPARE(m_posts, 0);
        QCOMPARE(models()->noReadInfo(), nullptr);

        // The same timer goes on after a sign-in.
        signInResident();
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 1, kWaitMs));
        QCOMPARE(m_server->lastRequestTo(pollPath()).json.value("UserID").toString(),
                 QStringLiteral("13800000001"));
    }

    void replyReplacesTheWholeTable()
    {
        signInResident();
        models()->setNoReadInfo(QJsonObject{{"Amount1", 3}, {"Amount7", 2}});
        m_server->setJsonReply(pollPath(), pollReply(1, QJsonObject{{"Amount5", 4}}));
        pollOnce();
        QVERIFY(models()->noReadInfo());
        QCOMPARE(*models()->noReadInfo(), (QJsonObject{{"Amount5", 4}}));
        QCOMPARE(models()->noReadAmount(5), 4);
        QCOMPARE(models()->noReadAmount(1), 0);
        QCOMPARE(models()->noReadAmount(7), 0);
        QCOMPARE(m_posts, 1);
    }

    // Failed polls change nothing and say nothing.
    void failedRepliesAreIgnored_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        const QJsonObject data{{"Amount5", 9}};
        QTest::newRow("failure") << FixtureReply::json(pollReply(0, data));
        QTest::newRow("expired session") << FixtureReply::json(pollReply(-2, data));
        QTest::newRow("no isSuccess") << FixtureReply::json({{"Data", data}});
        QTest::newRow("not JSON") << FixtureReply::text("busy");
    }
    void failedRepliesAreIgnored()
    {
        QFETCH(FixtureReply, reply);
        signInResident();
        const QJsonObject before{{"Amount1", 3}};
        models()->setNoReadInfo(before);
        m_server->setReply(pollPath(), reply);
        pollOnce();
        QVERIFY(models()->noReadInfo());
        QCOMPARE(*models()->noReadInfo(), before);
        QCOMPARE(m_posts, 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    void transportFailureKeepsTheTable()
    {
        signInResident();
        const QJsonObject before{{"Amount2", 1}};
        models()->setNoReadInfo(before);
        m_server->setReply(pollPath(), FixtureReply::dropped());
        pollOnce();
        QCOMPARE(*models()->noReadInfo(), before);
        QCOMPARE(m_posts, 0);
    }

    void aNewPollReplacesOneInFlight()
    {
        signInResident();
        m_server->enqueueReply(pollPath(),
                               FixtureReply::json(pollReply(1, QJsonObject{{"Amount1", 1}})).hanging());
        m_server->setJsonReply(pollPath(), pollReply(1, QJsonObject{{"Amount2", 2}}));
        QPointer<CallbackRequest> first = fm()->requestNotRead();
        QVERIFY(m_server->waitForRequestsTo(pollPath(), 1, kWaitMs));
        pollOnce();
        QVERIFY(first.isNull());
        m_server->releaseHung();
        QCOMPARE(*models()->noReadInfo(), (QJsonObject{{"Amount2", 2}}));
        QCOMPARE(m_posts, 1);
    }
};

QTEST_MAIN(TestUnreadPoll)
#include "tst_unreadpoll.moc"
