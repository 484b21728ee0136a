#pragma once

#include "platform/DatePanel.h"
#include "service/shared/RequestDetailScreen.h"

#include <QPointer>
#include <QPushButton>

class FinanceRepairHeadView;

// One repair request as finance sees it ("报修单详情"): the finance head, the cost items with the labour
// cost and the total whatever the request's state, no reply thread. A request not yet settled offers
// "结单": the month in which the payment was collected is picked on the slide-up month panel and sent
// (action 71); on success the screen goes back to the list.
class FinanceRepairDetailViewController : public RequestDetailScreen
{
    Q_OBJECT
public:
    explicit FinanceRepairDetailViewController(QWidget* parent = nullptr);

    bool isFinished() const { return m_isFinished; }
    void setIsFinished(bool finished) { m_isFinished = finished; }

    FinanceRepairHeadView* financeHead() const;
    // "结单"; nullptr for a settled request.
    QPushButton* checkButton() const { return m_checkButton; }
    // The month panel; nullptr until the first "结单".
    DatePanel* datePickerContentView() const { return m_datePickerContentView; }
    // The month recorded from the panel ("yyyy-MM"); empty until one has been recorded.
    QString timeString() const { return m_timeString; }

    // "结单": the month panel slides up.
    void check();
    // Action 71 with the recorded month (the panel's "确定").
    void submit();

signals:
    // The request was settled; the list it came from shows it under its new tab.
    void settled(qint64 serviceId);

protected:
    void viewDidLoad() override;
    RequestHeadView* createHeadView() override;
    bool hasReplies() const override { return false; }
    bool showsCosts() const override { return true; }
    void detailDidArrive() override;

private:
    void selectTime();
    void datePickerChange();
    void hiddenTimePicker();
    void submitBack(const QJsonObject& reply);
    void darkenFooter();

    bool m_isFinished = false;
    QPointer<QPushButton> m_checkButton;
    QPointer<DatePanel> m_datePickerContentView;
    QString m_timeString;
};
