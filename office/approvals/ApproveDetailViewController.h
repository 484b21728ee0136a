#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "Common/views/InputView.h"
#include "office/approvals/ApproveDetailHeadView.h"

// "审批详情" as an approver sees it: what was applied for, the nodes of the flow with their approvers, where
// the approver whose turn it is agrees or rejects, and the messages about the approval with a reply bar.
class ApproveDetailViewController : public SuperViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate
{
    Q_OBJECT
public:
    explicit ApproveDetailViewController(QWidget* parent = nullptr);

    qint64 approveId() const { return m_approveId; }
    void setApproveId(qint64 approveId) { m_approveId = approveId; }

    QJsonObject dataInfo() const { return m_dataInfo; }
    QJsonArray replysArray() const { return m_replysArray; }
    ApproveDetailHeadView* headView() const { return m_headView; }
    InputView* inputView() const { return m_inputView; }

    void requestData();
    void requestReplys();
    void sendWithText(const QString& text);
    void approveWithIndex(int index, int result);

    virtual void requestDataBack(const QJsonObject& reply);
    void fetchReplysBack(const QJsonObject& reply);
    void replyBack(const QJsonObject& reply, const QString& sentText);
    void approveBack(const QJsonObject& reply);

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForHeaderInSection(TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;

    // The height of a message row in a list of this width.
    static int heightForMessage(const QJsonObject& message, int listWidth);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Takes a successful detail: keeps it, fills the head and shows it as the list's header.
    void showDetail(const QJsonObject& detail);
    // False (after sending the user to sign in, or showing the failure) unless the reply succeeded.
    bool handleFailure(const QJsonObject& reply);

private:
    void keyboardWillShow(const QRect& keyboardFrame);
    void keyboardWillHide();
    void moveInputBottomTo(int bottomY);

    qint64 m_approveId = 0;
    QJsonObject m_dataInfo;
    QJsonArray m_replysArray;
    QPointer<ApproveDetailHeadView> m_headView;
    QPointer<InputView> m_inputView;
};
