/*
 * Lists maintenance records fetched from the server in a table, with one DeviceListCell per entry
 * of the reply's "Data" array, and opens a detail screen for a tapped row. viewDidLoad builds the
 * add button, the table and a pull-to-refresh control, and subscribes to the unknown-outcome
 * refresh notification. Appearing, pulling and that notification all go through requestData.
 * requestDataBack stores the rows in m_dataArray, which the data source methods read. requestData
 * and openDevice are virtual, so a subclass can narrow the request and change where a row leads.
 */
#include "office/devices/DeviceListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/views/ListLoading.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "office/devices/AddDeviceViewController.h"
#include "office/devices/DeviceDetailViewController.h"
#include "office/devices/DeviceListCell.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"

#include <QPushButton>

namespace {
// One identifier is shared by the factory registration in viewDidLoad and the dequeue in
// cellForRowAtIndexPath, and the static_cast there relies on this factory's cells.
const QString kCellId = QStringLiteral("DeviceListCell");
} // namespace

DeviceListViewController::DeviceListViewController(QWidget* parent) : SuperViewController(parent) {}

void DeviceListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("设备维护"));

    auto* add = new QPushButton(QStringLiteral("添加"));
    add->setFixedSize(70, 44);
    add->setFlat(true);
    QFont font = add->font();
    font.setPixelSize(16);
    add->setFont(font);
    add->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    connect(add, &QPushButton::clicked, this, &DeviceListViewController::rightBtnCallback);
    navigationItem()->setRightBarButton(add);

    createTableView();
    UITableViewCus* table = tableView();
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setRowHeight(DeviceListCell::rowHeight);
    // Each cell made under kCellId is a DeviceListCell, and cellForRowAtIndexPath casts to that
    // type without checking.
    table->registerCellFactory(kCellId, [] { return new DeviceListCell(kCellId); });
    table->setDataSource(this);
    table->setDelegate(this);
    setEmptyFooterView(table);

    m_refreshControl = new RefreshControl(table);
    // valueChanged goes straight to the virtual requestData, so a pull in a subclass sends the
    // subclass's own request.
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &DeviceListViewController::requestData);
    // A device added or changed whose outcome is unknown shows once the list is asked again.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) { requestData(); });
}

void DeviceListViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Whether the overlay is asked for depends only on whether rows are already held, but the
    // request is sent on every appearance.
    ListLoading::showOverlayIfEmpty(m_dataArray.isEmpty());
    requestData();
}

void DeviceListViewController::requestData()
{
    // The two empty strings mean no maintainer filter; MyDeviceListViewController overrides
    // requestData to pass the signed-in worker instead.
    sendListRequest(QString(), QString());
}

void DeviceListViewController::sendListRequest(const QString& maintainerId, const QString& maintainerName)
{
    // Every list request passes the two -1 arguments as they stand, and the reply is routed to
    // requestDataBack through ListLoading::replyTo.
    CallbackRequest* request = NetDataManager::sharedInstance()->fetchMaintenceListWithMaintenanceUserId(
        maintainerId, maintainerName, -1, -1,
        ListLoading::replyTo(this, &DeviceListViewController::requestDataBack));
    ListLoading::endPullWithoutReply(request, m_refreshControl);
}

void DeviceListViewController::requestDataBack(const QJsonObject& reply)
{
    // When beginReply returns false, m_dataArray and the table are left exactly as they were.
    if (!ListLoading::beginReply(reply, m_refreshControl, navigationController()))
        return;
    // A reply without a list keeps what is shown.
    if (const auto rows = arrayOf(reply.value(QStringLiteral("Data"))))
        m_dataArray = *rows;
    // The empty flag comes from the rows now held, so a reply without a list that follows earlier
    // rows does not count as empty.
    ListLoading::finishReply(this, m_dataArray.isEmpty(), QStringLiteral("暂无维护信息"));
}

void DeviceListViewController::rightBtnCallback()
{
    // Without a navigation controller the tap does nothing, and no AddDeviceViewController is
    // created.
    if (NavigationController* nav = navigationController())
        nav->push(new AddDeviceViewController, true);
}

int DeviceListViewController::numberOfRowsInSection(TableView*, int)
{
    // There is a single section with one row per entry of the last stored list; the section
    // argument is ignored.
    return int(m_dataArray.size());
}

TableViewCell* DeviceListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                               const IndexPath& indexPath)
{
    auto* cell = static_cast<DeviceListCell*>(tableView->dequeueReusableCellWithIdentifier(kCellId));
    cell->setBackgroundColor(Qt::white);
    // An entry that is not a JSON object is shown as an empty object rather than skipped, so row
    // numbers keep matching m_dataArray indexes.
    cell->updateWithInfo(objectOf(m_dataArray.at(indexPath.row)).value_or(QJsonObject()));
    return cell;
}

void DeviceListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The row is deselected first, then out-of-range rows are dropped before at() reads
    // m_dataArray.
    if (indexPath.row < 0 || indexPath.row >= m_dataArray.size())
        return;
    openDevice(objectOf(m_dataArray.at(indexPath.row)).value_or(QJsonObject()));
}

void DeviceListViewController::openDevice(const QJsonObject& device)
{
    // The detail is created before the navigation controller is known, and it is handed to
    // deleteLater when there is none to push it on.
    auto* detail = new DeviceDetailViewController;
    detail->setDataInfo1(device);
    if (NavigationController* nav = navigationController())
        nav->push(detail, true);
    else
        detail->deleteLater();
}
