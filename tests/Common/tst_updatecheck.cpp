#include "Common/FunctionManager.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/UrlOpener.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(FixtureReply)

// The update check at launch: which source it asks, when it offers the new version, and what "更新" opens.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;
const QString kLookupPath = QStringLiteral("cn/lookup");
const QString kStoreMessage = QStringLiteral("当前已有更新版本，是否更新？");

QString updatePath()
{
    return NetActionTable::pathByAct(86);
}

FunctionManager* fm()
{
    return FunctionManager::sharedInstance();
}

QJsonObject serverReply(int isSuccess, const QString& version, const QString& url,
                        const QString& description = QStringLiteral("修复了若干问题"))
{
    return {{"isSuccess", isSuccess},
            {"Result", "ok"},
            {"Data", QJsonObject{{"AppVersion", version}, {"APPUrl", url}, {"Description", description}}}};
}

QJsonObject storeReply(const QString& version, const QString& url)
{
    return {{"resultCount", 1},
            {"results", QJsonArray{QJsonObject{{"version", version}, {"trackViewUrl", url}}}}};
}
} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    std::unique_ptr<ScreenTest> m_stage;

    void useStoreBuild(bool store)
    {
        BuildSettings::setOverride("StoreBundleID",
                                   store ? FunctionManager::bundleID() : "org.example.store");
        BuildSettings::setOverride("StoreLookupURL", m_server->baseUrl() + kLookupPath + "?id=1000001");
    }

    // Runs the server path and waits until its reply has been handled.
    void checkWithServer()
    {
        fm()->requestAppUpdate();
        QVERIFY(m_server->waitForRequestsTo(updatePath(), 1, kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(NetDataManager::sharedInstance()->runningCount(), 0, kWaitMs);
    }

    // Runs the store path and waits until the lookup has ended.
    void checkWithStore()
    {
        fm()->requestAppUpdate();
        QVERIFY(fm()->isStoreLookupRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!fm()->isStoreLookupRunning(), kWaitMs);
    }

private slots:
    void initTestCase() { UrlOpener::setTestMode(true); }

    void init()
    {
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        m_stage = std::make_unique<ScreenTest>();
        m_stage->useServer(*m_server);
        BuildSettings::setOverride("AppVersion", "1.9");
        UrlOpener::clearLastAddress();
        ProgressHud::dismiss();
    }

    void cleanup()
    {
        while (Alert* alert = Alert::current())
            delete alert;
        m_stage.reset();
        m_server.reset();
        FunctionManager::destroyInstance();
        NetDataManager::destroyInstance();
        BuildSettings::clearOverrides();
    }

    // The bundle id picks exactly one source.
    void bundleIdPicksOnePath_data()
    {
        QTest::addColumn<bool>("store");
        QTest::newRow("store build asks the store") << true;
        QTest::newRow("other build asks the server") << false;
    }
    void bundleIdPicksOnePath()
    {
        QFETCH(bool, store);
        useStoreBuild(store);
        m_server->setJsonReply(kLookupPath, storeReply("1.10", "https://store.example/app"));
        m_server->setJsonReply(updatePath(), serverReply(1, "1.10", "https://dl.example/app"));

        fm()->requestAppUpdate();
        // The server request would be queued at once; the store lookup starts at once.
        QCOMPARE(NetDataManager::sharedInstance()->runningCount() +
                     NetDataManager::sharedInstance()->waitingCount(),
                 store ? 0 : 1);
        QCOMPARE(fm()->isStoreLookupRunning(), store);

        Alert* alert = m_stage->waitForAlert(kWaitMs);
        QVERIFY(alert);
        QCOMPARE(alert->message(), store ? kStoreMessage : QStringLiteral("修复了若干问题"));
        QCOMPARE(m_server->requestCount(kLookupPath), store ? 1 : 0);
        QCOMPARE(m_server->requestCount(updatePath()), store ? 0 : 1);
    }

    void emptyStoreBundleIdIsNeverTheStoreBuild()
    {
        BuildSettings::setOverride("StoreBundleID", "");
        BuildSettings::setOverride("BundleID", "");
        m_server->setJsonReply(updatePath(), serverReply(1, "1.9", "https://dl.example/app"));
        checkWithServer();
        QCOMPARE(m_server->requestCount(kLookupPath), 0);
    }

    // The server's answer against the installed version 1.9.
    void serverOffer_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("storedUrl");
        const QString url = "http://dl.example/kestrune.apk";
        QTest::newRow("newer") << serverReply(1, "1.10", url) << true << url;
        QTest::newRow("same version: address kept, no offer") << serverReply(1, "1.9", url) << false << url;
        QTest::newRow("older") << serverReply(1, "1.8.5", url) << false << url;
        QTest::newRow("junk version") << serverReply(1, "new!", url) << false << url;
        QTest::newRow("success as text")
            << QJsonObject{{"isSuccess", "1"}, {"Data", QJsonObject{{"AppVersion", "2.0"}}}} << true
            << QString();
        QTest::newRow("failure is silent") << serverReply(0, "2.0", url) << false << QString();
        QTest::newRow("expired session is silent") << serverReply(-2, "2.0", url) << false << QString();
        QTest::newRow("Data not an object")
            << QJsonObject{{"isSuccess", 1}, {"Data", "2.0"}} << false << QString();
    }
    void serverOffer()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, offered);
        QFETCH(QString, storedUrl);
        useStoreBuild(false);
        m_server->setJsonReply(updatePath(), reply);

        checkWithServer();
        QCOMPARE(fm()->appDownloadUrl(), storedUrl);
        QCOMPARE(Alert::current() != nullptr, offered);
        // A silent end: no message of any kind and no login screen.
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(m_stage->nav()->count(), 1);
        if (offered) {
            QCOMPARE(Alert::current()->title(), QString());
            QCOMPARE(Alert::current()->buttonTitles(), (QStringList{"取消", "更新"}));
            QCOMPARE(Alert::current()->cancelButtonIndex(), 0);
        }
        const QJsonObject sent = m_server->lastRequestTo(updatePath()).json;
        QCOMPARE(sent.value("APPType").toString(), QStringLiteral("1"));
    }

    void updateOpensTheAddressOnce()
    {
        useStoreBuild(false);
        m_server->setJsonReply(updatePath(), serverReply(1, "2.0", "https://dl.example/kestrune.apk"));
        fm()->requestAppUpdate();
        QVERIFY(m_stage->waitForAlert(kWaitMs));
        m_stage->shot("common_update_offer");
        QVERIFY(m_stage->pressAlertButton("更新"));
        QTRY_COMPARE(UrlOpener::lastAddress(), QUrl("https://dl.example/kestrune.apk"));
        QCOMPARE(fm()->appDownloadUrl(), QString());
        QVERIFY(!Alert::current());
    }

    void cancelOpensNothingAndKeepsTheAddress()
    {
        useStoreBuild(false);
        m_server->setJsonReply(updatePath(), serverReply(1, "2.0", "https://dl.example/kestrune.apk"));
        fm()->requestAppUpdate();
        QVERIFY(m_stage->pressAlertButton("取消", kWaitMs));
        QTRY_VERIFY(!Alert::current());
        QCOMPARE(UrlOpener::lastAddress(), QUrl());
        QCOMPARE(fm()->appDownloadUrl(), QStringLiteral("https://dl.example/kestrune.apk"));
    }

    // Server data decides the address: only web addresses leave the application.
    void updateOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("phone call") << "tel:10086";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("empty") << "";
    }
    void updateOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        useStoreBuild(false);
        m_server->setJsonReply(updatePath(), serverReply(1, "2.0", url));
        fm()->requestAppUpdate();
        QVERIFY(m_stage->pressAlertButton("更新", kWaitMs));
        QTRY_COMPARE(fm()->appDownloadUrl(), QString());
        QCOMPARE(UrlOpener::lastAddress(), QUrl());
    }

    void storeOfferOpensTheStorePage()
    {
        useStoreBuild(true);
        m_server->setJsonReply(kLookupPath, storeReply("1.10.1", "https://store.example/app/kestrune"));
        fm()->requestAppUpdate();
        Alert* alert = m_stage->waitForAlert(kWaitMs);
        QVERIFY(alert);
        QCOMPARE(alert->message(), kStoreMessage);
        const FixtureRequest lookup = m_server->lastRequestTo(kLookupPath);
        QCOMPARE(lookup.method, QStringLiteral("GET"));
        QCOMPARE(lookup.queryValue("id"), QStringLiteral("1000001"));
        QVERIFY(m_stage->pressAlertButton("更新"));
        QTRY_COMPARE(UrlOpener::lastAddress(), QUrl("https://store.example/app/kestrune"));
    }

    // Whatever goes wrong with the store lookup, nothing is shown.
    void storeFailuresShowNothing_data()
    {
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("storedUrl");
        const QString url = "https://store.example/app";
        QTest::newRow("same version") << FixtureReply::json(storeReply("1.9", url)) << url;
        QTest::newRow("empty results")
            << FixtureReply::json({{"resultCount", 0}, {"results", QJsonArray()}}) << QString();
        QTest::newRow("results not a list") << FixtureReply::json({{"results", "1.10"}}) << QString();
        QTest::newRow("entry not an object")
            << FixtureReply::json({{"results", QJsonArray{"2.0"}}}) << QString();
        QTest::newRow("not JSON") << FixtureReply::text("<html>busy</html>") << QString();
        QTest::newRow("empty body") << FixtureReply::text("") << QString();
        QTest::newRow("error status") << FixtureReply::json(storeReply("2.0", url), 500) << QString();
        QTest::newRow("connection dropped") << FixtureReply::dropped() << QString();
        // Far larger than any lookup answer: not read at all.
        QJsonObject huge = storeReply("2.0", url);
        huge.insert("padding", QString(int(FunctionManager::kMaxStoreLookupBytes), QLatin1Char('x')));
        QTest::newRow("oversized body") << FixtureReply::json(huge) << QString();
    }
    void storeFailuresShowNothing()
    {
        QFETCH(FixtureReply, reply);
        QFETCH(QString, storedUrl);
        useStoreBuild(true);
        m_server->setReply(kLookupPath, reply);
        checkWithStore();
        QVERIFY(m_server->requestCount(kLookupPath) >= 1);
        QCOMPARE(fm()->appDownloadUrl(), storedUrl);
        QVERIFY(!Alert::current());
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        QCOMPARE(m_server->requestCount(updatePath()), 0);
    }

    void storeLookupTimesOut()
    {
        useStoreBuild(true);
        fm()->setStoreLookupTimeOutMs(200);
        m_server->setReply(kLookupPath,
                           FixtureReply::json(storeReply("2.0", "https://store.example/app")).hanging());
        checkWithStore();
        QVERIFY(!Alert::current());
        m_server->releaseHung();
    }

    void unusableLookupAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not set") << "";
        QTest::newRow("not a web address") << "file:///tmp/lookup.json";
    }
    void unusableLookupAddressSendsNothing()
    {
        QFETCH(QString, address);
        useStoreBuild(true);
        BuildSettings::setOverride("StoreLookupURL", address);
        fm()->requestAppUpdate();
        QVERIFY(!fm()->isStoreLookupRunning());
        QCOMPARE(NetDataManager::sharedInstance()->runningCount(), 0);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
