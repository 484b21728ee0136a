#pragma once

#include "Common/net/CallbackRequest.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

class RefreshControl;
class SuperViewController;

// A row of a paged list: the server's dictionary as it came, and the tab (filter) of the request that
// brought it, so a screen opened from the row gets that tab even when another one is highlighted by then.
struct PagedRow
{
    QJsonObject data;
    qint64 filter = 0;
};

// The rows of a list that the server sends a page at a time, and everything around them: page 1 replaces
// the rows, a later page appends; the "加载更多" footer while the last page was full; the empty tip only
// when the whole list is empty; the page number advances only when its page arrived, so a failed page
// keeps what is shown and can be asked for again; a pull asks for page 1 again, and so does a change whose
// outcome is unknown (UnknownOutcome).
//
// The screen gives how to send page N of a tab, how to read the rows out of a reply (the "Data" list unless
// told otherwise) and the cell of a row; the list becomes the table's data source. The screen stays the
// table's delegate (heights, taps) and reads the tapped row with rowAt().
//
//     m_list = new PagedList(this, table, QStringLiteral("暂无维修单"),
//         [](qint64 page, qint64 tab, auto back) { return sendListPage(page, tab, back); },
//         [](TableView* table, const PagedRow& row, int index) { return filledCell(table, row); });
//     ListLoading::showOverlayIfEmpty(true);
//     m_list->reload();
//
// Tabs: showFilter(code) asks for page 1 of that tab; the rows on screen stay, with their own tab, until
// its reply replaces them. Only the reply of the last request sent is taken.
class PagedList : public QObject, public TableViewDataSource
{
    Q_OBJECT
public:
    using SendPage =
        std::function<CallbackRequest*(qint64 page, qint64 filter, CallbackRequest::CallBackBlock back)>;
    using ReadRows = std::function<QJsonArray(const QJsonObject& reply)>;
    using MakeCell = std::function<TableViewCell*(TableView* tableView, const PagedRow& row, int index)>;

    // Becomes the table's data source, gives it an empty footer and a pull-to-refresh control (a pull runs
    // reload()). Lives as long as the screen.
    PagedList(SuperViewController* screen, TableView* tableView, const QString& emptyTip, SendPage sendPage,
              MakeCell makeCell);
    ~PagedList() override;

    // A list whose request carries no page number (paged false) never offers "加载更多": its next page
    // would only repeat the first. Paged by default.
    void setPaged(bool paged) { m_paged = paged; }
    bool isPaged() const { return m_paged; }

    // How the rows of a page are read from a successful reply; by default dataRows().
    void setReadRows(ReadRows readRows);
    // "Data" when it is a list; anything else is no rows.
    static QJsonArray dataRows(const QJsonObject& reply);

    // Page 1 of the current tab; the rows shown stay until it arrives.
    void reload();
    // The page after the last one that arrived, of the tab the rows shown came from.
    void loadMore();
    // The tab to ask for from now on; showFilter() also asks for its page 1.
    void setFilter(qint64 filter) { m_filter = filter; }
    void showFilter(qint64 filter);
    qint64 filter() const { return m_filter; }

    // What a page's reply does (the request's callback calls it): ends the pull, checks "isSuccess" (-2 goes
    // to the login screen, other failures show "Result" and change nothing), then shows the page.
    void takeReply(qint64 page, qint64 filter, const QJsonObject& reply);

    // The last page that arrived (0 before any), and the tab the rows shown came from.
    qint64 page() const { return m_page; }
    qint64 shownFilter() const { return m_shownFilter; }
    int count() const { return int(m_count); }
    bool isEmpty() const { return m_count == 0; }
    // The row at index; an empty row for an index out of range.
    PagedRow rowAt(int index) const;
    QJsonArray dataArray() const;
    RefreshControl* refreshControl() const { return m_refreshControl; }
    // The "加载更多" button while the footer shows it, else nullptr.
    QPushButton* moreButton() const { return m_moreButton; }
    // Whether a request is on its way.
    bool isLoading() const { return m_pending != nullptr; }

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

signals:
    // A page was taken and shown.
    void pageShown(qint64 page);

private:
    void send(qint64 page, qint64 filter);

    QPointer<SuperViewController> m_screen;
    QPointer<TableView> m_tableView;
    QString m_emptyTip;
    SendPage m_sendPage;
    ReadRows m_readRows;
    MakeCell m_makeCell;
    RefreshControl* m_refreshControl = nullptr;
    QPointer<QPushButton> m_moreButton;
    QPointer<CallbackRequest> m_pending;
    quint64 m_ticket = 0;

    // The pages shown, each as its reply's list of rows (a row is made when it is asked for, so that a
    // page of thousands of rows costs nothing to take), with the tab it came from and its first row's index.
    struct Page
    {
        QJsonArray rows;
        qint64 filter = 0;
        qsizetype first = 0;
    };
    QList<Page> m_pages;
    qsizetype m_count = 0;
    qint64 m_page = 0;
    qint64 m_filter = 0;
    qint64 m_shownFilter = 0;
    bool m_paged = true;
};
