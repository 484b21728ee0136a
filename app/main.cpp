#include "BuildSettings.h"
#include "MainWindow.h"
#include "NavigationController.h"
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

    MainWindow window;
    window.setRootViewController(new NavigationController(new ViewController));
    window.show();
    return app.exec();
}
