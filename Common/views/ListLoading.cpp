#include "Common/views/ListLoading.h"

#include "Common/FunctionManager.h"
#include "Common/views/SuperViewController.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"

namespace ListLoading {

void showOverlayIfEmpty(bool empty)
{
    if (empty)
        ProgressHud::show(QStringLiteral("请稍候..."));
}

void endPullWithoutReply(CallbackRequest* request, RefreshControl* refreshControl)
{
    if (!request)
        return;
    request->setNoReplyBlock([pull = QPointer<RefreshControl>(refreshControl)] {
        if (pull)
            pull->endRefreshing();
    });
}

bool beginReply(const QJsonObject& reply, RefreshControl* refreshControl, NavigationController* nav)
{
    if (refreshControl)
        refreshControl->endRefreshing();
    if (!FunctionManager::checkReply(reply, nav))
        return false;
    // Only the list's own wait ends here: a message another screen just showed (a settlement's
    // "结单成功" as the list comes back) stays for its time.
    const ProgressHud::State state = ProgressHud::state();
    if (state == ProgressHud::State::Busy || state == ProgressHud::State::BusyBlocking)
        ProgressHud::dismiss();
    return true;
}

void finishReply(SuperViewController* screen, bool empty, const QString& emptyTip)
{
    if (empty)
        screen->showTipWithStr(emptyTip);
    else
        screen->hiddenTip();
    if (screen->tableView())
        screen->tableView()->reloadData();
}

} // namespace ListLoading
