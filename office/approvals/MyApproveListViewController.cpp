#include "office/approvals/MyApproveListViewController.h"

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

    createApproveTable(rect());
}

void MyApproveListViewController::openApprove(qint64 approveId)
{
    auto* detail = new MyApproveDetailViewController;
    detail->setApproveId(approveId);
    if (NavigationController* nav = navigationController())
        nav->push(detail, true);
    else
        detail->deleteLater();
}
