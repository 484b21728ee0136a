/*
 * Shows the worker's own repair orders in three status tabs (0 to 2) over a PagedList that fetches
 * pages by status. A grab button carries a red dot while the unread table holds an "Amount8" of 1
 * or more. The chosen tab sets the list's filter; each appearance, tab change and
 * updateRepairReportList notification reloads page 1. Each row keeps the filter it was fetched
 * under, which decides the time it shows and the status passed to the detail screen. The grab
 * button clears the counter, posts updateNoReadInfo, then pushes the grab list.
 */
#include "service/worker/RepairReportListViewController.h"

#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/TypeItemView.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "service/codes/ServiceCodes.h"
#include "service/worker/QiangDanViewController.h"
#include "service/worker/WXRepairDetailViewController.h"
#include "service/worker/WeiXiuCell.h"

namespace {
// Notification names; viewDidLoad observes both, and qiangDan() posts updateNoReadInfo.
const QString updateNoReadInfo = QStringLiteral("updateNoReadInfo");
const QString updateRepairReportList = QStringLiteral("updateRepairReportList");
} // namespace

RepairReportListViewController::RepairReportListViewController(QWidget* parent) : SuperViewController(parent)
{
}

QJsonArray RepairReportListViewController::statusArray()
{
    QJsonArray tabs;
    // Three tabs whose statusId equals their index, so typeItemSelectBack can map index to status
    // directly.
    for (qint64 status = 0; status <= 2; ++status)
        tabs.append(QJsonObject{{"title", ServiceCodes::workerTabName(status)}, {"statusId", status}});
    return tabs;
}

QString RepairReportListViewController::timeText(const QJsonObject& row, qint64 status)
{
    const auto text = [&row](const char* key) {
        return textOf(row.value(QLatin1String(key)));
    };
    // For example, status 1 with ActualReachTime "10:30" gives "实际到达时间：10:30". Statuses outside
    // 0..2 give an empty string.
    switch (status) {
    case 0:
        return QStringLiteral("预计到达时间：%1").arg(text("ExpectReachTime"));
    case 1:
        return QStringLiteral("实际到达时间：%1").arg(text("ActualReachTime"));
    case 2:
        return QStringLiteral("完成时间：%1").arg(text("CompleteTime"));
    default:
        return QString();
    }
}

void RepairReportListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("我的维修单"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_grabButton = makeTextBarButton(QStringLiteral("抢单"), 70);
    connect(m_grabButton, &QPushButton::clicked, this, &RepairReportListViewController::qiangDan);
    m_noReadLabel = new Label(m_grabButton);
    // A 12×12 dot 5 px in from the button's right edge; with the 70 px button it sits at x 53, y
    // 2.
    m_noReadLabel->setGeometry(m_grabButton->width() - 5 - 12, 2, 12, 12);
    m_noReadLabel->setStyleSheet(QStringLiteral("background: red; border-radius: 6px;"));
    m_noReadLabel->hide();
    navigationItem()->setRightBarButton(m_grabButton);

    m_typeItemView = new TypeItemView(QRect(0, 0, ::width(this), 40), this);
    auto* table =
        new UITableViewCus(QRect(0, 40, ::width(this), ::height(this) - 40), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(60);
    table->setDelegate(this);
    table->registerCellFactory(WeiXiuCell::identifier, [] { return new WeiXiuCell; });
    setTableView(table);
    m_list = new PagedList(
        this, table, QStringLiteral("暂无维修单"),
        [](qint64 page, qint64 status, CallbackRequest::CallBackBlock back) {
            return NetDataManager::sharedInstance()->fetchWeiXiuRepairListWithStatus(status, page,
                                                                                     std::move(back));
        },
        [](TableView* tableView, const PagedRow& row, int) -> TableViewCell* {
            auto* cell = static_cast<WeiXiuCell*>(
                tableView->dequeueReusableCellWithIdentifier(WeiXiuCell::identifier));
            cell->titleLabel()->setText(textOf(row.data.value(QLatin1String("ServiceContent"))));
            // The time that matters for the tab the row came from.
            cell->timeLabel()->setText(timeText(row.data, row.filter));
            cell->statusLabel()->setText(
                QStringLiteral("报修单号：%1")
                    .arg(ServiceCodes::numberText(row.data.value(QLatin1String("ServiceID")))));
            return cell;
        });
    // The filter is set before any fetch, so the first page is already asked for with status 0.
    m_list->setFilter(m_currentStatus);

    // The first tab is chosen as the tabs are laid; the first page is asked for once the screen shows.
    m_typeItemView->udpateWithBtnList(statusArray(), QStringLiteral("title"));
    m_typeItemView->setDelegate(this);

    NotificationCenter& centre = NotificationCenter::defaultCenter();
    // Both observers run on this controller, so a posted update reloads page 1 or refreshes the
    // dot even while another screen is on top.
    centre.addObserver(this, updateRepairReportList, [this](const Notification&) { reRequestData(); });
    centre.addObserver(this, updateNoReadInfo, [this](const Notification&) { updateNotReadShow(); });
    updateNotReadShow();
}

void RepairReportListViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Shows the overlay only when no rows are held yet; when rows are held, the reload runs behind
    // them.
    ListLoading::showOverlayIfEmpty(m_list->isEmpty());
    reRequestData();
}

void RepairReportListViewController::typeItemSelectBack(int index)
{
    const QJsonArray tabs = statusArray();
    // An index outside 0..2 changes nothing.
    if (index < 0 || index >= tabs.size())
        return;
    // Changing the filter before reloading makes page 1 come from the new status.
    m_currentStatus = intOf(tabs.at(index).toObject().value(QLatin1String("statusId")));
    m_list->setFilter(m_currentStatus);
    ListLoading::showOverlayIfEmpty(m_list->isEmpty());
    reRequestData();
}

void RepairReportListViewController::reRequestData()
{
    m_list->reload();
}

void RepairReportListViewController::moreRequest()
{
    m_list->loadMore();
}

void RepairReportListViewController::updateNotReadShow()
{
    const QJsonObject* table = ModelsManager::sharedInstance()->noReadInfo();
    // With no unread table, the count is 0; the dot shows for 1 or more.
    const qint64 count = table ? intOf(table->value(QLatin1String("Amount8"))) : 0;
    m_noReadLabel->setVisible(count >= 1);
}

void RepairReportListViewController::qiangDan()
{
    // The offers are about to be seen: the counter goes before the grab list shows.
    if (QJsonObject* table = ModelsManager::sharedInstance()->noReadInfo())
        table->remove(QStringLiteral("Amount8"));
    NotificationCenter::defaultCenter().post(updateNoReadInfo);
    if (NavigationController* nav = navigationController())
        nav->push(new QiangDanViewController, true);
}

void RepairReportListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    // A missing navigation stack or a row outside the list opens nothing.
    if (!nav || indexPath.row < 0 || indexPath.row >= m_list->count())
        return;
    const PagedRow row = m_list->rowAt(indexPath.row);
    auto* detail = new WXRepairDetailViewController;
    detail->setReportInfo(row.data);
    // A negative filter is clamped to 0 before the unsigned cast; for example, -1 becomes 0, not a
    // huge value.
    detail->setStatus(quint64(qMax<qint64>(0, row.filter)));
    nav->push(detail, true);
}
