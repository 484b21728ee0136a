/*
 * Builds the table and paged list that the complaint lists share; subclasses supply the category,
 * the action that fetches it and the empty tip. requestData hands the category to the paged list,
 * which calls send, fills the table with one cell per row and keeps each row's category. A tap
 * opens the detail with the category the row was loaded with and the list's canOperate flag.
 */
#include "service/complaints/ComplainListScreen.h"

#include "Common/net/JsonReading.h"
#include "Common/views/UITableViewCus.h"
#include "platform/NavigationController.h"
#include "service/complaints/MyComPlainCell.h"
#include "service/complaints/MyComPlainDetailViewController.h"

ComplainListScreen::ComplainListScreen(QWidget* parent) : SuperViewController(parent) {}

void ComplainListScreen::createListTable(const QRect& frame, int bottomInset)
{
    auto* table = new UITableViewCus(frame, TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsVerticalScrollIndicator(true);
    table->setShowsHorizontalScrollIndicator(false);
    table->setRowHeight(60);
    table->setContentInset(QMargins(0, 0, 0, bottomInset));
    // The cell factory is registered before the paged list exists, so the cell function below can
    // always dequeue this identifier.
    table->registerCellFactory(MyComPlainCell::identifier, [] { return new MyComPlainCell; });
    table->setDelegate(this);
    table->show();
    setTableView(table);

    // The list's first argument is ignored; only the category reaches send.
    m_list = new PagedList(
        this, table, emptyTip(),
        [this](qint64, qint64 type, CallbackRequest::CallBackBlock back) {
            return send(type, std::move(back));
        },
        [](TableView* tableView, const PagedRow& row, int) -> TableViewCell* {
            // The static_cast depends on the identifier being registered only for MyComPlainCell
            // above.
            auto* cell = static_cast<MyComPlainCell*>(
                tableView->dequeueReusableCellWithIdentifier(MyComPlainCell::identifier));
            cell->titleLabel()->setText(textOf(row.data.value(QLatin1String("ServiceContent"))));
            cell->timeLabel()->setText(textOf(row.data.value(QLatin1String("UserSubmitTime"))));
            return cell;
        });
    // The request carries no page: a further page would only repeat the rows.
    m_list->setPaged(false);
}

QJsonArray ComplainListScreen::dataArray() const
{
    // Before createListTable runs, m_list is null, so these read an empty array, 0 and null.
    return m_list ? m_list->dataArray() : QJsonArray();
}

qint64 ComplainListScreen::rowsType() const
{
    return m_list ? m_list->shownFilter() : 0;
}

RefreshControl* ComplainListScreen::refreshControl() const
{
    return m_list ? m_list->refreshControl() : nullptr;
}

void ComplainListScreen::requestData()
{
    // Does nothing before the list is built.
    if (m_list)
        m_list->showFilter(listType());
}

void ComplainListScreen::reRequestData()
{
    requestData();
}

void ComplainListScreen::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    // A tapped row outside the list's current rows, or a screen with no navigation, opens nothing.
    if (!nav || !m_list || indexPath.row < 0 || indexPath.row >= m_list->count())
        return;
    const PagedRow row = m_list->rowAt(indexPath.row);
    auto* detail = new MyComPlainDetailViewController;
    // row.filter is the category the row was loaded with, not the one chosen now; a negative value
    // reads as 0.
    detail->setServiceType(quint64(qMax<qint64>(0, row.filter)));
    detail->setComplainInfo(row.data);
    detail->setCanOperate(m_canOperate);
    nav->push(detail, true);
}
