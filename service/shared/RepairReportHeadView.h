#pragma once

#include "service/shared/RequestHeadView.h"

#include <QLabel>
#include <QPointer>

// The head of a repair request as the property staff see it: the request, the resident (with a call
// button), the dispatch, the worker's times with the step photos and remark, the office's check, the
// resident's rating, and the materials used with the total cost.
class RepairReportHeadView : public RequestHeadView
{
    Q_OBJECT
public:
    explicit RepairReportHeadView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;
    QJsonObject repairInfo() const { return m_info; }

    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QLabel* yeZhuNameLabel() const { return m_yeZhuNameLabel; }
    QLabel* yeZhuPhoneLabel() const { return m_yeZhuPhoneLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* idLabel() const { return m_idLabel; }
    QLabel* weiXiuNameLabel() const { return m_weiXiuNameLabel; }
    QLabel* weiXiuTypeLabel() const { return m_weiXiuTypeLabel; }
    QLabel* serviceTypeLabel() const { return m_serviceTypeLabel; }
    QLabel* yuJiTimeLabel() const { return m_yuJiTimeLabel; }
    QLabel* shiJiTimeLabel() const { return m_shiJiTimeLabel; }
    QLabel* repeatArriveTimeLabel() const { return m_repeatArriveTimeLabel; }
    QLabel* completeLabel() const { return m_completeLabel; }
    QLabel* jiShiLabel() const { return m_jiShiLabel; }
    QLabel* manYiLabel() const { return m_manYiLabel; }
    QPushButton* signBtn() const { return m_signBtn; }
    QPushButton* comPleteSignBtn() const { return m_comPleteSignBtn; }
    QPushButton* remarkBtn() const { return m_remarkBtn; }
    QPushButton* callButton() const { return m_callButton; }
    // The materials block; nullptr while the record has no materials.
    QWidget* materialsBlock() const { return m_materialsBlock; }
    // The labels of the block: one per material, then the total line.
    QList<QLabel*> materialLabels() const;
    QLabel* totalLabel() const { return m_totalLabel; }

public slots:
    void makeCall();
    void arrivePic();
    void completePic();
    void showRemark();

private:
    int layMaterials(int height);

    QLabel* m_timeLabel;
    QLabel* m_idLabel;
    QLabel* m_statusLabel;
    QLabel* m_yeZhuNameLabel;
    QLabel* m_yeZhuPhoneLabel;
    QPushButton* m_callButton;
    QLabel* m_addressLabel;
    QLabel* m_weiXiuNameLabel;
    QLabel* m_weiXiuTypeLabel;
    QLabel* m_serviceTypeLabel;
    QLabel* m_yuJiTimeLabel;
    QLabel* m_shiJiTimeLabel;
    QPushButton* m_signBtn;
    QLabel* m_repeatArriveTimeLabel;
    QLabel* m_completeLabel;
    QPushButton* m_comPleteSignBtn;
    QLabel* m_jiShiLabel;
    QLabel* m_manYiLabel;
    QPushButton* m_remarkBtn;
    QPointer<QWidget> m_materialsBlock;
    QPointer<QLabel> m_totalLabel;
};
