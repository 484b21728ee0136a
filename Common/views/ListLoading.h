#pragma once

#include "Common/net/CallbackRequest.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

class NavigationController;
class RefreshControl;
class SuperViewController;

// What every pulled list does around its request: the overlay while nothing is shown yet, the reply handed
// back only while the screen lives, the pull ended on any outcome, the envelope checked, the empty-list tip.
namespace ListLoading {

// "请稍候..." over the screen when it has nothing to show yet; with rows shown the refresh stays quiet.
void showOverlayIfEmpty(bool empty);

// The request's callback: runs back on the screen, and not at all once the screen is gone.
template <class S> CallbackRequest::CallBackBlock replyTo(S* screen, void (S::*back)(const QJsonObject&))
{
    return [self = QPointer<S>(screen), back](const QJsonObject& reply) {
        if (self)
            (self.data()->*back)(reply);
    };
}

// Without a reply the pull would otherwise spin for ever.
void endPullWithoutReply(CallbackRequest* request, RefreshControl* refreshControl);

// Starts a list reply: ends the pull, then checks "isSuccess" (-2 goes to the login screen, anything but 1
// shows "Result" as an error). True, with the busy overlay gone (a message shown stays), when the list can
// be read.
bool beginReply(const QJsonObject& reply, RefreshControl* refreshControl, NavigationController* nav);

// Ends a list reply: the tip when the list is empty, then the list reloaded.
void finishReply(SuperViewController* screen, bool empty, const QString& emptyTip);

} // namespace ListLoading
