#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/TypeItemSelectDelegate.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QPointer>

class BannerView;
class PagedList;
class QPushButton;
class RefreshControl;
class TypeItemView;

// The property office's repair requests, one tab per state with the count of each state beside its title
// (fresh on every appearance), pulled to refresh, the repair lists' advertisement banner at the bottom. A
// row opens the office detail for the tab that loaded it.
class RepairReportList2ViewController : public SuperViewController,
                                        public TableViewDelegate,
                                        public TypeItemSelectDelegate,
                                        public BannerSelectDelegate
{
    Q_OBJECT
public:
    explicit RepairReportList2ViewController(QWidget* parent = nullptr);

    quint64 serviceType() const { return m_serviceType; }
    void setServiceType(quint64 type) { m_serviceType = type; }

    QJsonArray dataArray() const;
    // The state of the selected tab, and the state whose rows the list shows (they differ while a tab's
    // rows are on their way or after its request failed; 0 before any rows arrived).
    qint64 currentStatus() const { return m_currentStatus; }
    qint64 rowsStatus() const;
    QJsonArray statusArray() const { return m_statusArray; }
    RefreshControl* refreshControl() const;
    TypeItemView* typeItemView() const { return m_typeItemView; }
    BannerView* bannerView() const { return m_bannerView; }
    QPushButton* addButton() const { return m_addButton; }

    void reRequestData();
    void addAction();

    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void typeItemSelectBack(int index) override;
    void bannerSelectBack(const QJsonObject& advertisement) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void fetchategoryTipNumBack(const QJsonObject& reply);
    void updateAD();

    quint64 m_serviceType = 0;
    qint64 m_currentStatus = 1;
    QJsonArray m_statusArray;
    PagedList* m_list = nullptr;
    TypeItemView* m_typeItemView = nullptr;
    BannerView* m_bannerView = nullptr;
    QPointer<QPushButton> m_addButton;
};
