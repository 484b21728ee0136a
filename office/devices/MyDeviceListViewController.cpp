/*
 * Narrows the shared device list to the signed-in worker. It reuses the base screen, retitles it
 * and removes the add button. The worker's id and name are sent as the list filter, and a tapped
 * row pushes a MaintenanceViewController instead of the detail screen.
 */
#include "office/devices/MyDeviceListViewController.h"

#include "Common/session/ModelsManager.h"
#include "office/devices/MaintenanceViewController.h"
#include "platform/NavigationController.h"

MyDeviceListViewController::MyDeviceListViewController(QWidget* parent) : DeviceListViewController(parent) {}

void MyDeviceListViewController::viewDidLoad()
{
    DeviceListViewController::viewDidLoad();
    setTitle(QStringLiteral("我的维护"));
    // This runs after the base viewDidLoad, so the add button installed there is removed.
    navigationItem()->setRightBarButton(nullptr);
}

void MyDeviceListViewController::requestData()
{
    const WorkerInfo& worker = ModelsManager::sharedInstance()->workerInfo();
    sendListRequest(worker.workerId, worker.name);
}

void MyDeviceListViewController::openDevice(const QJsonObject& device)
{
    auto* entry = new MaintenanceViewController;
    entry->setDataInfo(device);
    if (NavigationController* nav = navigationController())
        nav->push(entry, true);
    else
        entry->deleteLater();
}
