/*
 * Shows the list of phone entries fetched from the server and calls the number of the tapped one.
 * viewDidLoad builds the table, registers its cell factory, makes this controller the table's data
 * source and delegate, shows a progress HUD and requests the list. The reply comes back through
 * fetchPhoneBack, which stores the "Data" array in m_phoneArray and reloads the table. The row
 * count and the cell text are read from that array, and a tap reads the row's "TelNumber".
 */
#include "office/fees/PhoneListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"

#include <QLabel>
#include <QPointer>

namespace {
// The cell factory is registered under this identifier and cellForRowAtIndexPath dequeues with it,
// so the two must stay the same.
const QString kCellId = QStringLiteral("cell");
} // namespace

PhoneListViewController::PhoneListViewController(QWidget* parent) : SuperViewController(parent) {}

void PhoneListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    createTableView();
    UITableViewCus* table = tableView();
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setRowHeight(46);
    table->registerCellFactory(kCellId,
                               [] { return new TableViewCell(TableViewCell::Style::Default, kCellId); });
    // The table is wired up before any data arrives, so it shows zero rows until a reply is
    // accepted.
    table->setDataSource(this);
    table->setDelegate(this);
    setEmptyFooterView(table);

    auto* header = new Label(QStringLiteral("    拨打电话告诉我们您还需要什么"));
    header->resize(table->width(), 26);
    QFont font = header->font();
    font.setPixelSize(13);
    header->setFont(font);
    header->setStyleSheet(Palette::sheet(QStringLiteral("QLabel { color: gray; background: @lineFaint; }")));
    table->setTableHeaderView(header);

    ProgressHud::show(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->fetchPhoneListWithCallBack(
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->fetchPhoneBack(reply);
        });
}

void PhoneListViewController::fetchPhoneBack(const QJsonObject& reply)
{
    // A rejected reply returns here and leaves m_phoneArray and the table as they were.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    // A missing or non-array "Data" becomes an empty array, so such a reply clears the table.
    m_phoneArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    ProgressHud::dismiss();
    tableView()->reloadData();
}

int PhoneListViewController::numberOfRowsInSection(TableView*, int)
{
    // The section index is ignored; the count is the number of entries in the last accepted reply.
    return int(m_phoneArray.size());
}

TableViewCell* PhoneListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                              const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
    // The style is set on every dequeue, so a reused cell looks the same as a new one.
    cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    QLabel* label = cell->textLabel();
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    // An entry that is not a JSON object reads as an empty object, so its label gets textOf of an
    // absent value.
    const QJsonObject row = objectOf(m_phoneArray.at(indexPath.row)).value_or(QJsonObject());
    label->setText(textOf(row.value(QStringLiteral("TelName"))));
    return cell;
}

void PhoneListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Taps outside the stored array are ignored, so the at() below stays in range.
    if (indexPath.row < 0 || indexPath.row >= m_phoneArray.size())
        return;
    const QJsonObject row = objectOf(m_phoneArray.at(indexPath.row)).value_or(QJsonObject());
    // makeCall keeps only the digits and "+*#-" of the number and calls nothing when none is left.
    FunctionManager::makeCall(textOf(row.value(QStringLiteral("TelNumber"))));
}
