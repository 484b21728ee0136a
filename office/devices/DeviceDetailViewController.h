/*
 * Declares the device detail screen, which serves as its own table's data source and delegate.
 */
#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "office/devices/DeviceDetailHeadView.h"

#include <QPushButton>

// One device with its maintenance records ("设备详情"); "修改" opens the device form on it, "删除" deletes it
// after a confirmation.
class DeviceDetailViewController : public SuperViewController,
                                   public TableViewDataSource,
                                   public TableViewDelegate
{
    Q_OBJECT
public:
    explicit DeviceDetailViewController(QWidget* parent = nullptr);

    const QJsonObject& dataInfo1() const { return m_dataInfo1; }
    // The header is filled from this row at load, and the fetch and the delete read its
    // EquipmentID, so set it before the view loads.
    void setDataInfo1(const QJsonObject& info) { m_dataInfo1 = info; }
    const QJsonArray& mainArray() const { return m_mainArray; }
    DeviceDetailHeadView* headView() const { return m_headView; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* modifyButton() const { return m_modifyButton; }

    void requestData();
    // Acts only when checkReply accepts the reply; otherwise the records stay as they were.
    void requestDataBack(const QJsonObject& reply);
    void rightBtnCallback();
    void sureAction();
    void deleteAction();
    void deleteBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QJsonObject m_dataInfo1;
    // The maintenance records of the last accepted fetch, in reply order, one table row each;
    // empty until then.
    QJsonArray m_mainArray;
    // QPointer, so these read as null once their widgets are destroyed.
    QPointer<DeviceDetailHeadView> m_headView;
    QPointer<QPushButton> m_deleteButton;
    QPointer<QPushButton> m_modifyButton;
};
