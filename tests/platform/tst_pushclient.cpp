/*
 * Tests PushClient, a shared singleton that init resets before each test. It checks when a
 * registration id appears and that it lasts across runs, how a notification reaches the
 * application delegate in its plain or fetch form, the record and signal for handled
 * notifications, and the banner shown for a local notification while the app is in front.
 * Delegates are stack objects set on the shared Application, so each test clears the delegate
 * again before returning.
 */
#include "platform/Application.h"
#include "platform/ApplicationDelegate.h"
#include "platform/MainWindow.h"
#include "platform/PushClient.h"

#include <QLabel>
#include <QSettings>
#include <QtTest>

namespace {
// Records plain-form payloads and has no window.
class ListeningDelegate : public ApplicationDelegate
{
public:
    QList<QVariantMap> plain;
    QList<QVariantMap> withHandler;
    MainWindow* window() const override { return nullptr; }
    void setWindow(MainWindow*) override {}
    void didReceiveRemoteNotification(Application*, const QVariantMap& userInfo) override
    {
        plain << userInfo;
    }
};

// Overrides the fetch form: it records the payload and calls the handler once with NewData.
class FetchingDelegate : public ListeningDelegate
{
public:
    void didReceiveRemoteNotification(Application*, const QVariantMap& userInfo,
                                      const FetchCompletionHandler& completionHandler) override
    {
        withHandler << userInfo;
        completionHandler(BackgroundFetchResult::NewData);
    }
};
} // namespace

// Needed for the BackgroundFetchResult data column and for comparing lists of results.
Q_DECLARE_METATYPE(ApplicationDelegate::BackgroundFetchResult)

// The push client stand-in: its registration id, the notifications it is handed and delivers, and the
// banner of a local notification in front.
class TestPushClient : public QObject
{
    Q_OBJECT

private:
    PushClient* client() { return PushClient::sharedClient(); }

private slots:
    // The client is shared across tests, so each test starts from a reset one.
    void init() { client()->reset(); }

    void registrationIdNeedsSetUpAndToken_data()
    {
        QTest::addColumn<bool>("setUp");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("hasId");
        QTest::newRow("neither") << false << false << false;
        QTest::newRow("set up only") << true << false << false;
        QTest::newRow("token only") << false << true << false;
        // An id appears only once both setup and a device token are in; the next test shows the
        // order does not matter.
        QTest::newRow("both") << true << true << true;
    }

    void registrationIdNeedsSetUpAndToken()
    {
        QFETCH(bool, setUp);
        QFETCH(bool, token);
        QFETCH(bool, hasId);
        if (setUp)
            client()->setupWithOption({});
        if (token)
            client()->registerDeviceToken(QByteArray(32, '\x5a'));
        QCOMPARE(!client()->registrationID().isEmpty(), hasId);
    }

    void tokenBeforeSetUpGetsItsIdAtSetUp()
    {
        client()->registerDeviceToken(QByteArray(32, '\x01'));
        QVERIFY(client()->registrationID().isEmpty());
        client()->setupWithOption({});
        QVERIFY(!client()->registrationID().isEmpty());
    }

    void registrationIdIsKeptAcrossRuns()
    {
        client()->setupWithOption({});
        client()->registerDeviceToken(QByteArray(32, '\x01'));
        const QString id = client()->registrationID();
        // The id is 18 lowercase hex characters.
        QCOMPARE(id.size(), 18);
        QVERIFY(QRegularExpression("^[0-9a-f]+$").match(id).hasMatch());

        // reset stands in for a new run; the id must come back the same despite a different token.
        client()->reset(); // as a new run
        client()->setupWithOption({});
        client()->registerDeviceToken(QByteArray(32, '\x02'));
        QCOMPARE(client()->registrationID(), id);
    }

