#pragma once

#include "service/shared/RequestDetailScreen.h"

#include <QPointer>

class QPushButton;

// One repair request as the property office sees it: the work-order head, the reply thread, the costs
// once paid. Opened from a pending tab it offers "接单" (the dispatch form); from the paid tab "评价", the
// office's check whether the repair was done in time.
class SCRepairDetailViewController : public RequestDetailScreen
{
    Q_OBJECT
public:
    explicit SCRepairDetailViewController(QWidget* parent = nullptr);

    // The state of the list tab the request was opened from; it alone decides the bar button.
    quint64 status() const { return m_status; }
    void setStatus(quint64 status) { m_status = status; }

    // "接单" or "评价"; nullptr when the tab offers neither.
    QPushButton* actionButton() const { return m_actionButton; }

    void receiveOrder();
    // The timeliness sheet; then timelyAction with 1 ("及时") or 0 ("不及时").
    void check();
    void timelyAction(int isTimely);

protected:
    void viewDidLoad() override;
    RequestHeadView* createHeadView() override;

private:
    quint64 m_status = 0;
    QPointer<QPushButton> m_actionButton;
};
