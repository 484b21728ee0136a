/*
 * Lists the signed-in resident's requests of one category. It fetches rows through the base list
 * screen's send hook, adds "添加" to open the request form for the same category, and puts
 * advertisements at the bottom.
 */
#include "service/complaints/MyComplainsViewController.h"

#include "Common/net/NetDataManager.h"
#include "Common/views/AdBanner.h"
#include "Common/views/TextBarButton.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/resident/RepairReportViewController.h"

MyComplainsViewController::MyComplainsViewController(QWidget* parent) : ComplainListScreen(parent) {}

void MyComplainsViewController::viewDidLoad()
{
    // The list table is created after the base setup, and the first request and the banner follow
    // it.
    ComplainListScreen::viewDidLoad();
    auto* button = makeTextBarButton(QStringLiteral("添加"), 70);
    connect(button, &QPushButton::clicked, this, &MyComplainsViewController::addAction);
    navigationItem()->setRightBarButton(button);
    m_addButton = button;

    // Room at the bottom for the advertisements.
    createListTable(rect(), 105);
    // The hud goes up before the first request for rows.
    ProgressHud::show(QStringLiteral("请稍候..."));
    requestData();
    updateAD();
}

CallbackRequest* MyComplainsViewController::send(qint64 type, CallbackRequest::CallBackBlock back)
{
    // The category type is passed through; the first two arguments are always 0 here.
    return NetDataManager::sharedInstance()->fetchServiceListWithServiceId(0, 0, type, std::move(back));
}

void MyComplainsViewController::updateAD()
{
    // The result is kept through a QPointer, so bannerView() reads nullptr when nothing was added.
    m_bannerView = AdBanner::addAtBottom(this, this, 3);
}

void MyComplainsViewController::addAction()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* form = new RepairReportViewController;
    // The form files the new request under this list's category.
    form->setServiceType(m_serviceType);
    nav->push(form, true);
}

void MyComplainsViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    AdBanner::open(navigationController(), advertisement);
}
