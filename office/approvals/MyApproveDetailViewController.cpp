/*
 * The applicant's view of an approval detail. requestDataBack forces CanOperate to 0 and, for a
 * refused approval, adds the "重新发起" bar button. That button opens ModifyApproveViewController with
 * the record currently shown.
 */
#include "office/approvals/MyApproveDetailViewController.h"

#include "Common/net/JsonReading.h"
#include "office/approvals/ApprovalCodes.h"
#include "office/approvals/ModifyApproveViewController.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"

#include <QPushButton>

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
    // The button only appears when the state code equals kStateRejected.
    if (codeOf(detail.value(QStringLiteral("AuditState"))) == ApprovalCodes::kStateRejected)
        createRightBtn();
    showDetail(detail);
}

void MyApproveDetailViewController::createRightBtn()
{
    // The guard keeps a repeated reply from adding a second button.
    if (m_rightButton)
        return;
    auto* button = new QPushButton(QStringLiteral("重新发起"));
    button->setGeometry(0, 0, 70, 44);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: white; font-size: 16px; }"));
    connect(button, &QPushButton::clicked, this, [this] { rightBtnCallback(); });
    navigationItem()->setRightBarButton(button);
    m_rightButton = button;
}

void MyApproveDetailViewController::rightBtnCallback()
{
    // The form gets the shown record before it is pushed, because its viewDidLoad reads it.
    auto* form = new ModifyApproveViewController;
    form->setInfoDic(dataInfo());
    // Without a navigation controller the unused form is scheduled for deletion.
    if (NavigationController* nav = navigationController())
        nav->push(form, true);
    else
        form->deleteLater();
}
