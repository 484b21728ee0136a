#pragma once

#include "platform/ApplicationDelegate.h"
#include "platform/LocalNotification.h"

#include <QByteArray>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The push-notification client. The app registers for the kinds of notification it wants, sets the client
// up at launch, hands it the device token, and reads back the registration id that the server uses to
// address this installation. On this platform the id is made on the machine once the client has a token,
// and kept; notifications reach the app through deliverRemoteNotification(), the client's own entry point
// (tests and local tools use it as the push service would). Main thread only.
class PushClient : public QObject
{
    Q_OBJECT
public:
    static PushClient* sharedClient();

    // Asks the application for the user notification settings (badge, sound, alert as a mask).
    void registerForRemoteNotificationTypes(int types, const QStringList& categories = {});
    // Starts the client with the options the app was launched with; reads the client's key from the build.
    void setupWithOption(const QVariantMap& launchOptions);
    bool isSetUp() const { return m_setUp; }

    void registerDeviceToken(const QByteArray& deviceToken);
    QByteArray deviceToken() const { return m_deviceToken; }
    // Empty until the client is set up and has a device token.
    QString registrationID() const { return m_registrationID; }

    // The app reports a remote notification it received.
    void handleRemoteNotification(const QVariantMap& userInfo);
    QList<QVariantMap> handledNotifications() const { return m_handled; }

    // Shows a local notification as a banner over the app while it is in front.
    void showLocalNotificationAtFront(const LocalNotification& notification,
                                      const QString& identifierKey = {});
    // The banner now shown, or nullptr.
    QLabel* bannerView() const { return m_banner; }
    // How long a banner stays (tests shorten it).
    void setBannerDurationMs(int ms) { m_bannerDurationMs = ms; }

    // Delivers a remote notification to the running app as the push service would. Without a completion
    // handler the app's plain callback hears it; with one, the fetch form, which must call the handler.
    void deliverRemoteNotification(const QVariantMap& userInfo);
    void deliverRemoteNotification(const QVariantMap& userInfo,
                                   const ApplicationDelegate::FetchCompletionHandler& completionHandler);

    // Forgets the set-up, the token and the received notifications (tests); the kept id stays on disk.
    void reset();

signals:
    void remoteNotificationHandled(const QVariantMap& userInfo);
    void localNotificationShown(const LocalNotification& notification);

private:
    PushClient() = default;
    static QString keptRegistrationID();

    bool m_setUp = false;
    int m_types = 0;
    QByteArray m_deviceToken;
    QString m_registrationID;
    QList<QVariantMap> m_handled;
    QPointer<QLabel> m_banner;
    int m_bannerDurationMs = 3000;
};
