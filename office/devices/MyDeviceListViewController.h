#pragma once

#include "office/devices/DeviceListViewController.h"

// The devices the signed-in staff member maintains ("我的维护"); a row opens the maintenance entry.
class MyDeviceListViewController : public DeviceListViewController
{
    Q_OBJECT
public:
    explicit MyDeviceListViewController(QWidget* parent = nullptr);

    void requestData() override;

protected:
    void viewDidLoad() override;
    void openDevice(const QJsonObject& device) override;
};
