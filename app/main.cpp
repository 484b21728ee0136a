#include "AppDelegate.h"
#include "Application.h"
#include "BuildSettings.h"
#include "HomeScreens.h"
#include "ViewController.h"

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

    AppDelegate delegate;
    return Application::applicationMain(&delegate, [] { return new ViewController; });
}
