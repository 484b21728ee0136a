#include "app/start/AppDelegate.h"

#include "Common/FunctionManager.h"
#include "Common/TextBound.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/start/GuideView.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/MainScreen.h"
#include "platform/MainWindow.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/PushClient.h"
#include "platform/ShareKit.h"
#include "platform/SmsCodeService.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartUp, "kestrune.app")

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

AppDelegate::~AppDelegate()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool AppDelegate::didFinishLaunchingWithOptions(Application* application, const QVariantMap& launchOptions)
{
    Q_UNUSED(application);
    initAppearance();

    SmsCodeService::sharedService()->registerApp(BuildSettings::value(QStringLiteral("SmsAppKey")),
                                                 BuildSettings::value(QStringLiteral("SmsAppSecret")));

    PushClient* push = PushClient::sharedClient();
    push->registerForRemoteNotificationTypes(Application::Badge | Application::Sound | Application::Alert);
    push->setupWithOption(launchOptions);

    SQLiteManager::sharedInstance()->initDatabase();

    // The flag goes down before the guide shows, so a crash while it shows does not bring it back.
    UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.boolForKey(QStringLiteral("isFirstIn"))) {
        defaults.setBool(QStringLiteral("isFirstIn"), true);
        defaults.synchronize();
        gotoWelcomePage();
    }

    initializePlat();

    // The update check goes out after the first frame: nothing on the first screen waits for it.
    if (m_window)
        m_window->afterFirstFrame(this, [] { FunctionManager::sharedInstance()->requestAppUpdate(); });
    else
        FunctionManager::sharedInstance()->requestAppUpdate();

    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("showWelView"),
                                                    [this](const Notification&) { gotoWelcomePage(); });
    return true;
}

void AppDelegate::initAppearance()
{
    // One dark bar for the whole app; its title and status text are light.
    NavigationBar::setBarColor(QColor(32, 35, 39));
}

void AppDelegate::gotoWelcomePage()
{
    NavigationController* nav = m_window ? m_window->rootViewController() : nullptr;
    if (!nav) {
        qCWarning(lcStartUp) << "no navigation stack to show the guide over";
        return;
    }
    auto* guide = new GuideView(QRect(0, 0, MainScreen::width, MainScreen::height), nav);
    guide->show();
    guide->raise();
}

void AppDelegate::initializePlat()
{
    ShareKit::registerApp(BuildSettings::value(QStringLiteral("ShareAppKey")));
    ShareKit::connectMail();
    ShareKit::connectSMS();
    ShareKit::connectWeChat(BuildSettings::value(QStringLiteral("WeChatAppID")));
    ShareKit::connectQQ(BuildSettings::value(QStringLiteral("QQAppKey")));
}

void AppDelegate::didRegisterUserNotificationSettings(Application* application, int types)
{
    Q_UNUSED(types);
    application->registerForRemoteNotifications();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(Application* application,
                                                                   const QByteArray& deviceToken)
{
    Q_UNUSED(application);
    PushClient* push = PushClient::sharedClient();
    push->registerDeviceToken(deviceToken);
    ModelsManager::sharedInstance()->setPushTocken(push->registrationID());
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(Application* application,
                                                                   const QString& error)
{
    Q_UNUSED(application);
    Q_UNUSED(error);
}

void AppDelegate::didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo)
{
    Q_UNUSED(application);
    // A push payload is outside text: it is read through the same door as a reply, as JSON (lists of texts,
    // hashes and byte arrays included), and one over the bounds on its shape is not kept.
    std::optional<QByteArray> payload = TextBound::boundedJson(
        QJsonDocument(QJsonObject::fromVariantMap(userInfo)).toJson(QJsonDocument::Compact));
    if (payload)
        PushClient::sharedClient()->handleRemoteNotification(
            QJsonDocument::fromJson(*std::move(payload)).object().toVariantMap());
    // The push only says that something changed: the counters come from the server.
    FunctionManager::sharedInstance()->requestNotRead();
}

void AppDelegate::didReceiveRemoteNotification(Application* application, const QVariantMap& userInfo,
                                               const FetchCompletionHandler& completionHandler)
{
    didReceiveRemoteNotification(application, userInfo);
    if (completionHandler)
        completionHandler(BackgroundFetchResult::NewData);
}

void AppDelegate::didReceiveLocalNotification(Application* application, const LocalNotification& notification)
{
    Q_UNUSED(application);
    PushClient::sharedClient()->showLocalNotificationAtFront(notification);
}

void AppDelegate::applicationDidBecomeActive(Application* application)
{
    // Clearing the badge may drop scheduled notifications on some devices: keep them by setting them back.
    const QList<LocalNotification> scheduled = application->scheduledLocalNotifications();
    application->setScheduledLocalNotifications(scheduled);
    // Going through 1 makes the change visible to the system even when the badge already reads 0.
    application->setApplicationIconBadgeNumber(1);
    application->setApplicationIconBadgeNumber(0);
}
