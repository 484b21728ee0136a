#pragma once

#include "Common/net/CallbackRequest.h"
#include "Common/views/PagedList.h"
#include "Common/views/SuperViewController.h"
#include "platform/RefreshControl.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QPointer>

// What the complaint lists share: the requests of one category in one request (no pages, so no "加载更多"),
// refreshed by a pull, every successful reply replacing all rows; a row opens its detail titled by the
// category that loaded it, whatever category is chosen by then.
class ComplainListScreen : public SuperViewController, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit ComplainListScreen(QWidget* parent = nullptr);

    QJsonArray dataArray() const;
    // The category the rows shown were loaded for (0 before the first rows).
    qint64 rowsType() const;
    RefreshControl* refreshControl() const;
    // Handed to the detail: whether it offers "指派".
    bool canOperate() const { return m_canOperate; }
    void setCanOperate(bool canOperate) { m_canOperate = canOperate; }

    // Asks for the rows of the category listType(); the rows shown stay until they arrive.
    void requestData();
    // The pull's action.
    void reRequestData();

    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    // The category asked for now.
    virtual qint64 listType() const = 0;
    // Sends the list's action for the category.
    virtual CallbackRequest* send(qint64 type, CallbackRequest::CallBackBlock back) = 0;
    virtual QString emptyTip() const = 0;

    // Builds the list in the frame, with its pull-to-refresh.
    void createListTable(const QRect& frame, int bottomInset);
    bool hasRows() const { return m_list && !m_list->isEmpty(); }

private:
    bool m_canOperate = false;
    QPointer<PagedList> m_list;
};
