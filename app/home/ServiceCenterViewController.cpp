#include "app/home/ServiceCenterViewController.h"

#include "Common/session/ModelsManager.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "Common/views/UITableViewCus.h"
#include "app/home/TileScreens.h"
#include "app/home/UnreadDot.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/TableViewCell.h"

#include <QJsonObject>
#include <QLabel>

namespace {
const QString cellIdentifier = QStringLiteral("cell");

QJsonObject typeRow(const QString& title, int typeId)
{
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("typeId"), typeId}};
}

// Rows 0 to 3 watch the counters "Amount1" to "Amount4".
int counterOfRow(int row)
{
    return row >= 0 && row <= 3 ? row + 1 : 0;
}
} // namespace

ServiceCenterViewController::ServiceCenterViewController(QWidget* parent) : SuperViewController(parent) {}

void ServiceCenterViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("服务中心"));
    m_typeArray = QJsonArray{typeRow(QStringLiteral("我的报修"), 1), typeRow(QStringLiteral("我的投诉"), 2),
                             typeRow(QStringLiteral("我的咨询"), 3), typeRow(QStringLiteral("其他"), 4)};

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setDelegate(this);
    table->setDataSource(this);
    table->setRowHeight(rowHeight);
    table->setContentInset(QMargins(0, 0, 0, bottomInset));
    table->show();
    setTableView(table);
    setEmptyFooterView(table);

    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("updateNoReadInfo"),
                                                    [this](const Notification&) { updateNotRead(); });
}

void ServiceCenterViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    // The list follows the view's size.
    if (UITableViewCus* table = tableView())
        table->setGeometry(rect());
}

void ServiceCenterViewController::updateNotRead()
{
    if (UITableViewCus* table = tableView())
        table->reloadData();
}

int ServiceCenterViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_typeArray.size());
}

TableViewCell* ServiceCenterViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                  const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Default, cellIdentifier);
        cell->setSelectionStyle(TableViewCell::SelectionStyle::Gray);
        cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
        QFont font = cell->textLabel()->font();
        font.setPixelSize(15);
        cell->textLabel()->setFont(font);
        const int rowH = int(tableView->rowHeight());
        // Left of the disclosure chevron (15 points from the edge, 8 wide) with a gap of 10, so they never touch.
        UnreadDot::addTo(cell, tableView->width() - 45, (rowH - UnreadDot::size) / 2);
    }
    cell->textLabel()->setText(rowTitle(indexPath.row));
    const int counter = counterOfRow(indexPath.row);
    UnreadDot::setShown(cell, counter > 0 && ModelsManager::sharedInstance()->noReadAmount(counter) >= 1);
    return cell;
}

void ServiceCenterViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    const qint64 typeId = rowTypeId(row);
    const QVariantMap properties{{QStringLiteral("serviceType"), quint64(typeId)}};
    if (openListScreen(typeId == 1 ? QStringLiteral("MyRepairReportViewController")
                                   : QStringLiteral("MyComplainsViewController"),
                       properties, row))
        clearCounterOfRow(row);
}

QString ServiceCenterViewController::rowTitle(int row) const
{
    if (row < 0 || row >= m_typeArray.size())
        return {};
    return m_typeArray.at(row).toObject().value(QLatin1String("title")).toString();
}

qint64 ServiceCenterViewController::rowTypeId(int row) const
{
    if (row < 0 || row >= m_typeArray.size())
        return 0;
    return m_typeArray.at(row).toObject().value(QLatin1String("typeId")).toInteger();
}

bool ServiceCenterViewController::openListScreen(const QString& className, const QVariantMap& properties,
                                                 int row)
{
    Screen* list = TileScreens::make(className, properties);
    if (!list)
        return false;
    list->setTitle(rowTitle(row));
    NavigationController* nav = navigationController();
    if (!nav) {
        list->deleteLater();
        return false;
    }
    nav->push(list, true);
    return true;
}

void ServiceCenterViewController::clearCounterOfRow(int row)
{
    const int counter = counterOfRow(row);
    ModelsManager* models = ModelsManager::sharedInstance();
    if (counter == 0 || models->noReadAmount(counter) < 1)
        return;
    if (QJsonObject* table = models->noReadInfo())
        table->remove(QStringLiteral("Amount%1").arg(counter));
    NotificationCenter::defaultCenter().post(QStringLiteral("updateNoReadInfo"));
}
