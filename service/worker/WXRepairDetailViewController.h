#pragma once

#include "service/shared/RequestDetailScreen.h"
#include "service/worker/DimmingLayer.h"
#include "service/worker/SelectImageView.h"
#include "service/worker/WriteInfoViewController.h"

#include <QPointer>
#include <QPushButton>

#include <optional>

// "报修单详情": one of the worker's own orders: its head, the reply thread and, once paid, the costs. The
// tab the order was opened from decides the worker's step: "已接单" gives "到达" (the arrival panel, then
// action 79), "维修中" gives "完成" (the completion form, then action 80), "已完成" gives nothing. A record
// whose sending fails is kept, so the next "到达" or "完成" opens with it, ready to send again.
class WXRepairDetailViewController : public RequestDetailScreen
{
    Q_OBJECT
public:
    enum Status : quint64 { Accepted = 0, Repairing = 1, Finished = 2 };

    explicit WXRepairDetailViewController(QWidget* parent = nullptr);

    quint64 status() const { return m_status; }
    void setStatus(quint64 status) { m_status = status; }

    // The right bar button ("到达" or "完成"); nullptr on a finished order.
    QPushButton* actionButton() const { return m_actionButton; }
    SelectImageView* selectImageView() const { return m_selectImageView; }

    void arriveAction();
    void hiddenSelectImageView();
    void submitActionWithImage(const SelectImageView::Record& record);
    void finishAction();
    void submitData(const WriteInfoViewController::Record& record);

protected:
    void viewDidLoad() override;
    RequestHeadView* createHeadView() override;
    void detailDidArrive() override;

private:
    void requestDataBack(const QJsonObject& reply);
    void closeArrivalPanel();

    quint64 m_status = Accepted;
    QJsonObject m_listRow;
    QPointer<QPushButton> m_actionButton;
    QPointer<SelectImageView> m_selectImageView;
    QPointer<DimmingLayer> m_dimmingLayer;
    std::optional<SelectImageView::Record> m_arrivalDraft;
    std::optional<WriteInfoViewController::Record> m_completionDraft;
};
