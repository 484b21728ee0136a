/*
 * Tests the shared Application object: launching with a delegate and a root screen factory,
 * lifecycle callbacks for state changes, the badge, local notifications and the asynchronous steps
 * of registering for user and remote notifications. RecordingDelegate appends a string to calls
 * for each callback, so tests compare exact order. Application is shared by all tests, so init
 * resets the remote registration error, the scheduled notifications, the badge and the PushClient
 * before each one, and tests that set a delegate clear it at the end.
 */
#include "platform/Application.h"
#include "platform/ApplicationDelegate.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/PushClient.h"
#include "platform/Screen.h"

#include <QLabel>
#include <QtTest>

namespace {
// Writes down every callback it hears, in order.
class RecordingDelegate : public ApplicationDelegate
{
public:
    QStringList calls;
    QByteArray token;
    QString error;
    QVariantMap lastUserInfo;
    QList<LocalNotification> localNotifications;
    // Backs window() and setWindow(); launch sets it before the launch callback runs, which is
    // what lets that callback look at the stack.
    MainWindow* m_window = nullptr;

    MainWindow* window() const override { return m_window; }
    void setWindow(MainWindow* window) override { m_window = window; }
    bool didFinishLaunchingWithOptions(Application*, const QVariantMap&) override
    {
        calls << "launched";
        // The main interface is loaded, the launch root is not on the stack yet.
        if (m_window && m_window->rootViewController() && m_window->rootViewController()->count() == 0)
            calls << "stack empty";
        return true;
    }
    void didRegisterUserNotificationSettings(Application*, int types) override
    {
        calls << QString("settings %1").arg(types);
    }
    void didRegisterForRemoteNotificationsWithDeviceToken(Application*, const QByteArray& t) override
    {
        calls << "token";
        token = t;
    }
    void didFailToRegisterForRemoteNotificationsWithError(Application*, const QString& e) override
    {
        calls << "failed";
        error = e;
    }
    void didReceiveRemoteNotification(Application*, const QVariantMap& userInfo) override
    {
        calls << "remote";
        lastUserInfo = userInfo;
    }
    void didReceiveLocalNotification(Application*, const LocalNotification& n) override
    {
        calls << "local";
        localNotifications << n;
    }
    void applicationWillResignActive(Application*) override { calls << "willResign"; }
    void applicationDidEnterBackground(Application*) override { calls << "background"; }
    void applicationWillEnterForeground(Application*) override { calls << "willEnterForeground"; }
    void applicationDidBecomeActive(Application*) override { calls << "active"; }
};

// Records whether its view loaded, so the launch test can tell the launch handler ran first, while
// the stack was still empty.
class MarkedScreen : public Screen
{
public:
    bool loaded = false;

protected:
    void viewDidLoad() override { loaded = true; }
};
} // namespace

Q_DECLARE_METATYPE(Qt::ApplicationState)

// The application stand-in: launching, foreground and background, badge, local notifications and the
// steps of registering for remote notifications.
class TestApplication : public QObject
{
    Q_OBJECT

private:
    // Every test uses the same shared instance, so its state carries over from test to test unless
    // init resets it.
    Application* app() { return Application::sharedApplication(); }

private slots:
    void init()
    {
        app()->setRemoteRegistrationError({});
        app()->setScheduledLocalNotifications({});
        app()->setApplicationIconBadgeNumber(0);
        PushClient::sharedClient()->reset();
    }

    void launchRunsTheHandlerBeforeTheLaunchRootLoads()
    {
        RecordingDelegate delegate;
        auto* root = new MarkedScreen;
        // launch returns the window it created and shows it; the unique_ptr deletes it at the end
        // of the test.
        std::unique_ptr<MainWindow> window(app()->launch(&delegate, [root] { return root; }));
        QCOMPARE(delegate.window(), window.get());
        // Only the first two entries are checked: the handler ran, and at that moment no root had
        // been pushed.
        QCOMPARE(delegate.calls.mid(0, 2), (QStringList{"launched", "stack empty"}));
        QVERIFY(root->loaded);
        QCOMPARE(window->rootViewController()->rootViewController(), root);
        QVERIFY(window->isVisible());
        QCOMPARE(app()->delegate(), &delegate);
    }

    // Each row lists the callbacks a transition must produce, in order: leaving active gives
    // willResign, reaching a background state gives background, leaving one gives
    // willEnterForeground before active, and no change gives nothing.
    void stateChangesReachTheDelegate_data()
    {
        QTest::addColumn<Qt::ApplicationState>("from");
        QTest::addColumn<Qt::ApplicationState>("to");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("inactive to active")
            << Qt::ApplicationInactive << Qt::ApplicationActive << QStringList{"active"};
        QTest::newRow("active to inactive")
            << Qt::ApplicationActive << Qt::ApplicationInactive << QStringList{"willResign"};
        QTest::newRow("active to background")
            << Qt::ApplicationActive << Qt::ApplicationSuspended << QStringList{"willResign", "background"};
        // Hidden counts as background just as Suspended does.
        QTest::newRow("inactive to background")
            << Qt::ApplicationInactive << Qt::ApplicationHidden << QStringList{"background"};
        QTest::newRow("background to active") << Qt::ApplicationSuspended << Qt::ApplicationActive
                                              << QStringList{"willEnterForeground", "active"};
        QTest::newRow("same state") << Qt::ApplicationActive << Qt::ApplicationActive << QStringList{};
    }

