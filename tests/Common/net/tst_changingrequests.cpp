#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "platform/BuildSettings.h"
#include "platform/ProgressHud.h"
#include "platform/ProgressHudView.h"
#include "tests/support/ClientFixture.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QRegularExpression>
#include <QtTest>

// Every request that creates, changes or deletes something on the server runs under the blocking overlay
// from the moment it is queued until its reply has been handled, whatever the sending screen shows: a
// second tap cannot send it twice. Checked over every action, so a new one cannot slip past.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;

QString pathOf(int act)
{
    return NetActionTable::pathByAct(act);
}

// What the action's name says it does to the server's data.
bool namedAsChange(const QString& path)
{
    static const QRegularExpression change(QStringLiteral(
        "^(?:services/)?(?:Add|Update|Del|Delete|Modify|Regist|Reset|Restart|Maintain|Billing|Check|Payment|"
        "Accepted|Start|Complete|UserEvaluate|UserApproval)"));
    return change.match(path).hasMatch();
}

bool overlayBlocks()
{
    const auto* view = qobject_cast<const ProgressHudView*>(ProgressHud::view());
    return ProgressHud::state() == ProgressHud::State::BusyBlocking && view && view->isVisible() &&
           view->isBlocking();
}
} // namespace

class TestChangingRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<ClientFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->server.setDefaultReply(FixtureReply::json({{"isSuccess", 1}, {"Result", "操作成功"}}));
    }

    void cleanupTestCase() { m_fixture.reset(); }

    void cleanup() { m_fixture->resetAfterTest(); }

    // The table of changing actions agrees with the actions' names; the push-id upload, which the app sends
    // by itself in the background, is the one change left out.
    void everyActionNamedAsAChangeIsOne()
    {
        for (int act = NetActionTable::kFirstAct; act <= NetActionTable::kLastAct; ++act) {
            const QString path = pathOf(act);
            const bool expected = namedAsChange(path) && act != 53;
            if (NetActionTable::changesServer(act) != expected)
                QFAIL(qPrintable(QStringLiteral("action %1 (%2)").arg(act).arg(path)));
        }
        QVERIFY(NetActionTable::changesServer(43));
        QVERIFY(!NetActionTable::changesServer(47));
    }

    void overlayWhileUnderWay_data()
    {
        QTest::addColumn<int>("act");
        QTest::addColumn<bool>("changes");
        for (int act = NetActionTable::kFirstAct; act <= NetActionTable::kLastAct; ++act) {
            if (!pathOf(act).isEmpty())
                QTest::addRow("%d %s", act, qPrintable(pathOf(act)))
                    << act << NetActionTable::changesServer(act);
        }
    }
    // A screen that shows only the passing busy overlay (or nothing) still gets the blocking one for a
    // change; when the reply has been handled, what the screen showed stays and stops blocking.
    void overlayWhileUnderWay()
    {
        QFETCH(int, act);
        QFETCH(bool, changes);
        ScreenTest t;
        const QString path = pathOf(act);
        m_fixture->server.setReply(path,
                                   FixtureReply::json({{"isSuccess", 1}, {"Result", "操作成功"}}).hanging());
        ProgressHud::show(QStringLiteral("请稍候..."));
        bool replied = false;
        NetDataManager::sharedInstance()->postData(QByteArrayLiteral("{}"), act, QJsonObject(),
                                                   [&](const QJsonObject&) { replied = true; });
        QVERIFY(m_fixture->server.waitForRequestsTo(path, 1, kWaitMs));
        QCOMPARE(overlayBlocks(), changes);
        QCOMPARE(ProgressHud::text(), QStringLiteral("请稍候..."));
        m_fixture->server.releaseHung();
        QTRY_VERIFY_WITH_TIMEOUT(replied, kWaitMs);
        QVERIFY(!ProgressHud::isInputHeld());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Busy);
        QVERIFY(!overlayBlocks());

        // With nothing shown by the screen, the blocking overlay comes and goes with the change.
        ProgressHud::dismiss();
        replied = false;
        NetDataManager::sharedInstance()->postData(QByteArrayLiteral("{}"), act, QJsonObject(),
                                                   [&](const QJsonObject&) { replied = true; });
        QVERIFY(m_fixture->server.waitForRequestsTo(path, 2, kWaitMs));
        QCOMPARE(overlayBlocks(), changes);
        m_fixture->server.releaseHung();
        QTRY_VERIFY_WITH_TIMEOUT(replied, kWaitMs);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    }

    // A change that fails or is cancelled lets input go too.
    void endedWithoutReplyOrCancelledReleases()
    {
        ScreenTest t;
        const int decide = 43;
        const QString path = pathOf(decide);
        m_fixture->server.setReply(path, FixtureReply::json({}).hanging());
        CallbackRequest* request = NetDataManager::sharedInstance()->postData(
            QByteArrayLiteral("{}"), decide, QJsonObject(), [](const QJsonObject&) {});
        QVERIFY(request->holdsInput());
        QVERIFY(overlayBlocks());
        NetDataManager::sharedInstance()->stopRequestByAct(decide);
        QVERIFY(!ProgressHud::isInputHeld());
        QVERIFY(!overlayBlocks());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);

        // A transport failure before anything went out: the failure message shows and input is free.
        {
            FixtureServer closed; // its port is free again once it goes
            BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), closed.baseUrl());
        }
        NetDataManager::sharedInstance()->postData(QByteArrayLiteral("{}"), decide, QJsonObject(),
                                                   [](const QJsonObject&) {});
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_fixture->server.baseUrl());
        QVERIFY(ProgressHud::isInputHeld());
        QTRY_COMPARE_WITH_TIMEOUT(ProgressHud::text(), QStringLiteral("数据请求失败"), kWaitMs);
        QVERIFY(!ProgressHud::isInputHeld());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
    }

private:
    std::unique_ptr<ClientFixture> m_fixture;
};

QTEST_MAIN(TestChangingRequests)
#include "tst_changingrequests.moc"
