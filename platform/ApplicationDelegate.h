#pragma once

#include "platform/LocalNotification.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>

class Application;
class MainWindow;

// What the application tells the app's delegate: the end of launching, the steps of notification
// registration, notifications received, and the moves between the foreground and the background. Every
// callback has a default that does nothing, so a delegate implements only what it needs.
class ApplicationDelegate
{
public:
    enum class BackgroundFetchResult { NewData, NoData, Failed };
    using FetchCompletionHandler = std::function<void(BackgroundFetchResult)>;

    virtual ~ApplicationDelegate();

    // The window the main interface put on the screen.
    virtual MainWindow* window() const = 0;
    virtual void setWindow(MainWindow* window) = 0;

    // Called once, after the main interface is loaded and before the launch root's view loads.
    virtual bool didFinishLaunchingWithOptions(Application* application, const QVariantMap& launchOptions);

    virtual void didRegisterUserNotificationSettings(Application* application, int types);
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application* application,
                                                                  const QByteArray& deviceToken);
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application* application,
                                                                  const QString& error);
    // A remote notification arrived while the app runs. The form with a completion handler is used when the
    // push service asks for one (content that may need fetching); it must call the handler once.
    virtual void didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo);
    virtual void didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo,
                                              const FetchCompletionHandler& completionHandler);
    // A local notification fired while the app was in front.
    virtual void didReceiveLocalNotification(Application* application, const LocalNotification& notification);

    virtual void applicationWillResignActive(Application* application);
    virtual void applicationDidEnterBackground(Application* application);
    virtual void applicationWillEnterForeground(Application* application);
    virtual void applicationDidBecomeActive(Application* application);
    virtual void applicationWillTerminate(Application* application);
};
