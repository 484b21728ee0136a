#pragma once

#include "Common/net/NetDataManager.h"
#include "platform/Screen.h"

// A home that asks for the unread counters as it loads, as the real homes do.
class RequestingHomeDouble : public Screen
{
    Q_OBJECT
protected:
    void viewDidLoad() override
    {
        Screen::viewDidLoad();
        NetDataManager::sharedInstance()->fetchNotReadNumWithCallBack({});
    }
};
