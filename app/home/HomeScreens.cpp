#include "app/home/HomeScreens.h"

#include "app/home/AdminMainViewController.h"
#include "app/home/MainViewController.h"
#include "app/resident/CommunityScreens.h"

namespace {
HomeScreens::Factory& residentFactory()
{
    static HomeScreens::Factory factory;
    return factory;
}
HomeScreens::Factory& staffFactory()
{
    static HomeScreens::Factory factory;
    return factory;
}
} // namespace

void HomeScreens::setResidentHomeFactory(Factory factory)
{
    residentFactory() = std::move(factory);
}
void HomeScreens::setStaffHomeFactory(Factory factory)
{
    staffFactory() = std::move(factory);
}
bool HomeScreens::hasResidentHome()
{
    return bool(residentFactory());
}
bool HomeScreens::hasStaffHome()
{
    return bool(staffFactory());
}

Screen* HomeScreens::createResidentHome()
{
    return residentFactory() ? residentFactory()() : nullptr;
}

Screen* HomeScreens::createStaffHome()
{
    return staffFactory() ? staffFactory()() : nullptr;
}

void HomeScreens::registerAppHomes()
{
    setResidentHomeFactory([] { return new MainViewController; });
    setStaffHomeFactory([] { return new AdminMainViewController; });
    CommunityScreens::registerScreens();
}
