/*
 * Turns a server reply to a device change into user feedback: a login prompt for code -2,
 * otherwise "Result" shown as an error or a success, and, on success, a pop of the screen.
 */
#include "office/devices/DeviceChange.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"

#include <QJsonObject>

namespace DeviceChange {

bool succeeded(const QJsonObject& reply, NavigationController* nav)
{
    const int code = FunctionManager::successCodeOf(reply);
    if (code == -2) {
        FunctionManager::sharedInstance()->goToLoginWithNav(nav);
        return false;
    }
    const QString result = textOf(reply.value(QStringLiteral("Result")));
    if (code != 1) {
        ProgressHud::showError(result);
        return false;
    }
    ProgressHud::showSuccess(result);
    return true;
}

void popOnSuccess(const QJsonObject& reply, NavigationController* nav)
{
    if (succeeded(reply, nav) && nav)
        nav->pop(true);
}

} // namespace DeviceChange
