/*
 * Lists the approvals the signed-in user started. listKind gives the base screen kListMine.
 * viewDidLoad adds the "发起审批" bar button before building the table, and a row opens
 * MyApproveDetailViewController.
 */
#include "office/approvals/MyApproveListViewController.h"

#include "office/approvals/AddApproveViewController.h"
#include "office/approvals/ApprovalCodes.h"
#include "office/approvals/MyApproveDetailViewController.h"
#include "platform/NavigationController.h"

MyApproveListViewController::MyApproveListViewController(QWidget* parent) : ApproveListScreen(parent) {}

qint64 MyApproveListViewController::listKind() const
{
    return ApprovalCodes::kListMine;
}

void MyApproveListViewController::viewDidLoad()
{
    ApproveListScreen::viewDidLoad();
    setTitle(QStringLiteral("我的审批"));

    auto* button = new QPushButton(QStringLiteral("发起审批"));
    button->setGeometry(0, 0, 70, 44);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
    connect(button, &QPushButton::clicked, this, [this] { rightBtnCallback(); });
    navigationItem()->setRightBarButton(button);
    m_rightButton = button;

    // The table is built over the whole screen rect.
    createApproveTable(rect());
}

void MyApproveListViewController::rightBtnCallback()
{
    // Without a navigation controller no form is created.
    if (NavigationController* nav = navigationController())
        nav->push(new AddApproveViewController, true);
}

void MyApproveListViewController::openApprove(qint64 approveId)
{
    // The detail is created before the navigation check and is scheduled for deletion when there
    // is no controller to push it.
    auto* detail = new MyApproveDetailViewController;
    detail->setApproveId(approveId);
    if (NavigationController* nav = navigationController())
        nav->push(detail, true);
    else
        detail->deleteLater();
}
