#pragma once

#include "platform/Label.h"
#include "platform/TableViewCell.h"

#include <QJsonObject>

#include <functional>

class QLabel;
class QPushButton;

// One node of an approval's flow: its name, its approvers with their decisions, and for the approver whose
// turn it is the buttons to agree (tag 1) or reject (tag 2), each asking for confirmation first.
class ApproveDetailCell : public TableViewCell
{
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("ApproveDetailCell");
    // Left and right room of the approvers' text: it wraps within the list's width less this.
    static constexpr int kNamesInset = 84;
    using CallBack = std::function<void(QPushButton* button)>;

    explicit ApproveDetailCell(const QString& reuseIdentifier = kIdentifier, QWidget* parent = nullptr);

    QLabel* nodeNameLabel() const { return m_nodeNameLabel; }
    QLabel* userNamesLabel() const { return m_userNamesLabel; }
    QPushButton* agreeBtn() const { return m_agreeBtn; }
    QPushButton* refureBtn() const { return m_refureBtn; }

    qint64 canOperate() const { return m_canOperate; }
    void setCanOperate(qint64 canOperate) { m_canOperate = canOperate; }
    qint64 nowNodeId() const { return m_nowNodeId; }
    void setNowNodeId(qint64 nowNodeId) { m_nowNodeId = nowNodeId; }
    void setCallBack(CallBack block) { m_callBack = std::move(block); }

    // Fills the cell from a flow node; canOperate and nowNodeId are set before.
    void updateWithInfo(const QJsonObject& node);
    // Asks to confirm the decision of the button's tag; the callBack hears the button once confirmed.
    void approveAction(QPushButton* button);
    static int tagOf(const QPushButton* button);

    // The row height of a node for a list of this width.
    static int heightForNode(const QJsonObject& node, int listWidth, bool mayDecide);

protected:
    void layoutSubviews() override;

private:
    QLabel* m_nodeNameLabel;
    Label* m_userNamesLabel;
    QPushButton* m_agreeBtn;
    QPushButton* m_refureBtn;
    qint64 m_canOperate = 0;
    qint64 m_nowNodeId = 0;
    CallBack m_callBack;
};
