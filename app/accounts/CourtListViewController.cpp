/*
 * Lists the estates held in ModelsManager in a table, and fetches them again from the server on
 * load and on every pull. requestData sends the request, and ListLoading routes its reply to
 * requestDataBack. The reply's "Data" rows become CourtInfo values that replace the session's
 * list, and the table reads that list directly for its row count and its cells. A tap copies the
 * chosen estate and passes it to the selectBack block, if one is set.
 */
#include "app/accounts/CourtListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "app/accounts/PickerList.h"
#include "platform/ProgressHud.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"

#include <QLabel>

namespace {
const QString kCellId = QStringLiteral("courtCell");
} // namespace

CourtListViewController::CourtListViewController(QWidget* parent) : SuperViewController(parent) {}

void CourtListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("选择小区"));

    createTableView();
    UITableViewCus* table = tableView();
    // The screen acts as both the data source and the delegate of its table, and cells are reused
    // under kCellId.
    PickerList::setUp(table, this, this, kCellId);

    m_refreshControl = new RefreshControl(table);
    // Each pull calls requestData, which sends a fresh request.
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &CourtListViewController::requestData);

    // Stored estates show at once and refresh quietly; with none there is nothing to look at yet.
    ListLoading::showOverlayIfEmpty(ModelsManager::sharedInstance()->courtsArray().isEmpty());
    requestData();
}

void CourtListViewController::requestData()
{
    CallbackRequest* request = NetDataManager::sharedInstance()->fetchCourtListWithCallBack(
        ListLoading::replyTo(this, &CourtListViewController::requestDataBack));
    ListLoading::endPullWithoutReply(request, m_refreshControl);
}

void CourtListViewController::requestDataBack(const QJsonObject& reply)
{
    // When beginReply returns false nothing more is done, and the stored list stays as it was.
    if (!ListLoading::beginReply(reply, m_refreshControl, navigationController()))
        return;
    // A missing or non-array "Data" reads as an empty list. A row that is not an object is read as
    // an empty object, so it still adds a court.
    const QJsonArray rows = arrayOf(reply.value(QStringLiteral("Data"))).value_or(QJsonArray());
    QList<CourtInfo> courts;
    courts.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        const QJsonObject object = objectOf(row).value_or(QJsonObject());
        CourtInfo court;
        court.courtId = intOf(object.value(QStringLiteral("VillageID")));
        court.courtName = textOf(object.value(QStringLiteral("VillageName")));
        courts.append(court);
    }
    // The list is stored before finishReply, which is told whether the reply was empty and is
    // given "暂无小区" for that case.
    ModelsManager::sharedInstance()->setCourtsArray(courts);
    ListLoading::finishReply(this, rows.isEmpty(), QStringLiteral("暂无小区"));
}

int CourtListViewController::numberOfRowsInSection(TableView*, int)
{
    return int(ModelsManager::sharedInstance()->courtsArray().size());
}

TableViewCell* CourtListViewController::cellForRowAtIndexPath(TableView* tableView,
                                                              const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
    cell->setAccessory(TableViewCell::Accessory::DisclosureIndicator);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::Gray);
    QLabel* label = cell->textLabel();
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    const QList<CourtInfo>& courts = ModelsManager::sharedInstance()->courtsArray();
    // A row past the end of the list shows a blank label instead of reading out of range.
    label->setText(indexPath.row < courts.size() ? courts.at(indexPath.row).courtName : QString());
    return cell;
}

void CourtListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const QList<CourtInfo>& courts = ModelsManager::sharedInstance()->courtsArray();
    // The row is deselected first; an out-of-range row or a missing block then does nothing more.
    if (indexPath.row < 0 || indexPath.row >= courts.size() || !m_selectBack)
        return;
    // A copy: the block may replace the session's list.
    const CourtInfo court = courts.at(indexPath.row);
    m_selectBack(court);
}
