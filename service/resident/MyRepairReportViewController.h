#pragma once

#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>

class BannerView;
class RefreshControl;

// The signed-in resident's own requests of one category, fresh from the server on every appearance, with
// "添加" to file a new one and the advertisement banner at the bottom; a row opens its detail.
class MyRepairReportViewController : public SuperViewController,
                                     public TableViewDataSource,
                                     public TableViewDelegate,
                                     public BannerSelectDelegate
{
    Q_OBJECT
public:
    explicit MyRepairReportViewController(QWidget* parent = nullptr);

    quint64 serviceType() const { return m_serviceType; }
    void setServiceType(quint64 type) { m_serviceType = type; }

    QJsonArray dataArray() const { return m_dataArray; }
    RefreshControl* refreshControl() const { return m_refreshControl; }
    QPushButton* addButton() const { return m_addButton; }
    BannerView* bannerView() const { return m_bannerView; }

    // Asks for the rows again (every appearance and every pull).
    void reload();
    void addAction();

    static QColor stateColour(qint64 state);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void bannerSelectBack(const QJsonObject& advertisement) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void listBack(const QJsonObject& reply);

    quint64 m_serviceType = 0;
    int m_page = 1;
    QJsonArray m_dataArray;
    RefreshControl* m_refreshControl = nullptr;
    QPointer<QPushButton> m_addButton;
    BannerView* m_bannerView = nullptr;
};
