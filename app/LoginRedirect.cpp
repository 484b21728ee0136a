#include "LoginRedirect.h"

#include "LoginViewController.h"
#include "NavigationController.h"
#include "ProgressHud.h"

// The error shows even when nav is null; the top check stops repeated expiries from stacking login
// screens.
void redirectToLogin(NavigationController* nav)
{
    ProgressHud::showError(QStringLiteral("请先登录"));
    if (nav && !qobject_cast<LoginViewController*>(nav->topViewController()))
        nav->push(new LoginViewController, true);
}
