/*
 * Default bodies for the delegate callbacks, so a subclass overrides only what it needs. Most are
 * empty; launching returns true. The fetch-handler form of a remote notification passes the
 * notification to the plain form and then answers the handler itself. The destructor tells
 * Application to forget this delegate as it goes.
 */
#include "platform/ApplicationDelegate.h"

#include "platform/Application.h"

ApplicationDelegate::~ApplicationDelegate()
{
    Application::forgetDelegate(this);
}

bool ApplicationDelegate::didFinishLaunchingWithOptions(Application*, const QVariantMap&)
{
    return true;
}
void ApplicationDelegate::didRegisterUserNotificationSettings(Application*, int) {}
void ApplicationDelegate::didRegisterForRemoteNotificationsWithDeviceToken(Application*, const QByteArray&) {}
void ApplicationDelegate::didFailToRegisterForRemoteNotificationsWithError(Application*, const QString&) {}
void ApplicationDelegate::didReceiveRemoteNotification(Application*, const QVariantMap&) {}

void ApplicationDelegate::didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo,
                                                       const FetchCompletionHandler& completionHandler)
{
    // A delegate that only knows the plain form still hears the notification.
    didReceiveRemoteNotification(application, userInfo);
    // An empty std::function would throw std::bad_function_call if called, so a caller may pass
    // none and the answer NoData is then skipped.
    if (completionHandler)
        completionHandler(BackgroundFetchResult::NoData);
}

void ApplicationDelegate::didReceiveLocalNotification(Application*, const LocalNotification&) {}
void ApplicationDelegate::applicationWillResignActive(Application*) {}
void ApplicationDelegate::applicationDidEnterBackground(Application*) {}
void ApplicationDelegate::applicationWillEnterForeground(Application*) {}
void ApplicationDelegate::applicationDidBecomeActive(Application*) {}
void ApplicationDelegate::applicationWillTerminate(Application*) {}
