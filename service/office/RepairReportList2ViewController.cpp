/*
 * Shows the office's repair requests by state. viewDidLoad builds the table and hands it to a
 * PagedList that fetches one state's rows. It then fills the tab strip with ServiceCodes states 1
 * to kStateFinished and selects the pending one; each tab change asks the list for that state.
 * Every appearance refetches the per-state counters into the tab badges. Each row keeps the state
 * it was loaded for, which both the cell text and the detail screen use.
 */
#include "service/office/RepairReportList2ViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/PagedList.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/TypeItemView.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/NavigationController.h"
#include "platform/RefreshControl.h"
#include "service/codes/ServiceCodes.h"
#include "service/office/FuWuCell.h"
#include "service/office/SCRepairDetailViewController.h"
#include "service/resident/RepairReportViewController.h"
#include "service/shared/RepairListBanner.h"

#include <QLabel>
#include <QPushButton>

namespace {
// The tab strip's height; the table starts right below it.
constexpr int kStripHeight = 40;
constexpr qint64 kPendingState = 1;
// The tabs with a counter: states 1 to 6 ("Count1" to "Count6"); "已完结" has none.
constexpr int kCountedTabs = 6;

// The cast holds because viewDidLoad registers a FuWuCell factory under this identifier for the
// only table passed here.
TableViewCell* filledCell(TableView* tableView, const PagedRow& row)
{
    auto* cell = static_cast<FuWuCell*>(tableView->dequeueReusableCellWithIdentifier(FuWuCell::identifier));
    cell->titleLabel()->setText(textOf(row.data.value(QStringLiteral("ServiceContent"))));
    // A pending request has no workers yet: its filing time shows in their place.
    cell->subTitleLabel()->setText(
        row.filter == kPendingState
            ? textOf(row.data.value(QStringLiteral("UserSubmitTime")))
            : QStringLiteral("维修人：%1").arg(textOf(row.data.value(QStringLiteral("BillingUserName")))));
    cell->statusLabel()->setText(
        QStringLiteral("报修单号：%1")
            .arg(ServiceCodes::numberText(row.data.value(QStringLiteral("ServiceID")))));
    return cell;
}
} // namespace

RepairReportList2ViewController::RepairReportList2ViewController(QWidget* parent)
    : SuperViewController(parent)
{
}

void RepairReportList2ViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Filing a request is the residents'; staff get no "添加".
    if (ModelsManager::sharedInstance()->userType() == 10) {
        m_addButton = makeTextBarButton(QStringLiteral("添加"), 70);
        connect(m_addButton, &QPushButton::clicked, this, &RepairReportList2ViewController::addAction);
        navigationItem()->setRightBarButton(m_addButton);
    }

    // The table fills the area under the 40-point strip, and the 55-point bottom inset gives extra
    // scroll room below the last row.
    auto* table = new UITableViewCus(QRect(0, kStripHeight, ::width(this), ::height(this) - kStripHeight),
                                     TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setRowHeight(60);
    table->setContentInset(QMargins(0, 0, 0, 55));
    table->setDelegate(this);
    table->registerCellFactory(FuWuCell::identifier, [] { return new FuWuCell; });
    table->show();
    setTableView(table);
    // The fetch ignores its first argument and always sends service id 0 with the requested state
    // and this screen's service type, so setServiceType has to be called before the screen loads.
    m_list = new PagedList(
        this, table, QStringLiteral("暂无相关报修信息"),
        [this](qint64, qint64 status, CallbackRequest::CallBackBlock back) {
            return NetDataManager::sharedInstance()->fetchWYServiceListWithServiceId(
                0, status, qint64(m_serviceType), std::move(back));
        },
        [](TableView* tableView, const PagedRow& row, int) { return filledCell(tableView, row); });
    // The request carries no page: a further page would only repeat the rows.
    m_list->setPaged(false);

    // One tab per state: the title comes from ServiceCodes::stateName, and "statusId" holds the
    // state that typeItemSelectBack reads back.
    m_statusArray = QJsonArray();
    for (qint64 state = 1; state <= ServiceCodes::kStateFinished; ++state)
        m_statusArray.append(QJsonObject{{QStringLiteral("title"), ServiceCodes::stateName(state)},
                                         {QStringLiteral("statusId"), state}});
    // Matches the first tab, state 1, which the strip selects when it is built.
    m_currentStatus = kPendingState;

    m_typeItemView = new TypeItemView(QRect(0, 0, ::width(this), kStripHeight), this);
    m_typeItemView->setDelegate(this);
    m_typeItemView->setShowTipNum(true);
    m_typeItemView->show();
    // Building the tabs chooses the first one, which asks for its rows.
    m_typeItemView->udpateWithBtnList(m_statusArray, QStringLiteral("title"));

    updateAD();
}

