#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/TypeItemSelectDelegate.h"
#include "platform/TableView.h"

#include <QJsonArray>

class BannerView;
class PagedList;
class RefreshControl;
class TypeItemView;

// The repairs whose charges finance settles ("报修收费"): two tabs, "未审批" (not yet settled, the detail
// offers "结单") and "已审批" (settled, read-only), a page at a time (action 83), pull to refresh, and the
// repair advertisements at the bottom. A row opens the finance detail with the tab it was loaded under; a
// settlement made there brings the tab's rows back from the server when the list shows again.
class FinanceRepairListViewController : public SuperViewController,
                                        public TableViewDelegate,
                                        public TypeItemSelectDelegate,
                                        public BannerSelectDelegate
{
    Q_OBJECT
public:
    // The tabs' "statusId", also the "Type" sent with the list request.
    static constexpr qint64 kUnsettled = 0;
    static constexpr qint64 kSettled = 1;

    explicit FinanceRepairListViewController(QWidget* parent = nullptr);

    QJsonArray statusArray() const { return m_statusArray; }
    qint64 currentStatus() const { return m_currentStatus; }
    TypeItemView* typeItemView() const { return m_typeItemView; }
    PagedList* pagedList() const { return m_list; }
    QJsonArray dataArray() const;
    RefreshControl* refreshControl() const;
    BannerView* bannerView() const { return m_bannerView; }

    // Page 1 of the selected tab (a pull, a tab change, a settlement).
    void reRequestData();
    // The next page ("加载更多").
    void moreRequest();

    void typeItemSelectBack(int index) override;
    void bannerSelectBack(const QJsonObject& advertisement) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QJsonArray m_statusArray;
    qint64 m_currentStatus = kUnsettled;
    TypeItemView* m_typeItemView = nullptr;
    PagedList* m_list = nullptr;
    BannerView* m_bannerView = nullptr;
    bool m_reloadOnAppear = false;
};
