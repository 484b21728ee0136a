#pragma once

#include "service/shared/RequestDetailScreen.h"

#include <QPointer>
#include <QPushButton>

// One of the resident's requests: the body view on top (the staff head for any other user type), the
// reply thread, from state 6 the costs, and the rating "评价" of a finished repair not yet rated.
class MyRepairReportDetailViewController : public RequestDetailScreen
{
    Q_OBJECT
public:
    explicit MyRepairReportDetailViewController(QWidget* parent = nullptr);

    quint64 status() const { return m_status; }
    // The right bar button "评价"; nullptr when the request is not open for rating.
    QPushButton* rateButton() const { return m_rateButton; }

    // The rating sheet; then action 82 with the chosen rating (1 to 3).
    void rate();
    void sendRating(int satisfied);

protected:
    void viewDidLoad() override;
    RequestHeadView* createHeadView() override;

private:
    quint64 m_status = 0;
    QPointer<QPushButton> m_rateButton;
};
