/*
 * Shows one device's summary as the table header and its maintenance records as rows, fetched by
 * EquipmentID when the view loads. The device row must be set before loading, since the header and
 * the requests read it. "修改" pushes the device form in modify mode. "删除" asks for confirmation,
 * sends the delete behind a blocking hud and pops on success. Each server callback holds a
 * QPointer, so a reply that arrives after the controller is gone is dropped.
 */
#include "office/devices/DeviceDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "office/devices/AddDeviceViewController.h"
#include "office/devices/DeviceChange.h"
#include "office/devices/DeviceDetailCell.h"
#include "office/devices/DeviceDetailHeadView.h"
#include "platform/Alert.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
// One identifier serves both the registered factory and the dequeue, so dequeued cells come from
// that DeviceDetailCell factory.
const QString kCellId = QStringLiteral("DeviceDetailCell");

QPushButton* barButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFixedSize(44, 44);
    button->setFlat(true);
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    return button;
}
} // namespace

DeviceDetailViewController::DeviceDetailViewController(QWidget* parent) : SuperViewController(parent) {}

void DeviceDetailViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("设备详情"));

    // Two 44-point buttons side by side, modify then delete, in one 88-point container set as the
    // right bar item.
    auto* buttons = new QWidget;
    buttons->setFixedSize(88, 44);
    m_modifyButton = barButton(QStringLiteral("修改"), buttons);
    m_modifyButton->move(0, 0);
    m_deleteButton = barButton(QStringLiteral("删除"), buttons);
    m_deleteButton->move(44, 0);
    connect(m_modifyButton, &QPushButton::clicked, this, &DeviceDetailViewController::rightBtnCallback);
    connect(m_deleteButton, &QPushButton::clicked, this, &DeviceDetailViewController::sureAction);
    navigationItem()->setRightBarButton(buttons);

    createTableView();
    UITableViewCus* table = tableView();
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->registerCellFactory(kCellId, [] { return new DeviceDetailCell(kCellId); });
    table->setDataSource(this);
    table->setDelegate(this);
    setEmptyFooterView(table);

    m_headView = new DeviceDetailHeadView;
    // The header shows the device row as it was passed in; the records reply does not refresh it.
    m_headView->updateWithInfo(m_dataInfo1);
    table->setTableHeaderView(m_headView);

    requestData();
}

void DeviceDetailViewController::requestData()
{
    NetDataManager::sharedInstance()->fetchMaintenanceDetailWithId(
        intOf(m_dataInfo1.value(QStringLiteral("EquipmentID"))),
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestDataBack(reply);
        });
}

void DeviceDetailViewController::requestDataBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // A missing or non-array "Data" reads as no records.
    m_mainArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    if (m_mainArray.isEmpty())
        ProgressHud::showError(QStringLiteral("暂无维护记录"));
    // Reloaded even when empty, so earlier rows are cleared.
    tableView()->reloadData();
}

void DeviceDetailViewController::rightBtnCallback()
{
    auto* form = new AddDeviceViewController;
    // Setting the row makes the form open as a modification of this device.
    form->setInfoDic(m_dataInfo1);
    if (NavigationController* nav = navigationController())
        nav->push(form, true);
    else
        form->deleteLater();
}

void DeviceDetailViewController::sureAction()
{
    Alert::showAlert(QString(), QStringLiteral("确定删除?"), QString(),
                     {QStringLiteral("删除"), QStringLiteral("取消")}, [self = QPointer(this)](int index) {
                         // Index 0 is "删除", the first button; "取消" and a destroyed controller do
                         // nothing.
                         if (self && index == 0)
                             self->deleteAction();
                     });
}

void DeviceDetailViewController::deleteAction()
{
    // Blocking, so a second tap cannot send the delete twice.
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // The delete call takes ids as text; here it is the single EquipmentID in decimal.
    const QString ids = QString::number(intOf(m_dataInfo1.value(QStringLiteral("EquipmentID"))));
    NetDataManager::sharedInstance()->deleteMaintanceWithIds(
        ids, [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->deleteBack(reply);
        });
}

void DeviceDetailViewController::deleteBack(const QJsonObject& reply)
{
    DeviceChange::popOnSuccess(reply, navigationController());
}

int DeviceDetailViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_mainArray.size());
}

TableViewCell* DeviceDetailViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                 const IndexPath& indexPath)
{
    auto* cell = static_cast<DeviceDetailCell*>(tableView->dequeueReusableCellWithIdentifier(kCellId));
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    // A row that is not an object shows as empty texts.
    cell->updateWithInfo(objectOf(m_mainArray.at(indexPath.row)).value_or(QJsonObject()));
    return cell;
}

qreal DeviceDetailViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    const QJsonObject record = objectOf(m_mainArray.at(indexPath.row)).value_or(QJsonObject());
    // Measured at the controller width less 57, matching the remark width the cell gives itself,
    // which is its content width less 57.
    return DeviceDetailCell::heightForContents(textOf(record.value(QStringLiteral("Contents"))),
                                               width() - 57);
}
