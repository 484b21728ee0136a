#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "platform/RefreshControl.h"

// Every device the server lists for the staff member ("设备维护"), with "添加" for a new one; a row opens the
// device's detail. The rows are fetched again each time the list comes into view, so what the screens above
// it changed shows on return.
class DeviceListViewController : public SuperViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate
{
    Q_OBJECT
public:
    explicit DeviceListViewController(QWidget* parent = nullptr);

    const QJsonArray& dataArray() const { return m_dataArray; }
    RefreshControl* refreshControl() const { return m_refreshControl; }

    virtual void requestData();
    void requestDataBack(const QJsonObject& reply);
    void rightBtnCallback();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Opens the screen of a tapped device.
    virtual void openDevice(const QJsonObject& device);
    void sendListRequest(const QString& maintainerId, const QString& maintainerName);

    QJsonArray m_dataArray;
    QPointer<RefreshControl> m_refreshControl;
};
