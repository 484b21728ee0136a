#pragma once

class NavigationController;
class QJsonObject;

// The reply to a change of a device (added, modified, deleted, maintained).
namespace DeviceChange {

// True after the reply's "Result" was shown as a success; otherwise false, after the login screen (-2) or
// the "Result" as an error.
bool succeeded(const QJsonObject& reply, NavigationController* nav);
// succeeded(), then the form or detail leaves for the screen before it.
void popOnSuccess(const QJsonObject& reply, NavigationController* nav);

} // namespace DeviceChange
