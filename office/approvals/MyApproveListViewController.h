#pragma once

#include "office/approvals/ApproveListScreen.h"

#include <QPointer>
#include <QPushButton>

// "我的审批": the approvals the signed-in staff member started. A row opens the applicant's detail;
// "发起审批" opens the form for a new approval.
class MyApproveListViewController : public ApproveListScreen
{
    Q_OBJECT
public:
    explicit MyApproveListViewController(QWidget* parent = nullptr);

    QPushButton* rightButton() const { return m_rightButton; }
    void rightBtnCallback();

protected:
    void viewDidLoad() override;
    qint64 listKind() const override;
    QString emptyTip() const override { return QStringLiteral("暂无审批"); }
    void openApprove(qint64 approveId) override;

private:
    QPointer<QPushButton> m_rightButton;
};
