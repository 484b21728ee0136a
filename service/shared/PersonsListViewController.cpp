/*
 * Shows a list of people, hands the tapped row to the selectBack callback and then pops the
 * screen. Rows come from setPersonArray, called before or after the view loads, or from a
 * maintenance-staff request that viewDidLoad starts when none were given. The reply fills
 * m_personArray, and ListLoading is told whether it is empty. Cells come from the virtual makeCell
 * through a factory registered under cellId, so a subclass can supply its own cell, and rowAt
 * bounds every row lookup.
 */
#include "service/shared/PersonsListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "service/shared/PersonCell.h"

#include <QLabel>
#include <QPointer>

const QString PersonsListViewController::cellId = QStringLiteral("PersonCell");

PersonsListViewController::PersonsListViewController(QWidget* parent) : SuperViewController(parent) {}

void PersonsListViewController::setPersonArray(const QJsonArray& rows)
{
    // The rows count as given even when the array is empty, so a later viewDidLoad does not
    // request; the reload runs only once a table exists.
    m_personArray = rows;
    m_hasPersonArray = true;
    if (tableView())
        tableView()->reloadData();
}

void PersonsListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("选择人员"));

    createTableView();
    UITableViewCus* table = tableView();
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsVerticalScrollIndicator(true);
    table->setShowsHorizontalScrollIndicator(false);
    table->setRowHeight(PersonCell::rowHeight);
    // The rows' check marks, named once for all rows.
    table->setStyleSheet(Palette::flatButton(QColor(), 0, QStringLiteral("QPushButton#personCheck")));
    table->registerCellFactory(cellId, [this] { return makeCell(); });
    table->setDataSource(this);
    table->setDelegate(this);
    setEmptyFooterView(table);

    // An empty array set before loading still counts as given, so only a screen with no rows set
    // shows the wait indicator and asks the server.
    if (!m_hasPersonArray) {
        ProgressHud::show(QStringLiteral("请稍候..."));
        requestData();
    }
}

void PersonsListViewController::requestData()
{
    NetDataManager::sharedInstance()->fetchMaintenancePersonWithCallBack(
        ListLoading::replyTo(this, &PersonsListViewController::requestDataBack));
}

void PersonsListViewController::requestDataBack(const QJsonObject& reply)
{
    // A reply that checkReply rejects ends here, leaving the rows and m_hasPersonArray as they
    // were.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::dismiss();
    // A missing or non-array "Data" becomes an empty array, which counts as loaded and shows the
    // empty text "暂无人员".
    m_personArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    m_hasPersonArray = true;
    ListLoading::finishReply(this, m_personArray.isEmpty(), QStringLiteral("暂无人员"));
}

PersonCell* PersonsListViewController::makeCell()
{
    return new PersonCell(cellId);
}

QJsonObject PersonsListViewController::rowAt(int row) const
{
    // Out-of-range rows and non-object entries both give an empty object, so cells and callbacks
    // read empty texts instead of failing.
    if (row < 0 || row >= m_personArray.size())
        return {};
    return objectOf(m_personArray.at(row)).value_or(QJsonObject());
}

int PersonsListViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_personArray.size());
}

TableViewCell* PersonsListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                const IndexPath& indexPath)
{
    // The cast relies on the factory registered under cellId, which builds cells through makeCell
    // returning PersonCell.
    auto* cell = static_cast<PersonCell*>(tableView->dequeueReusableCellWithIdentifier(cellId));
    const QJsonObject row = rowAt(indexPath.row);
    // Each cell is set up in full here, so a row's look does not depend on which cell was
    // dequeued.
    cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::Gray);
    cell->setCheckShown(false);
    cell->setPhotoPath(textOf(row.value(QStringLiteral("UserPic"))), true);
    // The leading spaces keep the name clear of the photo.
    cell->textLabel()->setText(
        QStringLiteral("            %1").arg(textOf(row.value(QStringLiteral("UserName")))));
    return cell;
}

void PersonsListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A tap past the rows hands nothing back and leaves the screen open.
    if (indexPath.row < 0 || indexPath.row >= m_personArray.size())
        return;
    const QJsonObject row = rowAt(indexPath.row);
    if (m_selectBack)
        m_selectBack(row);
    if (NavigationController* nav = navigationController())
        nav->pop(true);
}
