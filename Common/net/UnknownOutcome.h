#pragma once

#include <QString>

// What follows a request that changes something on the server and ended without a response after its whole
// body went out (the connection closed before any reply, a time-out after the upload): the server may have
// carried it out or not. The user is told so, the form keeps what it holds (its request failed as any other),
// and the lists on the navigation stack are asked again; until their answers are in the window takes no
// input, so the request cannot be sent again before the list can show whether it was filed.
//
// A list takes part by observing the notification kRefreshNotification and sending its request again
// inside the post (PagedList does so for every paged list):
//
//     NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
//                                                     [this](const Notification&) { reload(); });
class UnknownOutcome
{
public:
    // The message shown, at once and again once the lists are in.
    static const QString kMessage;
    // Posted as the request's end is handled; userInfo "act" is its action.
    static const QString kRefreshNotification;

    // Main thread only; the request layer calls it for the failed request of action `act`.
    static void report(int act);
};
