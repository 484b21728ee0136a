/*
 * Lists the offers open for grabbing through a PagedList. The list fetches pages with
 * qiangDanWithPageList and fills reused request cells. The getters and reload methods forward to
 * the list and cope with it not existing before viewDidLoad. Selecting a row pushes a grab detail
 * with that row's data, plus a block that reloads page 1 after a successful grab; a QPointer
 * guards the block in case this screen is gone by then.
 */
#include "service/worker/QiangDanViewController.h"

#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/ListLoading.h"
#include "Common/views/PagedList.h"
#include "Common/views/UITableViewCus.h"
#include "platform/NavigationController.h"
#include "service/codes/ServiceCodes.h"
#include "service/resident/MyRepaiReportCell.h"
#include "service/worker/QianDanDetailViewController.h"

#include <QLabel>
#include <QPointer>

namespace {
// The request row with its number where the grab list puts it, and no second number.
class QiangDanCell : public MyRepaiReportCell
{
protected:
    void layoutSubviews() override
    {
        MyRepaiReportCell::layoutSubviews();
        // Runs after the base layout so that this position overrides the one the base cell gives
        // the number label.
        statusLabel()->setGeometry(137, 36, 175, 21);
    }
};
} // namespace

QiangDanViewController::QiangDanViewController(QWidget* parent) : SuperViewController(parent) {}

void QiangDanViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("抢单"));

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setRowHeight(60);
    table->setContentInset(QMargins(0, 0, 0, 55));
    table->setDelegate(this);
    // Cells dequeued under MyRepaiReportCell's identifier come from QiangDanCell, so the
    // static_cast below is sound and gets the moved label.
    table->registerCellFactory(MyRepaiReportCell::identifier, [] { return new QiangDanCell; });
    setTableView(table);

    m_list = new PagedList(
        this, table, QStringLiteral("暂无相关报修信息"),
        [](qint64 page, qint64, CallbackRequest::CallBackBlock back) {
            return NetDataManager::sharedInstance()->qiangDanWithPageList(page, std::move(back));
        },
        [](TableView* tableView, const PagedRow& row, int) {
            auto* cell = static_cast<MyRepaiReportCell*>(
                tableView->dequeueReusableCellWithIdentifier(MyRepaiReportCell::identifier));
            cell->titleLabel()->setText(textOf(row.data.value(QLatin1String("ServiceContent"))));
            cell->timeLabel()->setText(textOf(row.data.value(QLatin1String("UserSubmitTime"))));
            cell->statusLabel()->setText(
                QStringLiteral("报修单号：%1")
                    .arg(ServiceCodes::numberText(row.data.value(QLatin1String("ServiceID")))));
            // Hidden on every fill, because a reused cell may come back with the label shown.
            cell->noLabel()->hide();
            return cell;
        });

    ListLoading::showOverlayIfEmpty(true);
    m_list->reload();
}

QJsonArray QiangDanViewController::dataArray() const
{
    // Before viewDidLoad there is no list, so each getter returns an empty value.
    return m_list ? m_list->dataArray() : QJsonArray();
}

qint64 QiangDanViewController::page() const
{
    return m_list ? m_list->page() : 0;
}

RefreshControl* QiangDanViewController::refreshControl() const
{
    return m_list ? m_list->refreshControl() : nullptr;
}

void QiangDanViewController::reRequestData()
{
    if (m_list)
        m_list->reload();
}

void QiangDanViewController::moreRequest()
{
    if (m_list)
        m_list->loadMore();
}

void QiangDanViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController* nav = navigationController();
    // Rows at or past count() open nothing.
    if (!nav || !m_list || indexPath.row >= m_list->count())
        return;
    auto* detail = new QianDanDetailViewController;
    detail->setReportInfo(m_list->rowAt(indexPath.row).data);
    detail->setBlock([self = QPointer(this)] {
        if (self)
            self->reRequestData();
    });
    nav->push(detail, true);
}
