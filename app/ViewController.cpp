/*
 * The root screen: on load it restores the signed-in user from the local store according to the
 * saved user type, subscribes to the "goToMainVC" and "goToLogin" notifications, and pushes either
 * that type's home screen or the login screen. goToMainVC2 and goToLoginVC2 first pop back to this
 * screen, so whatever was stacked above it is dropped. The observers are removed when the screen
 * is destroyed.
 */
#include "ViewController.h"

#include "FunctionManager.h"
#include "HomeScreens.h"
#include "LoginViewController.h"
#include "ModelsManager.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "SQLiteManager.h"
#include "UserDefaults.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcLaunch, "kestrune.app")

namespace {
constexpr quint64 kResident = LoginViewController::kResident;
constexpr quint64 kStaff = LoginViewController::kStaff;
} // namespace

ViewController::ViewController(QWidget* parent) : Screen(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

ViewController::~ViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ViewController::viewDidLoad()
{
    Screen::viewDidLoad();
    // Screens that meet an expired session push this app's login screen.
    FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();

    // A missing value reads 0: nobody has signed in on this device.
    const quint64 loginUserType =
        quint64(UserDefaults::standard().integerForKey(QStringLiteral("loginUserType")));

    ModelsManager* session = ModelsManager::sharedInstance();
    SQLiteManager* store = SQLiteManager::sharedInstance();
    // Any type other than kResident, 0 included, loads the staff records.
    if (loginUserType == kResident) {
        session->setUserInfo(store->fetchUserInfo());
        session->setHousesArray(store->fetchHouse());
    } else {
        session->setWorkerInfo(store->fetchWorkerInfo());
        session->setCourtsArray(store->fetchCourt());
        session->setModuleArray(store->fetchModule());
    }

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("goToMainVC"), [this](const Notification&) { goToMainVC2(); });
    center.addObserver(this, QStringLiteral("goToLogin"), [this](const Notification&) { goToLoginVC2(); });

    // Set before routing, because goToMainVC reads the type to choose the home screen.
    session->setUserType(loginUserType);

    // Only a resident or staff type whose restored record is signed in reaches the main screen; 0
    // or any other type shows the login screen.
    if ((loginUserType == kResident && session->userInfo().isLogin) ||
        (loginUserType == kStaff && session->workerInfo().isLogin))
        goToMainVC();
    else
        goToLoginVC();
}

void ViewController::goToMainVC()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    const bool resident = ModelsManager::sharedInstance()->userType() == kResident;
    Screen* home = resident ? HomeScreens::createResidentHome() : HomeScreens::createStaffHome();
    // With no home screen for this type, the login screen is pushed so the stack is not left
    // empty.
    if (!home) {
        qCWarning(lcLaunch) << "no home screen for user type" << ModelsManager::sharedInstance()->userType()
                            << "in this build: showing the login screen";
        goToLoginVC();
        return;
    }
    nav->push(home, false);
}

void ViewController::goToLoginVC()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* login = new LoginViewController;
    login->setHiddenBackBtn(true);
    // On sign-in success the stack is popped back to this screen, which drops the login screen,
    // before home is pushed; the pointer is guarded in case this screen is gone.
    login->setSuccessBlock([self = QPointer<ViewController>(this)] {
        if (!self || !self->navigationController())
            return;
        self->navigationController()->popTo(self, false);
        self->goToMainVC();
    });
    nav->push(login, false);
}

void ViewController::goToMainVC2()
{
    if (NavigationController* nav = navigationController())
        nav->popTo(this, false);
    goToMainVC();
}

void ViewController::goToLoginVC2()
{
    if (NavigationController* nav = navigationController())
        nav->popTo(this, false);
    goToLoginVC();
}
