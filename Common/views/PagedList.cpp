/*
 * Keeps a server-paged list as a list of pages and serves it to the table as its data source. Each
 * send takes a new ticket, and only a callback whose ticket is still current reaches takeReply.
 * takeReply checks the envelope through ListLoading::beginReply, then replaces the rows on page 1
 * or appends them, updates the "more" footer and the empty tip, and reloads the table. A pull and
 * the UnknownOutcome notification both call reload(), and the footer button calls loadMore(). Rows
 * stay as JSON until rowAt finds one by binary search over each page's first index.
 */
#include "Common/views/PagedList.h"

#include "Common/net/JsonReading.h"
#include "Common/net/UnknownOutcome.h"
#include "Common/views/ListLoading.h"
#include "Common/views/SuperViewController.h"
#include "Common/views/UITableView+TableViewCus.h"
#include "platform/NotificationCenter.h"
#include "platform/RefreshControl.h"
#include "platform/TableViewCell.h"

#include <algorithm>
#include <iterator>

PagedList::PagedList(SuperViewController* screen, TableView* tableView, const QString& emptyTip,
                     SendPage sendPage, MakeCell makeCell)
    : QObject(screen), m_screen(screen), m_tableView(tableView), m_emptyTip(emptyTip),
      m_sendPage(std::move(sendPage)), m_readRows(&PagedList::dataRows), m_makeCell(std::move(makeCell))
{
    // Without a table there is no data source, refresh control or observer; takeReply then skips
    // its table steps.
    if (!tableView)
        return;
    tableView->setDataSource(this);
    setEmptyFooterView(tableView);
    m_refreshControl = new RefreshControl(tableView);
    connect(m_refreshControl, &RefreshControl::valueChanged, this, &PagedList::reload);
    // A change whose outcome is unknown may have added, moved or removed a row.
    NotificationCenter::defaultCenter().addObserver(this, UnknownOutcome::kRefreshNotification,
                                                    [this](const Notification&) { reload(); });
}

PagedList::~PagedList()
{
    // The table may outlive this list for a moment while the screen goes.
    if (m_tableView && m_tableView->dataSource() == this)
        m_tableView->setDataSource(nullptr);
}

void PagedList::setReadRows(ReadRows readRows)
{
    // An empty function falls back to dataRows, so m_readRows can always be called in takeReply.
    m_readRows = readRows ? std::move(readRows) : ReadRows(&PagedList::dataRows);
}

QJsonArray PagedList::dataRows(const QJsonObject& reply)
{
    return arrayOf(reply.value(QLatin1String("Data"))).value_or(QJsonArray());
}

void PagedList::reload()
{
    send(1, m_filter);
}

void PagedList::loadMore()
{
    // Continues the rows shown: their tab, the page after the last one that arrived.
    send(m_page + 1, m_page > 0 ? m_shownFilter : m_filter);
}

void PagedList::showFilter(qint64 filter)
{
    m_filter = filter;
    reload();
}

void PagedList::send(qint64 page, qint64 filter)
{
    if (!m_sendPage)
        return;
    // Incremented before sending, so the callbacks of an earlier, slower request see a different
    // ticket and are dropped.
    const quint64 ticket = ++m_ticket;
    CallbackRequest* request =
        m_sendPage(page, filter, [self = QPointer(this), ticket, page, filter](const QJsonObject& reply) {
            // Only the last request sent speaks for the list.
            if (self && self->m_ticket == ticket)
                self->takeReply(page, filter, reply);
        });
    m_pending = request;
    // With no request, no callback will end the pull, so it ends here.
    if (!request) {
        if (m_refreshControl)
            m_refreshControl->endRefreshing();
        return;
    }
    // With no reply, only the loading state and the pull end; the rows shown and m_page stay.
    request->setNoReplyBlock([self = QPointer(this), ticket] {
        if (!self || self->m_ticket != ticket)
            return;
        self->m_pending = nullptr;
        if (self->m_refreshControl)
            self->m_refreshControl->endRefreshing();
    });
}

void PagedList::takeReply(qint64 page, qint64 filter, const QJsonObject& reply)
{
    // Cleared before the envelope check, so a failed reply also ends isLoading().
    m_pending = nullptr;
    SuperViewController* screen = m_screen;
    if (!ListLoading::beginReply(reply, m_refreshControl, screen ? screen->navigationController() : nullptr))
        return;
    const QJsonArray rows = m_readRows(reply);
    if (page <= 1) {
        m_pages.clear();
        m_count = 0;
    }
    if (!rows.isEmpty()) {
        // Empty pages are not stored, so each stored page's first index is larger than the one
        // before, which rowAt's search relies on.
        m_pages.append(Page{rows, filter, m_count});
        m_count += rows.size();
    }
    // Set only after a successful reply, so after a failed page loadMore asks for that same page
    // again.
    m_page = qMax<qint64>(page, 1);
    m_shownFilter = filter;

    if (TableView* table = m_tableView) {
        // Only lists whose request carries a page offer more.
        if (m_paged && rows.size() >= TableViewCus::pageSize) {
            if (!m_moreButton) {
                m_moreButton = TableViewCus::installMoreButton(table, TableViewCus::moreTitle);
                if (m_moreButton)
                    connect(m_moreButton, &QPushButton::clicked, this, &PagedList::loadMore);
            }
        } else {
            // The footer is replaced, so the old button pointer is dropped first.
            m_moreButton = nullptr;
            setEmptyFooterView(table);
        }
    }
    if (screen) {
        // The tip speaks of the whole list: a later page that brings nothing adds no tip.
        if (m_count == 0)
            screen->showTipWithStr(m_emptyTip);
        else
            screen->hiddenTip();
    }
    if (m_tableView)
        m_tableView->reloadData();
    emit pageShown(m_page);
}

PagedRow PagedList::rowAt(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    // The last page that starts at or before the row.
    const auto after = std::upper_bound(m_pages.cbegin(), m_pages.cend(), qsizetype(index),
                                        [](qsizetype row, const Page& page) { return row < page.first; });
    const Page& page = *std::prev(after);
    return PagedRow{objectOf(page.rows.at(index - page.first)).value_or(QJsonObject()), page.filter};
}

QJsonArray PagedList::dataArray() const
{
    // Flattens the pages in order, turning any row that is not an object into an empty object.
    QJsonArray array;
    for (const Page& page : m_pages) {
        for (const QJsonValue& row : page.rows)
            array.append(objectOf(row).value_or(QJsonObject()));
    }
    return array;
}

int PagedList::numberOfRowsInSection(TableView*, int)
{
    return int(m_count);
}

TableViewCell* PagedList::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // No cell maker, or a row outside the count, gives no cell.
    if (!m_makeCell || indexPath.row < 0 || indexPath.row >= m_count)
        return nullptr;
    return m_makeCell(tableView, rowAt(indexPath.row), indexPath.row);
}
