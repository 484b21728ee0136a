/*
 * Registers the user centre with TileScreens under the name "UserCenterViewController". Its
 * factory ignores the parameter map and makes a new screen on each call.
 */
#include "app/accounts/AccountScreens.h"

#include "app/accounts/UserCenterViewController.h"
#include "app/home/TileScreens.h"

namespace AccountScreens {

void registerScreens()
{
    TileScreens::registerScreen(QStringLiteral("UserCenterViewController"),
                                [](const QVariantMap&) -> Screen* { return new UserCenterViewController; });
}

} // namespace AccountScreens
