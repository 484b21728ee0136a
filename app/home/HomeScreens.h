#pragma once

#include <functional>

class Screen;

// Where the launch root gets the two home screens from: the resident home (user type 10) and the staff home
// (any other type). Each home screen registers a factory once, in registerAppHomes(); a home that is not
// registered reads as absent and the launch root shows the login screen instead.
class HomeScreens
{
public:
    using Factory = std::function<Screen*()>;

    static void setResidentHomeFactory(Factory factory);
    static void setStaffHomeFactory(Factory factory);
    static bool hasResidentHome();
    static bool hasStaffHome();

    // A new home screen, or nullptr when none is registered.
    static Screen* createResidentHome();
    static Screen* createStaffHome();

    // Registers the app's own home screens and the screens their tiles open (called once at start-up).
    static void registerAppHomes();
};
