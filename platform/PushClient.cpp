/*
 * A single shared client keeps the push registration state for the app. The set-up and the device
 * token may come in either order; once both are in, the installation's registration id is read
 * from the private settings, or made and saved there. Reported notifications are kept in a list
 * and signalled. A local notification becomes a label over the key window that deletes itself
 * after a set time, and remote ones are passed on to the application delegate.
 */
#include "platform/PushClient.h"

#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/Label.h"
#include "platform/MainWindow.h"
#include "platform/Palette.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPush, "kestrune.platform")

PushClient* PushClient::sharedClient()
{
    // The lambda runs on the first call only. Parenting to the application object makes the client
    // go away with it; without one, the client is never deleted.
    static PushClient* client = [] {
        auto* c = new PushClient;
        if (QCoreApplication::instance())
            c->setParent(QCoreApplication::instance());
        return c;
    }();
    return client;
}

void PushClient::registerForRemoteNotificationTypes(int types, const QStringList& categories)
{
    m_types = types;
    Application::sharedApplication()->registerUserNotificationSettings(types, categories);
}

void PushClient::setupWithOption(const QVariantMap& launchOptions)
{
    Q_UNUSED(launchOptions);
    if (BuildSettings::value(QStringLiteral("PushAppKey")).isEmpty())
        qCInfo(lcPush) << "push client without an application key: registration stays on this machine";
    m_setUp = true;
    // If the token came before set-up, the id is fetched here; registerDeviceToken() covers the
    // other order, so both orders end with an id.
    if (!m_deviceToken.isEmpty() && m_registrationID.isEmpty())
        m_registrationID = keptRegistrationID();
}

void PushClient::registerDeviceToken(const QByteArray& deviceToken)
{
    // An empty token is ignored, so a token already held stays.
    if (deviceToken.isEmpty())
        return;
    m_deviceToken = deviceToken;
    if (m_setUp && m_registrationID.isEmpty())
        m_registrationID = keptRegistrationID();
}

QString PushClient::keptRegistrationID()
{
    // One id per installation: made the first time and kept.
    const std::unique_ptr<QSettings> settings = UserDefaults::privateSettings(QStringLiteral("Device"));
    QString id = settings->value(QStringLiteral("pushRegistrationID")).toString();
    if (id.isEmpty()) {
        const quint64 a = QRandomGenerator::system()->generate64();
        const quint32 b = QRandomGenerator::system()->generate();
        // Always 18 lowercase hex digits: all 64 bits of a, zero-padded to 16, then only the low
        // byte of b as 2. For example a = 0x1f and b = 0x1234 give "000000000000001f34".
        id = QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b & 0xffu, 2, 16, QLatin1Char('0'));
        settings->setValue(QStringLiteral("pushRegistrationID"), id);
        // Written at once, so later calls, including those after reset(), read the same id.
        settings->sync();
    }
    return id;
}

void PushClient::handleRemoteNotification(const QVariantMap& userInfo)
{
    // The list keeps every report, duplicates included, until reset().
    m_handled.append(userInfo);
    emit remoteNotificationHandled(userInfo);
}

void PushClient::showLocalNotificationAtFront(const LocalNotification& notification,
                                              const QString& identifierKey)
{
    Q_UNUSED(identifierKey);
    emit localNotificationShown(notification);
    MainWindow* window = MainWindow::keyWindow();
    if (!window)
        return;
    // Replaces any banner still shown; the pointer is already null if the timer deleted it, and
    // deleting null does nothing.
    delete m_banner;
    // Title and body come from the push service: each a run of its own, so marks in the title never reach
    // the body's line.
    QString text = isolated(notification.alertBody);
    if (!notification.alertTitle.isEmpty())
        text = isolated(notification.alertTitle) + QLatin1Char('\n') + text;
    auto* banner = new Label(text, window);
    banner->setWordWrap(true);
    banner->setMargin(10);
    banner->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; font-size: 14px;")
                              .arg(Palette::css(Palette::kBanner)));
    banner->setGeometry(8, 24, window->width() - 16, 0);
    // adjustSize() picks a height for the wrapped text; the next line sets the width back and
    // keeps the height at least 44.
    banner->adjustSize();
    banner->setGeometry(8, 24, window->width() - 16, qMax(44, banner->height()));
    banner->show();
    banner->raise();
    m_banner = banner;
    // The banner is the timer's context: if it is deleted first, the callback never runs. Once the
    // banner is deleted, m_banner becomes null.
    QTimer::singleShot(m_bannerDurationMs, banner, [banner] { banner->deleteLater(); });
}

void PushClient::deliverRemoteNotification(const QVariantMap& userInfo)
{
    Application* app = Application::sharedApplication();
    if (ApplicationDelegate* d = app->delegate())
        d->didReceiveRemoteNotification(app, userInfo);
}

void PushClient::deliverRemoteNotification(
    const QVariantMap& userInfo, const ApplicationDelegate::FetchCompletionHandler& completionHandler)
{
    Application* app = Application::sharedApplication();
    if (ApplicationDelegate* d = app->delegate())
        d->didReceiveRemoteNotification(app, userInfo, completionHandler);
    else if (completionHandler)
        completionHandler(ApplicationDelegate::BackgroundFetchResult::NoData);
}

void PushClient::reset()
{
    m_setUp = false;
    m_types = 0;
    m_deviceToken.clear();
    m_registrationID.clear();
    m_handled.clear();
    // The kept id on disk is not touched; the next set-up with a token reads it again.
    delete m_banner;
}