    void registeringTypesAsksTheApplication()
    {
        ListeningDelegate delegate;
        Application::sharedApplication()->setDelegate(&delegate);
        // Registering notification types passes them on to the Application.
        client()->registerForRemoteNotificationTypes(Application::Badge | Application::Alert);
        QCOMPARE(Application::sharedApplication()->currentUserNotificationTypes(),
                 int(Application::Badge | Application::Alert));
        Application::sharedApplication()->setDelegate(nullptr);
    }

    void deliveryReachesTheAppsCallback()
    {
        ListeningDelegate delegate;
        Application::sharedApplication()->setDelegate(&delegate);
        // The payload reaches the plain-form callback unchanged.
        client()->deliverRemoteNotification({{"aps", QVariantMap{{"alert", "新通知"}}}});
        QCOMPARE(delegate.plain.size(), 1);
        QCOMPARE(delegate.plain.first().value("aps").toMap().value("alert").toString(), QString("新通知"));
        Application::sharedApplication()->setDelegate(nullptr);
    }

    void deliveryWithHandlerUsesTheFetchForm_data()
    {
        QTest::addColumn<bool>("fetching");
        QTest::addColumn<int>("plainCalls");
        QTest::addColumn<ApplicationDelegate::BackgroundFetchResult>("result");
        // A fetch-form delegate answers NewData itself; a plain-only delegate gets the plain call,
        // and the handler still gets NoData.
        QTest::newRow("delegate with the fetch form")
            << true << 0 << ApplicationDelegate::BackgroundFetchResult::NewData;
        QTest::newRow("delegate with the plain form only")
            << false << 1 << ApplicationDelegate::BackgroundFetchResult::NoData;
    }

    void deliveryWithHandlerUsesTheFetchForm()
    {
        QFETCH(bool, fetching);
        QFETCH(int, plainCalls);
        QFETCH(ApplicationDelegate::BackgroundFetchResult, result);
        FetchingDelegate fetcher;
        ListeningDelegate listener;
        ListeningDelegate* delegate = fetching ? &fetcher : &listener;
        Application::sharedApplication()->setDelegate(delegate);
        QList<ApplicationDelegate::BackgroundFetchResult> results;
        client()->deliverRemoteNotification(
            {{"k", 1}}, [&](ApplicationDelegate::BackgroundFetchResult r) { results << r; });
        // The handler is called exactly once in both cases.
        QCOMPARE(results, QList<ApplicationDelegate::BackgroundFetchResult>{result});
        QCOMPARE(delegate->plain.size(), plainCalls);
        Application::sharedApplication()->setDelegate(nullptr);
    }

    void handledNotificationsAreRecorded()
    {
        QSignalSpy spy(client(), &PushClient::remoteNotificationHandled);
        // Each handled notification is recorded in order, with one signal per call.
        client()->handleRemoteNotification({{"n", 1}});
        client()->handleRemoteNotification({{"n", 2}});
        QCOMPARE(client()->handledNotifications().size(), 2);
        QCOMPARE(client()->handledNotifications().last().value("n").toInt(), 2);
        QCOMPARE(spy.size(), 2);
    }

    void localNotificationInFrontShowsABannerForAWhile()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A short duration so QTRY sees the banner go; it is set back to 3000 at the end because
        // the client is shared.
        client()->setBannerDurationMs(50);
        LocalNotification n;
        n.alertTitle = "物业通知";
        n.alertBody = "明天上午停水";
        client()->showLocalNotificationAtFront(n);
        QLabel* banner = client()->bannerView();
        QVERIFY(banner);
        QCOMPARE(banner->parentWidget(), &window);
        QVERIFY(banner->isVisible());
        QVERIFY(banner->text().contains("明天上午停水"));
        QVERIFY(banner->text().contains("物业通知"));
        // Once its time is up, the banner is removed and bannerView() returns null.
        QTRY_VERIFY(!client()->bannerView());
        client()->setBannerDurationMs(3000);
    }
};

QTEST_MAIN(TestPushClient)
#include "tst_pushclient.moc"
