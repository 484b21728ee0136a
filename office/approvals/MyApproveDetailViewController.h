#pragma once

#include "office/approvals/ApproveDetailViewController.h"

#include <QPointer>

class QPushButton;

// "审批详情" as the applicant sees it: never any decision, and for a refused approval "重新发起", which
// opens the resubmission form.
class MyApproveDetailViewController : public ApproveDetailViewController
{
    Q_OBJECT
public:
    explicit MyApproveDetailViewController(QWidget* parent = nullptr);

    void requestDataBack(const QJsonObject& reply) override;
    QPushButton* rightButton() const { return m_rightButton; }
    void createRightBtn();
    void rightBtnCallback();

private:
    QPointer<QPushButton> m_rightButton;
};
