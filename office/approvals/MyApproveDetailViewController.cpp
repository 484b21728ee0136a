#include "office/approvals/MyApproveDetailViewController.h"

#include "Common/net/JsonReading.h"
#include "platform/ProgressHud.h"

MyApproveDetailViewController::MyApproveDetailViewController(QWidget* parent)
    : ApproveDetailViewController(parent)
{
}

void MyApproveDetailViewController::requestDataBack(const QJsonObject& reply)
{
    if (!handleFailure(reply))
        return;
    ProgressHud::dismiss();
    QJsonObject detail = objectOf(reply.value(QStringLiteral("Data"))).value_or(QJsonObject());
    // The applicant decides nothing here, even as an approver of the current node.
    detail.insert(QStringLiteral("CanOperate"), 0);
    showDetail(detail);
}
