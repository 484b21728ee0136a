#pragma once

#include "office/approvals/ApproveListScreen.h"


// "我的审批": the approvals the signed-in staff member started. A row opens the applicant's detail.
class MyApproveListViewController : public ApproveListScreen
{
    Q_OBJECT
public:
    explicit MyApproveListViewController(QWidget* parent = nullptr);


protected:
    void viewDidLoad() override;
    qint64 listKind() const override;
    QString emptyTip() const override { return QStringLiteral("暂无审批"); }
    void openApprove(qint64 approveId) override;
};
