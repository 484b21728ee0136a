#include "service/complaints/ComplainListScreen.h"

#include "Common/net/JsonReading.h"
#include "Common/views/ListLoading.h"
#include "Common/views/UITableView+TableViewCus.h"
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
    table->registerCellFactory(MyComPlainCell::identifier, [] { return new MyComPlainCell; });
    table->setDataSource(this);
    table->setDelegate(this);
    setEmptyFooterView(table);
    table->show();
    setTableView(table);

    m_refreshControl = new RefreshControl(table);
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &ComplainListScreen::reRequestData);
}

void ComplainListScreen::reRequestData()
{
    requestData();
}

void ComplainListScreen::requestData()
{
    const qint64 type = listType();
    CallbackRequest* request = send(type, [self = QPointer(this), type](const QJsonObject& reply) {
        if (self)
            self->requestBack(reply, type);
    });
    ListLoading::endPullWithoutReply(request, m_refreshControl);
}

void ComplainListScreen::requestBack(const QJsonObject& reply, qint64 type)
{
    if (!ListLoading::beginReply(reply, m_refreshControl, navigationController()))
        return;
    m_dataArray = arrayOf(reply.value(QLatin1String("Data"))).value_or(QJsonArray());
    m_rowsType = type;
    ListLoading::finishReply(this, m_dataArray.isEmpty(), emptyTip());
}

int ComplainListScreen::numberOfRowsInSection(TableView*, int)
{
    return int(m_dataArray.size());
}

TableViewCell* ComplainListScreen::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    auto* cell = static_cast<MyComPlainCell*>(
        tableView->dequeueReusableCellWithIdentifier(MyComPlainCell::identifier));
    const QJsonObject row = objectOf(m_dataArray.at(indexPath.row)).value_or(QJsonObject());
    cell->titleLabel()->setText(textOf(row.value(QLatin1String("ServiceContent"))));
    cell->timeLabel()->setText(textOf(row.value(QLatin1String("UserSubmitTime"))));
    return cell;
}

void ComplainListScreen::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    if (!nav || indexPath.row < 0 || indexPath.row >= m_dataArray.size())
        return;
    auto* detail = new MyComPlainDetailViewController;
    detail->setServiceType(quint64(qMax<qint64>(0, m_rowsType)));
    detail->setComplainInfo(objectOf(m_dataArray.at(indexPath.row)).value_or(QJsonObject()));
    detail->setCanOperate(m_canOperate);
    nav->push(detail, true);
}
