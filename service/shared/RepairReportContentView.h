#pragma once

#include "service/shared/RequestHeadView.h"

// The head of a request as the resident sees it: number, state, the time of each step, the repair worker,
// the office's timeliness check, the resident's own rating, the description and its photos, with buttons
// for the worker's arrival and completion photos and remark.
class RepairReportContentView : public RequestHeadView
{
    Q_OBJECT
public:
    explicit RepairReportContentView(QWidget* parent = nullptr);

    void updateWithInfo(const QJsonObject& info) override;

    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* idLabel() const { return m_idLabel; }
    QLabel* manYiLabel() const { return m_manYiLabel; }
    QLabel* jiShiLabel() const { return m_jiShiLabel; }
    QLabel* arriveTimeLabel() const { return m_arriveTimeLabel; }
    QLabel* repeatArriveTimeLabel() const { return m_repeatArriveTimeLabel; }
    QLabel* shiJiArriveTimeLabel() const { return m_shiJiArriveTimeLabel; }
    QLabel* repairManNameLabel() const { return m_repairManNameLabel; }
    QLabel* completeLabel() const { return m_completeLabel; }
    QPushButton* arrivePicButton() const { return m_arrivePicButton; }
    QPushButton* completePicButton() const { return m_completePicButton; }
    QPushButton* remarkButton() const { return m_remarkButton; }

public slots:
    void arrivePic();
    void completePic();
    void showRemark();

private:
    QLabel* m_idLabel;
    QLabel* m_statusLabel;
    QLabel* m_timeLabel;
    QLabel* m_repairManNameLabel;
    QLabel* m_arriveTimeLabel;
    QLabel* m_shiJiArriveTimeLabel;
    QPushButton* m_arrivePicButton;
    QLabel* m_repeatArriveTimeLabel;
    QLabel* m_completeLabel;
    QPushButton* m_completePicButton;
    QLabel* m_jiShiLabel;
    QLabel* m_manYiLabel;
    QPushButton* m_remarkButton;
};
