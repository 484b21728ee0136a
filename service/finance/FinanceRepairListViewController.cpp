/*
 * Runs the finance repair list with two status tabs, unsettled and settled. Choosing a tab stores
 * its status and asks PagedList for that filter's rows. PagedList fetches the pages and builds the
 * FuWuCell rows. Tapping a row pushes the detail, which is marked finished for rows from the
 * settled tab. A settlement there sets a flag, and the list reloads the current tab the next time
 * it appears.
 */
#include "service/finance/FinanceRepairListViewController.h"

#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/PagedList.h"
#include "Common/views/TypeItemView.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/NavigationController.h"
#include "service/codes/ServiceCodes.h"
#include "service/finance/FinanceRepairDetailViewController.h"
#include "service/office/FuWuCell.h"
#include "service/shared/RepairListBanner.h"

#include <QLabel>
#include <QPointer>

FinanceRepairListViewController::FinanceRepairListViewController(QWidget* parent)
    : SuperViewController(parent)
{
    // The tabs are in a fixed order, unsettled first. Each stores its status as text under
    // "statusId", and typeItemSelectBack reads it back from there.
    for (const qint64 status : {kUnsettled, kSettled})
        m_statusArray << QJsonObject{{QStringLiteral("title"), ServiceCodes::financeTabName(status)},
                                     {QStringLiteral("statusId"), QString::number(status)}};
}

void FinanceRepairListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("报修收费"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    constexpr int stripHeight = 40;
    m_typeItemView = new TypeItemView(QRect(0, 0, ::width(this), stripHeight), this);
    m_typeItemView->setDelegate(this);
    m_typeItemView->show();

    // The table starts under the 40-point tab strip and fills the rest of the screen.
    auto* table = new UITableViewCus(QRect(0, stripHeight, ::width(this), ::height(this) - stripHeight),
                                     TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(60);
    // Room for the banner, kept with or without one.
    table->setContentInset(QMargins(0, 0, 0, 55));
    table->setDelegate(this);
    table->registerCellFactory(FuWuCell::identifier, [] { return new FuWuCell; });
    setTableView(table);

    // PagedList owns the rows. The first callback fetches one page for a filter, and the second
    // builds each cell from a row and the filter it was loaded under.
    m_list = new PagedList(
        this, table, QStringLiteral("暂无相关报修信息"),
        [](qint64 page, qint64 type, CallbackRequest::CallBackBlock back) {
            return NetDataManager::sharedInstance()->fetchRepairByFinanceWithPage(page, type,
                                                                                  std::move(back));
        },
        [](TableView* tableView, const PagedRow& row, int) {
            auto* cell =
                static_cast<FuWuCell*>(tableView->dequeueReusableCellWithIdentifier(FuWuCell::identifier));
            // The first line is the request text for both tabs.
            cell->titleLabel()->setText(textOf(row.data.value(QLatin1String("ServiceContent"))));
            // The second line follows the tab the row was loaded under.
            cell->subTitleLabel()->setText(
                row.filter == kUnsettled ? QStringLiteral("维修人：%1")
                                               .arg(textOf(row.data.value(QLatin1String("BillingUserName"))))
                                         : textOf(row.data.value(QLatin1String("UserSubmitTime"))));
            // Each row shows its order number on the status line.
            cell->statusLabel()->setText(
                QStringLiteral("报修单号：%1")
                    .arg(ServiceCodes::numberText(row.data.value(QLatin1String("ServiceID")))));
            return cell;
        });

    m_bannerView = RepairListBanner::addTo(this, this);

    // Laying out the tabs chooses the first one, which asks for its rows.
    m_typeItemView->udpateWithBtnList(m_statusArray, QStringLiteral("title"));
}

void FinanceRepairListViewController::viewWillAppear(bool animated)
{
    SuperViewController::viewWillAppear(animated);
    // Back from a settlement: the settled request leaves "未审批".
    if (m_reloadOnAppear) {
        // The flag is cleared before the reload, so one settlement causes one reload.
        m_reloadOnAppear = false;
        reRequestData();
    }
}

QJsonArray FinanceRepairListViewController::dataArray() const
{
    // Before viewDidLoad there is no list, so these read as empty or nullptr.
    return m_list ? m_list->dataArray() : QJsonArray();
}

RefreshControl* FinanceRepairListViewController::refreshControl() const
{
    return m_list ? m_list->refreshControl() : nullptr;
}

void FinanceRepairListViewController::reRequestData()
{
    // Reloads the current tab's filter from its first page.
    if (m_list)
        m_list->showFilter(m_currentStatus);
}

void FinanceRepairListViewController::moreRequest()
{
    if (m_list)
        m_list->loadMore();
}

void FinanceRepairListViewController::typeItemSelectBack(int index)
{
    // An index outside the two tabs is ignored and keeps the current status.
    if (index < 0 || index >= m_statusArray.size())
        return;
    m_currentStatus = intOf(m_statusArray.at(index).toObject().value(QLatin1String("statusId")));
    // The rows of the other tab stay until this tab's rows arrive.
    ListLoading::showOverlayIfEmpty(!m_list || m_list->isEmpty());
    reRequestData();
}

void FinanceRepairListViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                              const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    // A row past the list's count, or a missing navigation controller, opens nothing.
    if (!nav || !m_list || indexPath.row >= m_list->count())
        return;
    const PagedRow row = m_list->rowAt(indexPath.row);
    auto* detail = new FinanceRepairDetailViewController;
    detail->setReportInfo(row.data);
    // Rows loaded under the settled tab open without "结单".
    detail->setIsFinished(row.filter == kSettled);
    // Only the flag is set here; the reload waits for viewWillAppear, when the list is on screen
    // again.
    connect(detail, &FinanceRepairDetailViewController::settled, this, [this] { m_reloadOnAppear = true; });
    nav->push(detail, true);
}

void FinanceRepairListViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    // The tapped advertisement is opened through the navigation controller.
    RepairListBanner::open(navigationController(), advertisement);
}