void RepairReportList2ViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // Asked on every appearance, so returning from a pushed screen refreshes the badges.
    NetDataManager::sharedInstance()->fetchRepairCategoryTipNumWithCallBack(
        ListLoading::replyTo(this, &RepairReportList2ViewController::fetchategoryTipNumBack));
}

void RepairReportList2ViewController::fetchategoryTipNumBack(const QJsonObject& reply)
{
    // The counters are a hint: a failed reply leaves the badges as they were, without a word.
    if (FunctionManager::successCodeOf(reply) != 1)
        return;
    // Data that is missing or not an object gives an empty object, and then no badge changes.
    const QJsonObject counts = objectOf(reply.value(QStringLiteral("Data"))).value_or(QJsonObject());
    for (int tab = 0; tab < kCountedTabs; ++tab) {
        // Tab 0 reads "Count1" and tab 5 reads "Count6"; a key missing from the reply leaves that
        // tab's badge unchanged.
        const QString key = QStringLiteral("Count%1").arg(tab + 1);
        if (counts.contains(key))
            m_typeItemView->showNum(smallIntOf(counts.value(key)), tab);
    }
}

void RepairReportList2ViewController::typeItemSelectBack(int index)
{
    // An index outside the tab list changes nothing, neither the state nor the list.
    if (index < 0 || index >= m_statusArray.size())
        return;
    m_currentStatus = intOf(m_statusArray.at(index).toObject().value(QStringLiteral("statusId")));
    // The rows of the previous tab stay on screen until this tab's rows arrive.
    ListLoading::showOverlayIfEmpty(m_list->isEmpty());
    m_list->showFilter(m_currentStatus);
}

// Hands the reload to the PagedList; the selected state is not touched here.
void RepairReportList2ViewController::reRequestData()
{
    m_list->reload();
}

// This accessor and the next two return empty values until viewDidLoad has created the list.
QJsonArray RepairReportList2ViewController::dataArray() const
{
    return m_list ? m_list->dataArray() : QJsonArray();
}

qint64 RepairReportList2ViewController::rowsStatus() const
{
    return m_list ? m_list->shownFilter() : 0;
}

RefreshControl* RepairReportList2ViewController::refreshControl() const
{
    return m_list ? m_list->refreshControl() : nullptr;
}

void RepairReportList2ViewController::didSelectRowAtIndexPath(TableView* tableView,
                                                              const IndexPath& indexPath)
{
    // Deselected first, so the row does not stay highlighted when the user comes back.
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    // An index beyond the list's rows, or a missing navigation controller, opens nothing.
    if (!nav || indexPath.row < 0 || indexPath.row >= m_list->count())
        return;
    const PagedRow row = m_list->rowAt(indexPath.row);
    auto* detail = new SCRepairDetailViewController;
    detail->setReportInfo(row.data);
    // The tab that loaded the row, not one highlighted since.
    detail->setStatus(quint64(row.filter));
    nav->push(detail, true);
}

void RepairReportList2ViewController::addAction()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* form = new RepairReportViewController;
    // The form is given the same service type that this list fetches with.
    form->setServiceType(m_serviceType);
    nav->push(form, true);
}

void RepairReportList2ViewController::updateAD()
{
    // This screen is passed as the second argument too, and bannerSelectBack is where banner taps
    // are handled.
    m_bannerView = RepairListBanner::addTo(this, this);
}

void RepairReportList2ViewController::bannerSelectBack(const QJsonObject& advertisement)
{
    // Opening the advertisement is left to RepairListBanner.
    RepairListBanner::open(navigationController(), advertisement);
}
