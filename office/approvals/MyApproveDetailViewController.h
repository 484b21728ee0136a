#pragma once

#include "office/approvals/ApproveDetailViewController.h"


// "审批详情" as the applicant sees it: the approver's detail without any decision.
class MyApproveDetailViewController : public ApproveDetailViewController
{
    Q_OBJECT
public:
    explicit MyApproveDetailViewController(QWidget* parent = nullptr);

    void requestDataBack(const QJsonObject& reply) override;
};
