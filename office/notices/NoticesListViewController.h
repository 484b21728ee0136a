#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "Common/views/BannerView.h"
#include "platform/RefreshControl.h"

// The community notices of the signed-in user's estate ("社区通知"): residents get the notices of their
// current house's estate, staff those of the property office. A row opens the notice's server page; the
// notices advertisements (type 4) run along the bottom edge when there are any.
class NoticesListViewController : public SuperViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate,
                                  public BannerSelectDelegate
{
    Q_OBJECT
public:
    static constexpr int kBottomInset = 55;

    explicit NoticesListViewController(QWidget* parent = nullptr);

    QJsonArray noticesArray() const { return m_noticesArray; }
    RefreshControl* refreshControl() const { return m_refreshControl; }
    // nullptr when there are no advertisements of the notices.
    BannerView* bannerView() const { return m_bannerView; }

    // Asks for the list from the source of the signed-in user type.
    void requestData();
    void requestBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void bannerSelectBack(const QJsonObject& advertisement) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QJsonArray m_noticesArray;
    QPointer<RefreshControl> m_refreshControl;
    QPointer<BannerView> m_bannerView;
};
