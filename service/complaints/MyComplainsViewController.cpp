#include "service/complaints/MyComplainsViewController.h"

#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/BannerView.h"
#include "Common/views/UIView+Ext.h"
#include "Common/web/WebViewController.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/resident/RepairReportViewController.h"

MyComplainsViewController::MyComplainsViewController(QWidget* parent) : ComplainListScreen(parent) {}

void MyComplainsViewController::viewDidLoad()
{
    ComplainListScreen::viewDidLoad();
    auto* button = new QPushButton(QStringLiteral("添加"));
    button->setGeometry(0, 0, 70, 44);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
    connect(button, &QPushButton::clicked, this, &MyComplainsViewController::addAction);
    navigationItem()->setRightBarButton(button);
    m_addButton = button;

    // Room at the bottom for the advertisements.
    createListTable(rect(), 105);
    ProgressHud::show(QStringLiteral("请稍候..."));
    requestData();
    updateAD();
}

CallbackRequest* MyComplainsViewController::send(qint64 type, CallbackRequest::CallBackBlock back)
{
    return NetDataManager::sharedInstance()->fetchServiceListWithServiceId(0, 0, type, std::move(back));
}

void MyComplainsViewController::updateAD()
{
    const QJsonArray ads = ModelsManager::sharedInstance()->adInfoWithType(3);
    if (ads.isEmpty())
        return;
    const int bannerHeight = int(::width(this) * 0.16);
    m_bannerView = new BannerView(QRect(0, ::height(this) - bannerHeight, ::width(this), bannerHeight), this);
    m_bannerView->setDelegate(this);
    m_bannerView->autoRun(true);
    m_bannerView->updateWithArray(ads, QStringLiteral("ADImg"), QString());
    m_bannerView->show();
    m_bannerView->raise();
}

void MyComplainsViewController::addAction()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* form = new RepairReportViewController;
    form->setServiceType(m_serviceType);
    nav->push(form, true);
}

void MyComplainsViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    const QUrl link = BannerView::adLinkToOpen(advertisement);
    NavigationController* nav = navigationController();
    if (!link.isValid() || !nav)
        return;
    auto* web = new WebViewController;
    web->setUrl(link.toString());
    web->setTitle(QStringLiteral("详情"));
    nav->push(web, true);
}
