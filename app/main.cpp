#include "app/accounts/AccountScreens.h"
#include "app/home/HomeScreens.h"
#include "app/home/ServiceRequestScreens.h"
#include "app/start/AppDelegate.h"
#include "app/start/ViewController.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));
    QApplication::setApplicationVersion(BuildSettings::value(QStringLiteral("AppVersion")));
    // The demo points the app at the sample server through the environment.
    BuildSettings::applyEnvironmentOverrides();
    HomeScreens::registerAppHomes();
    AccountScreens::registerScreens();
    ServiceRequestScreens::registerScreens();

    AppDelegate delegate;
    return Application::applicationMain(&delegate, [] { return new ViewController; });
}
