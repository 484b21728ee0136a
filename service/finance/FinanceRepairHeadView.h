#pragma once

#include "service/shared/RequestHeadView.h"

#include <QLabel>
#include <QPushButton>

// The head of a repair request as finance sees it: order number, submission time, house, the resident with
// a call button, the repair worker, the completion time with the completion photos, the request text and
// its photos. Its height follows its content, so the detail can use it as the list's header.
class FinanceRepairHeadView : public RequestHeadView
{
    Q_OBJECT
public:
    explicit FinanceRepairHeadView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;
    QJsonObject repairInfo() const { return m_info; }

    QLabel* idLabel() const { return m_idLabel; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QLabel* yeZhuNameLabel() const { return m_yeZhuNameLabel; }
    QLabel* yeZhuPhoneLabel() const { return m_yeZhuPhoneLabel; }
    QLabel* weiXiuNameLabel() const { return m_weiXiuNameLabel; }
    QLabel* completeLabel() const { return m_completeLabel; }
    QPushButton* callButton() const { return m_callButton; }
    QPushButton* comPleteSignBtn() const { return m_comPleteSignBtn; }

    // What the completion line shows until the request has a completion time.
    static QString notCompletedText();

public slots:
    void makeCall();
    void completePic();

private:
    QLabel* m_idLabel;
    QLabel* m_timeLabel;
    QLabel* m_addressLabel;
    QLabel* m_yeZhuNameLabel;
    QLabel* m_yeZhuPhoneLabel;
    QPushButton* m_callButton;
    QLabel* m_weiXiuNameLabel;
    QLabel* m_completeLabel;
    QPushButton* m_comPleteSignBtn;
};
