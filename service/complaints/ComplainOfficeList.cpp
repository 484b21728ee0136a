/*
 * Sends the office's request for a category's rows and asks for them again each time the list
 * appears. The busy overlay is shown only while no rows are on screen.
 */
#include "service/complaints/ComplainOfficeList.h"

#include "Common/net/NetDataManager.h"
#include "Common/views/ListLoading.h"

ComplainOfficeList::ComplainOfficeList(QWidget* parent) : ComplainListScreen(parent) {}

void ComplainOfficeList::viewDidAppear(bool animated)
{
    ComplainListScreen::viewDidAppear(animated);
    reloadWithOverlayIfEmpty();
}

void ComplainOfficeList::reloadWithOverlayIfEmpty()
{
    // With rows already shown there is no overlay, and the old rows stay until the reply replaces
    // them.
    ListLoading::showOverlayIfEmpty(!hasRows());
    requestData();
}

CallbackRequest* ComplainOfficeList::send(qint64 type, CallbackRequest::CallBackBlock back)
{
    // The first two arguments are always 0; only the category changes between calls.
    return NetDataManager::sharedInstance()->fetchWYServiceListWithServiceId(0, 0, type, std::move(back));
}
