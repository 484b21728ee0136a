#include "app/start/ViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeScreens.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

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
    // A signed-in record is resumed at once; its password and session are read from the keychain only
    // after the first frame (reading them loads the keychain's libraries and takes round trips to its
    // daemon). A signed-out record is read whole now: the login screen shows its password.
    bool resumed = false;
    if (loginUserType == kResident) {
        UserInfo user = store->fetchUserInfo(SQLiteManager::Secrets::Later);
        if (!user.isLogin)
            user = store->fetchUserInfo();
        resumed = user.isLogin;
        session->setUserInfo(user);
        session->setHousesArrayFromStore(store->fetchHouse());
    } else {
        WorkerInfo worker = store->fetchWorkerInfo(SQLiteManager::Secrets::Later);
        resumed = loginUserType == kStaff && worker.isLogin;
        if (!resumed)
            worker = store->fetchWorkerInfo();
        session->setWorkerInfo(worker);
        session->setCourtsArrayFromStore(store->fetchCourt());
        session->setModuleArray(store->fetchModule());
    }

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("goToMainVC"), [this](const Notification&) { goToMainVC2(); });
    center.addObserver(this, QStringLiteral("goToLogin"), [this](const Notification&) { goToLoginVC2(); });

    session->setUserType(loginUserType);

    if (!resumed) {
        goToLoginVC();
        return;
    }
    // The home's requests wait for the session.
    NetDataManager::sharedInstance()->holdRequests(this);
    goToMainVC();
    if (auto* mainWindow = qobject_cast<MainWindow*>(window()))
        mainWindow->afterFirstFrame(this, [this] { restoreSecrets(); });
    else
        restoreSecrets();
}

void ViewController::restoreSecrets()
{
    const bool resident = ModelsManager::sharedInstance()->userType() == kResident;
    SQLiteManager::sharedInstance()->restoreSecrets(
        resident ? SQLiteManager::kTableUser : SQLiteManager::kTableWorker, this,
        [this, resident](const SQLiteManager::RestoredSecrets& secrets) {
            secretsRestored(resident, secrets);
        });
}

void ViewController::secretsRestored(bool resident, const SQLiteManager::RestoredSecrets& secrets)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    NetDataManager* net = NetDataManager::sharedInstance();
    // Fills the record in memory; false when it does not stay signed in.
    auto apply = [&secrets](auto& record) {
        if (secrets.password && record.password.isEmpty())
            record.password = *secrets.password;
        if (!record.isLogin)
            return false; // signed out meanwhile: its session stays cleared
        if (!secrets.ok) {
            // Without the keychain the session cannot be resumed.
            record.isLogin = false;
            return false;
        }
        if (secrets.session)
            record.session = *secrets.session;
        return true;
    };
    const bool wasSignedIn = resident ? models->userInfo().isLogin : models->workerInfo().isLogin;
    const bool signedIn = resident ? apply(models->userInfo()) : apply(models->workerInfo());
    if (signedIn) {
        net->releaseHeldRequests(resident ? models->userInfo().session : models->workerInfo().session);
        return;
    }
    // Requests queued before a sign-out still belong to the session that was read (the sign-out's own
    // clearing of the push id among them); without a readable session they cannot go out.
    if (secrets.ok && secrets.session)
        net->releaseHeldRequests(*secrets.session);
    else
        net->dropHeldRequests();
    if (wasSignedIn) {
        qCWarning(lcLaunch) << "the keychain could not be read: the session cannot be resumed";
        goToLoginVC2();
    }
}

void ViewController::goToMainVC()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    const bool resident = ModelsManager::sharedInstance()->userType() == kResident;
    Screen* home = resident ? HomeScreens::createResidentHome() : HomeScreens::createStaffHome();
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
