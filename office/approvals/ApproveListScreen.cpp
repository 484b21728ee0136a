/*
 * The shared approval list: a subclass builds the table with createApproveTable and names the list
 * kind, the empty tip and how a tapped approval opens. Each appearance and each pull goes back to
 * page 1 and asks for the rows of the current kind. ListLoading handles the busy overlay, the end
 * of the pull and a failed reply. A successful reply replaces the whole list.
 */
#include "office/approvals/ApproveListScreen.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/views/ListLoading.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "office/approvals/MyApproveListCell.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"

ApproveListScreen::ApproveListScreen(QWidget* parent) : SuperViewController(parent) {}

void ApproveListScreen::createApproveTable(const QRect& frame)
{
    auto* table = new UITableViewCus(frame, TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsVerticalScrollIndicator(true);
    table->setShowsHorizontalScrollIndicator(false);
    // Every row is 110 high.
    table->setRowHeight(110);
    table->registerCellFactory(MyApproveListCell::kIdentifier, [] { return new MyApproveListCell; });
    table->setDataSource(this);
    table->setDelegate(this);
    setEmptyFooterView(table);
    table->show();
    setTableView(table);

    // The pull calls reRequestData.
    m_refreshControl = new RefreshControl(table);
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &ApproveListScreen::reRequestData);
    // An approval filed or decided whose outcome is unknown shows once the list is asked again.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) { reRequestData(); });
}

void ApproveListScreen::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // The busy overlay shows only when there are no rows yet, so rows already shown stay visible
    // while they are asked for again.
    showBusyWhenEmpty();
    m_currentPage = 1;
    requestData();
}

void ApproveListScreen::showBusyWhenEmpty()
{
    ListLoading::showOverlayIfEmpty(m_approveList.isEmpty());
}

void ApproveListScreen::reRequestData()
{
    m_currentPage = 1;
    requestData();
}

void ApproveListScreen::requestData()
{
    CallbackRequest* request = NetDataManager::sharedInstance()->fetchApproveListWithType(
        listKind(), m_currentPage, ListLoading::replyTo(this, &ApproveListScreen::requestDataBack));
    // The request and the pull control both go to ListLoading, which also gets the pull control
    // when the reply arrives.
    ListLoading::endPullWithoutReply(request, m_refreshControl);
}

void ApproveListScreen::requestDataBack(const QJsonObject& reply)
{
    if (!ListLoading::beginReply(reply, m_refreshControl, navigationController()))
        return;
    // A reply without a Data array empties the list.
    m_approveList = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    ListLoading::finishReply(this, m_approveList.isEmpty(), emptyTip());
}

int ApproveListScreen::numberOfRowsInSection(TableView*, int)
{
    return int(m_approveList.size());
}

TableViewCell* ApproveListScreen::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = static_cast<MyApproveListCell*>(
        tableView->dequeueReusableCellWithIdentifier(MyApproveListCell::kIdentifier));
    cell->updateWithApprove(objectOf(m_approveList.at(indexPath.row)).value_or(QJsonObject()));
    return cell;
}

void ApproveListScreen::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A tap on a row that is no longer in the list does nothing.
    if (indexPath.row < 0 || indexPath.row >= m_approveList.size())
        return;
    const QJsonObject row = objectOf(m_approveList.at(indexPath.row)).value_or(QJsonObject());
    openApprove(intOf(row.value(QStringLiteral("AuditID"))));
}
