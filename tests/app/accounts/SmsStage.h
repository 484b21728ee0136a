#pragma once

// The common ground of the SMS-code screens' tests: a login screen on a stack, a fixture server that is
// both the property-service server and the SMS code gateway, and the code service registered afresh.

#include "app/accounts/CodeCountdown.h"
#include "platform/Alert.h"
#include "platform/BuildSettings.h"
#include "platform/SmsCodeService.h"
#include "tests/app/SignInFixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace SmsStage {

const QString kSend = QStringLiteral("sms/send");
const QString kVerify = QStringLiteral("sms/verify");

// Ticks come only from the test: the real timer would fire after an hour.
inline void holdTheClock()
{
    CodeCountdown::setTickIntervalMs(3600 * 1000);
}

inline QJsonObject gateway(const QString& result)
{
    return QJsonObject{{"result", result}};
}

struct Stage
{
    Stage()
    {
        t.useServer(server);
        BuildSettings::setOverride(QStringLiteral("SmsGatewayURL"), server.baseUrl());
        SmsCodeService::sharedService()->reset();
        SmsCodeService::sharedService()->registerApp(QStringLiteral("test-key"), QString());
        login = new LoginViewController;
        t.push(login);
    }
    ~Stage()
    {
        BuildSettings::clearOverride(QStringLiteral("SmsGatewayURL"));
        SmsCodeService::sharedService()->reset();
    }
    FixtureServer server;
    ScreenTest t;
    QPointer<LoginViewController> login;
};

// The overlay's text while it shows.
inline QString overlayText()
{
    return ProgressHud::isVisible() ? ProgressHud::text() : QString();
}

} // namespace SmsStage
