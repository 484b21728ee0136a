#pragma once

#include "service/shared/RequestHeadView.h"

#include <QLabel>
#include <QPushButton>

// The head of the worker's own order: the resident's request (submitter, phone, house, number, content,
// photos) and the worker's progress on it (expected and actual arrival, expected completion, completion),
// with buttons for the arrival photos, the completion photos and the remark, each shown only when there is
// something behind it.
class WXDetailHeadView : public RequestHeadView
{
    Q_OBJECT
public:
    explicit WXDetailHeadView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;
    QJsonObject repairInfo() const { return m_info; }

    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QLabel* idLabel() const { return m_idLabel; }
    QLabel* yiJiLabel() const { return m_yiJiLabel; }
    QLabel* shiJiLabel() const { return m_shiJiLabel; }
    QLabel* repeatArriveTimeLabel() const { return m_repeatArriveTimeLabel; }
    QLabel* completeLabel() const { return m_completeLabel; }
    QPushButton* callButton() const { return m_callButton; }
    QPushButton* signBtn() const { return m_signBtn; }
    QPushButton* comPleteSignBtn() const { return m_comPleteSignBtn; }
    QPushButton* remarkBtn() const { return m_remarkBtn; }

public slots:
    void makeCall();
    void arrivePic();
    void completePic();
    void showRemark();

private:
    QLabel* m_timeLabel;
    QLabel* m_idLabel;
    QLabel* m_nameLabel;
    QLabel* m_phoneLabel;
    QPushButton* m_callButton;
    QLabel* m_addressLabel;
    QLabel* m_yiJiLabel;
    QLabel* m_shiJiLabel;
    QPushButton* m_signBtn;
    QLabel* m_repeatArriveTimeLabel;
    QLabel* m_completeLabel;
    QPushButton* m_comPleteSignBtn;
    QPushButton* m_remarkBtn;
};
