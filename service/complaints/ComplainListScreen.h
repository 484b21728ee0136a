#pragma once

#include "Common/net/CallbackRequest.h"
#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QPointer>

#include "platform/RefreshControl.h"

// What the complaint lists share: the requests of one category in one request (no pages), refreshed by a
// pull, every successful reply replacing all rows; a row opens its detail titled by the category that
// loaded it, whatever category is chosen by then.
class ComplainListScreen : public SuperViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit ComplainListScreen(QWidget* parent = nullptr);

    QJsonArray dataArray() const { return m_dataArray; }
    // The category the rows shown were loaded for (0 before the first rows).
    qint64 rowsType() const { return m_rowsType; }
    RefreshControl* refreshControl() const { return m_refreshControl; }
    // Handed to the detail: whether it offers "指派".
    bool canOperate() const { return m_canOperate; }
    void setCanOperate(bool canOperate) { m_canOperate = canOperate; }

    // Asks for the rows of the category listType().
    void requestData();
    // The pull's action.
    void reRequestData();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    // The category asked for now.
    virtual qint64 listType() const = 0;
    // Sends the list's action for the category.
    virtual CallbackRequest* send(qint64 type, CallbackRequest::CallBackBlock back) = 0;
    virtual QString emptyTip() const = 0;

    // Builds the list in the frame, with its pull-to-refresh.
    void createListTable(const QRect& frame, int bottomInset);

private:
    void requestBack(const QJsonObject& reply, qint64 type);

    QJsonArray m_dataArray;
    qint64 m_rowsType = 0;
    bool m_canOperate = false;
    QPointer<RefreshControl> m_refreshControl;
};
