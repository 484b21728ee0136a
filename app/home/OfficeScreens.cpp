#include "app/home/OfficeScreens.h"

#include "app/home/TileScreens.h"
#include "office/approvals/ApproveListViewController.h"
#include "office/approvals/MyApproveListViewController.h"
#include "office/devices/DeviceListViewController.h"
#include "office/devices/MyDeviceListViewController.h"
#include "office/fees/ChargeViewController.h"
#include "office/fees/PhoneListViewController.h"

namespace OfficeScreens {

void registerScreens()
{
    TileScreens::registerScreen(QStringLiteral("DeviceListViewController"),
                                [](const QVariantMap&) -> Screen* { return new DeviceListViewController; });
    TileScreens::registerScreen(QStringLiteral("MyDeviceListViewController"),
                                [](const QVariantMap&) -> Screen* { return new MyDeviceListViewController; });
    TileScreens::registerScreen(QStringLiteral("ChargeViewController"),
                                [](const QVariantMap&) -> Screen* { return new ChargeViewController; });
    TileScreens::registerScreen(QStringLiteral("PhoneListViewController"),
                                [](const QVariantMap&) -> Screen* { return new PhoneListViewController; });
    TileScreens::registerScreen(QStringLiteral("ApproveListViewController"),
                                [](const QVariantMap&) -> Screen* { return new ApproveListViewController; });
    TileScreens::registerScreen(QStringLiteral("MyApproveListViewController"),
                                [](const QVariantMap&) -> Screen* { return new MyApproveListViewController; });
}

} // namespace OfficeScreens