    void stateChangesReachTheDelegate()
    {
        QFETCH(Qt::ApplicationState, from);
        QFETCH(Qt::ApplicationState, to);
        QFETCH(QStringList, calls);
        RecordingDelegate delegate;
        // The starting state is set with no delegate, so only the transition under test is
        // recorded.
        app()->setDelegate(nullptr);
        app()->setApplicationState(from);
        app()->setDelegate(&delegate);
        app()->setApplicationState(to);
        QCOMPARE(delegate.calls, calls);
        QCOMPARE(app()->applicationState(), to);
    }

    // The application keeps its delegate in a way that reads null once the delegate is destroyed,
    // so later state changes call nobody.
    void aDestroyedDelegateIsForgotten()
    {
        {
            RecordingDelegate delegate;
            app()->setDelegate(&delegate);
        }
        QCOMPARE(app()->delegate(), nullptr);
        app()->setApplicationState(Qt::ApplicationSuspended); // must not reach a dead delegate
        app()->setApplicationState(Qt::ApplicationActive);
    }

    void registrationStepsAnswerOnALaterTurn()
    {
        RecordingDelegate delegate;
        app()->setDelegate(&delegate);
        // Per this test the three flags together are 7, which both the settings callback and
        // currentUserNotificationTypes report.
        app()->registerUserNotificationSettings(Application::Badge | Application::Sound | Application::Alert);
        // Nothing is reported during the call; the answer arrives on a later event loop turn,
        // which QTRY_COMPARE waits for.
        QVERIFY(delegate.calls.isEmpty());
        QTRY_COMPARE(delegate.calls, QStringList{"settings 7"});
        QCOMPARE(app()->currentUserNotificationTypes(), 7);

        app()->registerForRemoteNotifications();
        QTRY_COMPARE(delegate.calls.size(), 2);
        QCOMPARE(delegate.calls.last(), QString("token"));
        // The delivered token is 32 bytes long.
        QCOMPARE(delegate.token.size(), 32);
        QVERIFY(app()->isRegisteredForRemoteNotifications());

        // The machine keeps its token.
        app()->registerForRemoteNotifications();
        const QByteArray first = delegate.token;
        QTRY_COMPARE(delegate.calls.size(), 3);
        QCOMPARE(delegate.token, first);
        QCOMPARE(Application::deviceToken(), first);
        app()->setDelegate(nullptr);
    }

    void registrationCanFail()
    {
        RecordingDelegate delegate;
        app()->setDelegate(&delegate);
        // A non-empty error makes the next registration fail with this message; init clears it for
        // the other tests.
        app()->setRemoteRegistrationError("no push service");
        QSignalSpy finished(app(), &Application::remoteRegistrationFinished);
        app()->registerForRemoteNotifications();
        QTRY_COMPARE(delegate.calls, QStringList{"failed"});
        QCOMPARE(finished.size(), 1);
        // The finished signal carries false as its first argument on failure.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(delegate.error, QString("no push service"));
        QVERIFY(delegate.token.isEmpty());
        QVERIFY(!app()->isRegisteredForRemoteNotifications());
        app()->setDelegate(nullptr);
    }

    void badgeNeverGoesBelowZero()
    {
        QSignalSpy spy(app(), &Application::applicationIconBadgeNumberChanged);
        app()->setApplicationIconBadgeNumber(3);
        // A negative number is stored as 0; the spy sees two emissions, since each set changed the
        // value.
        app()->setApplicationIconBadgeNumber(-2);
        QCOMPARE(app()->applicationIconBadgeNumber(), 0);
        QCOMPARE(spy.size(), 2);
    }

    void localNotificationFiresToTheDelegateOnlyInFront()
    {
        RecordingDelegate delegate;
        app()->setDelegate(&delegate);
        // a carries 2 in its last field, and firing it leaves the badge at 2 after the 0 set by
        // init.
        LocalNotification a{"", "a", QDateTime(), {}, 2};
        LocalNotification b{"", "b", QDateTime(), {}, 0};
        app()->scheduleLocalNotification(a);
        app()->scheduleLocalNotification(b);

        app()->setApplicationState(Qt::ApplicationActive);
        delegate.calls.clear();
        // Firing always removes the notification from the schedule, but only in the active state
        // does the delegate hear of it.
        app()->fireLocalNotification(a);
        QCOMPARE(delegate.calls, QStringList{"local"});
        QCOMPARE(app()->scheduledLocalNotifications(), QList<LocalNotification>{b});
        QCOMPARE(app()->applicationIconBadgeNumber(), 2);

        app()->setApplicationState(Qt::ApplicationSuspended);
        delegate.calls.clear();
        app()->fireLocalNotification(b);
        QVERIFY(delegate.calls.isEmpty());
        QVERIFY(app()->scheduledLocalNotifications().isEmpty());
        app()->setDelegate(nullptr);
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
