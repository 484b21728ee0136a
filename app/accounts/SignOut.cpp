/*
 * Implements the shared sign-out. confirm shows the alert and calls back on "退出" while the context
 * object lives. run performs the fixed sequence: it clears the session and marks in ModelsManager
 * and tells the rest of the app through NotificationCenter posts. saveRecord writes the staff or
 * resident record from ModelsManager into the SQLite store.
 */
#include "app/accounts/SignOut.h"

#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcSignOut, "kestrune.app")

void saveRecord(SignOut::Account account)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    SQLiteManager* store = SQLiteManager::sharedInstance();
    // Staff saves the worker record and every other account saves the user record; a failed save
    // is only logged, and the sign-out goes on.
    const bool saved = account == SignOut::Account::Staff ? store->saveWorker(models->workerInfo())
                                                          : store->saveUser(models->userInfo());
    if (!saved)
        qCWarning(lcSignOut) << "the signed-out record could not be saved";
}
} // namespace

namespace SignOut {

void confirm(QObject* context, std::function<void()> signOut)
{
    Alert::showAlert(QString(), QStringLiteral("确认退出"), QStringLiteral("取消"), {QStringLiteral("退出")},
                     [guard = QPointer(context), signOut = std::move(signOut)](int index) {
                         // Index 1 is "退出" and index 0 ("取消") does nothing; the QPointer guard
                         // skips the call if context was destroyed while the alert was up.
                         if (index == 1 && guard && signOut)
                             signOut();
                     });
}

void run(Account account)
{
    ModelsManager* models = ModelsManager::sharedInstance();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // An empty id is sent, unlike a missing one: the server drops this device's channel for the account.
    NetDataManager::sharedInstance()->uploadPushInfoWithTocken(QStringLiteral(""));
    // The request above already carries the session; the stored token goes with the sign-out.
    if (account == Account::Staff) {
        // The in-memory record is changed before saveRecord, so the stored copy has isLogin false
        // and an empty session.
        models->workerInfo().isLogin = false;
        models->workerInfo().session = QString();
        saveRecord(account);
    } else {
        models->userInfo().isLogin = false;
        models->userInfo().session = QString();
    }
    models->setPushInfo(std::nullopt);
    center.post(QStringLiteral("updatePushShow"));
    // The resident's record is saved only after the push marks are cleared and "updatePushShow" is
    // posted.
    if (account == Account::Resident)
        saveRecord(account);
    ProgressHud::showSuccess(QStringLiteral("退出成功"));
    center.post(QStringLiteral("goToLogin"));
    models->setNoReadInfo(std::nullopt);
    center.post(QStringLiteral("updateNoReadInfo"));
}

} // namespace SignOut
