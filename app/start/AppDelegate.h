#pragma once

#include "platform/ApplicationDelegate.h"
#include "platform/MainWindow.h"

#include <QObject>
#include <QPointer>

// The application's delegate: the launch steps (bar look, SMS and push services, the local store, the
// first-launch guide, the sharing kit, the update check) and, for the whole run, the push and life-cycle
// callbacks. Screens and routing belong to the launch root (ViewController).
class AppDelegate : public QObject, public ApplicationDelegate
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    MainWindow* window() const override { return m_window; }
    void setWindow(MainWindow* window) override { m_window = window; }

    bool didFinishLaunchingWithOptions(Application* application, const QVariantMap& launchOptions) override;

    // The look of the navigation bar and the status bar.
    void initAppearance();
    // Lays a new guide over the whole window, the bar and every screen of the stack included.
    void gotoWelcomePage();
    // Registers the sharing kit and its targets.
    void initializePlat();

    void didRegisterUserNotificationSettings(Application* application, int types) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(Application* application,
                                                          const QByteArray& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(Application* application,
                                                          const QString& error) override;
    void didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo) override;
    void didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo,
                                      const FetchCompletionHandler& completionHandler) override;
    void didReceiveLocalNotification(Application* application,
                                     const LocalNotification& notification) override;
    void applicationDidBecomeActive(Application* application) override;

private:
    QPointer<MainWindow> m_window;
};
