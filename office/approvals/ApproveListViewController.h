#pragma once

#include "Common/views/TypeItemSelectDelegate.h"
#include "office/approvals/ApproveListScreen.h"

#include <QJsonArray>
#include <QPointer>

#include "Common/views/TypeItemView.h"

// "审批列表": the approvals that concern the signed-in staff member as an approver, in the tabs "未处理"
// and "已处理". A row opens the approver's detail.
class ApproveListViewController : public ApproveListScreen, public TypeItemSelectDelegate
{
    Q_OBJECT
public:
    explicit ApproveListViewController(QWidget* parent = nullptr);

    QJsonArray statusArray() const { return m_statusArray; }
    qint64 currentStatus() const { return m_currentStatus; }
    TypeItemView* typeItemView() const { return m_typeItemView; }

    void typeItemSelectBack(int index) override;

protected:
    void viewDidLoad() override;
    qint64 listKind() const override { return m_currentStatus; }
    QString emptyTip() const override { return QStringLiteral("暂无相关审批"); }
    void openApprove(qint64 approveId) override;

private:
    QJsonArray m_statusArray;
    qint64 m_currentStatus = 2;
    QPointer<TypeItemView> m_typeItemView;
};
