#pragma once

#include "Common/views/PagedList.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/TypeItemSelectDelegate.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

class TypeItemView;

// "我的维修单": the repair worker's own orders in three tabs by progress (已接单, 维修中, 已完成), a page at
// a time (action 76), asked for again each time the screen comes into view. A row opens the order's detail
// with the row's own tab. "抢单" opens the orders offered for grabbing; its red dot shows while "Amount8"
// is 1 or more and is cleared before the grab list opens.
class RepairReportListViewController : public SuperViewController,
                                       public TableViewDelegate,
                                       public TypeItemSelectDelegate
{
    Q_OBJECT
public:
    explicit RepairReportListViewController(QWidget* parent = nullptr);

    // The tabs: "title" and "statusId" (sent as "IsComplete").
    static QJsonArray statusArray();
    // The row's time for the tab that loaded it: "预计到达时间：", "实际到达时间：" or "完成时间：".
    static QString timeText(const QJsonObject& row, qint64 status);

    qint64 currentStatus() const { return m_currentStatus; }
    PagedList* pagedList() const { return m_list; }
    QJsonArray dataArray() const { return m_list ? m_list->dataArray() : QJsonArray(); }
    qint64 page() const { return m_list ? m_list->page() : 0; }
    TypeItemView* typeItemView() const { return m_typeItemView; }
    QPushButton* grabButton() const { return m_grabButton; }
    QLabel* noReadLabel() const { return m_noReadLabel; }

    void reRequestData();
    void moreRequest();
    void updateNotReadShow();
    void qiangDan();

    // TypeItemSelectDelegate / TableViewDelegate
    void typeItemSelectBack(int index) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    qint64 m_currentStatus = 0;
    PagedList* m_list = nullptr;
    TypeItemView* m_typeItemView = nullptr;
    QPushButton* m_grabButton = nullptr;
    QLabel* m_noReadLabel = nullptr;
};
