/*
 * Lists the community services of the estate of the resident's current house. viewDidLoad builds
 * the table and a pull-to-refresh control, then calls requestData. requestData sends the estate
 * id, and the reply comes back through a guarded callback to requestBack, which stores the reply's
 * "Data" array and reloads the table. Each row shows a service's "STitle". A tap opens its
 * "SContent" address in a detail page pushed on the navigation stack.
 */
#include "app/resident/ServiceViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/HouseInfo.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "office/notices/NoticeDetail2ViewController.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"

#include <QLabel>

namespace {
// The one cell kind; the factory and every dequeue use this identifier.
const QString kCellId = QStringLiteral("serviceCell");
} // namespace

ServiceViewController::ServiceViewController(QWidget* parent) : SuperViewController(parent) {}

void ServiceViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("社区服务"));

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsHorizontalScrollIndicator(false);
    table->setShowsVerticalScrollIndicator(true);
    table->setRowHeight(46);
    // The last rows can scroll up to kBottomInset (55) pixels past the bottom edge.
    table->setContentInset(QMargins(0, 0, 0, kBottomInset));
    table->registerCellFactory(kCellId,
                               [] { return new TableViewCell(TableViewCell::Style::Default, kCellId); });
    table->setDataSource(this);
    table->setDelegate(this);
    setTableView(table);
    table->show();

    // Pulling the table calls requestData again, taking the same path as the first load.
    m_refreshControl = new RefreshControl(table);
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &ServiceViewController::requestData);
    setEmptyFooterView(table);

    requestData();
}

void ServiceViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (tableView())
        tableView()->setGeometry(rect());
}

void ServiceViewController::requestData()
{
    ProgressHud::show(QStringLiteral("请稍候..."));
    const std::optional<HouseInfo> house = ModelsManager::sharedInstance()->userInfo().currentHouse();
    // With no current house the request is sent for estate "0".
    const QString courtId = QString::number(house ? house->courtId : 0);
    CallbackRequest* request = NetDataManager::sharedInstance()->fetchServiceWithCourtId(
        courtId, [self = QPointer(this)](const QJsonObject& reply) {
            // The screen may be closed before the reply comes; the QPointer is then null and the
            // reply is dropped.
            if (self)
                self->requestBack(reply);
        });
    // Without a reply the pull would otherwise spin for ever.
    if (request) {
        request->setNoReplyBlock([self = QPointer(this)] {
            if (self && self->m_refreshControl)
                self->m_refreshControl->endRefreshing();
        });
    }
}

void ServiceViewController::requestBack(const QJsonObject& reply)
{
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::dismiss();
    // A reply without a "Data" array empties the list instead of keeping the old rows.
    m_servicesArray = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    tableView()->reloadData();
}

int ServiceViewController::numberOfRowsInSection(TableView*, int)
{
    return int(m_servicesArray.size());
}

TableViewCell* ServiceViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // A cell may be a reused one, so accessory, font and text are all set again on every call.
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
    cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    QLabel* label = cell->textLabel();
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    // An entry that is not an object falls back to an empty object rather than failing the row.
    const QJsonObject row = objectOf(m_servicesArray.at(indexPath.row)).value_or(QJsonObject());
    label->setText(textOf(row.value(QStringLiteral("STitle"))));
    return cell;
}

void ServiceViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A row outside the current array is ignored, for instance after a reload that made the list
    // shorter.
    if (indexPath.row < 0 || indexPath.row >= m_servicesArray.size())
        return;
    const QJsonObject row = objectOf(m_servicesArray.at(indexPath.row)).value_or(QJsonObject());
    auto* page = new NoticeDetail2ViewController;
    // The service's "SContent" value is used as the address of the detail page.
    page->setUrl(textOf(row.value(QStringLiteral("SContent"))));
    page->setTitle(QStringLiteral("详情"));
    // Without a navigation controller the page is never shown and is deleted later rather than
    // left behind.
    if (NavigationController* nav = navigationController())
        nav->push(page, true);
    else
        page->deleteLater();
}
