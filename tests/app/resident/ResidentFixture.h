/*
 * Helpers shared by the resident tests: sign-in routines that fill the ModelsManager singleton
 * with a resident or a staff session, builders for the server's reply envelope, and probes for the
 * tip label, the progress overlay, the navigation stack and a screen's right button. A test calls
 * a sign-in helper before it pushes any screen that reads the session.
 */
#pragma once

// Signed-in sessions for the community screens' tests (on top of SignInFixture.h's fresh start).

#include "Common/net/NetActionTable.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "platform/NavigationController.h"
#include "platform/Screen.h"
#include "tests/app/SignInFixture.h"

#include <QLabel>
#include <QPushButton>

namespace Resident {

// Maps an action number to its server path through NetActionTable, so tests address endpoints the
// same way the app does.
inline QString pathOf(int act)
{
    return NetActionTable::pathByAct(act);
}

// A resident with one house; a house id of 0 leaves the resident without a current house.
inline void signIn(qint64 houseId = 1200, qint64 courtId = 7)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    models->setUserType(10);
    UserInfo& user = models->userInfo();
    user.isLogin = true;
    user.userId = QStringLiteral("13800000001");
    user.dbId = 101;
    user.name = QStringLiteral("王建国");
    user.phone = QStringLiteral("13800000001");
    // With houseId 0 no house list is set and the current ids keep their earlier values; after a
    // fresh start the estate id is then sent as "0", as asksForTheServicesOfTheCurrentEstate
    // expects.
    if (houseId != 0) {
        HouseInfo house;
        house.houseId = houseId;
        house.courtId = courtId;
        house.organizationId = 1;
        house.courtName = QStringLiteral("翠湖花园");
        house.canEditHouseOwner = 1;
        models->setHousesArray({house});
        user.currentHouseId = houseId;
        user.currentCourtId = courtId;
    }
    // The user is stored through SQLiteManager as well as held in memory.
    SQLiteManager::sharedInstance()->saveUser(user);
}

// Fills only the worker session and always uses estate 7; the resident userInfo is left as it was.
inline void signInStaff(const QString& workerId = QStringLiteral("13900000001"))
{
    ModelsManager* models = ModelsManager::sharedInstance();
    models->setUserType(2);
    models->workerInfo().workerId = workerId;
    models->workerInfo().isLogin = true;
    models->workerInfo().courtId = 7;
}

// The envelope of a successful reply: ok(kServices) gives {isSuccess: 1, Result: "", Data: [the
// two services]}.
inline QJsonObject ok(const QJsonValue& data, const QString& result = QString())
{
    return QJsonObject{{"isSuccess", 1}, {"Result", result}, {"Data", data}};
}

// A refusal carries no Data; the reply test expects its Result as the overlay text and the earlier
// rows kept.
inline QJsonObject refused(const QString& result)
{
    return QJsonObject{{"isSuccess", 0}, {"Result", result}};
}

// isSuccess -2 is the reply that the reply test expects to send the user to the login screen.
inline QJsonObject expired()
{
    return QJsonObject{{"isSuccess", -2}, {"Result", "登录超时"}};
}

inline bool tipShown(const SuperViewController* screen, const QString& text)
{
    // A missing tip label counts as no tip instead of failing.
    return screen->tipLabel() && screen->tipLabel()->isVisible() && screen->tipLabel()->text() == text;
}

inline bool onLogin(const ScreenTest& t)
{
    return qobject_cast<LoginViewController*>(t.nav()->topViewController()) != nullptr;
}

inline QString overlay()
{
    // Empty while the overlay is hidden, so comparing with an expected text also checks that the
    // overlay is visible.
    return ProgressHud::isVisible() ? ProgressHud::text() : QString();
}

inline QPushButton* rightButton(Screen* screen)
{
    // Null when there is no right bar button or it is not a QPushButton.
    return qobject_cast<QPushButton*>(screen->navigationItem()->rightBarButton());
}

} // namespace Resident
