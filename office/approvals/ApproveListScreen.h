#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QPointer>

#include "platform/RefreshControl.h"

// What the two approval lists share: the list of approval rows, requested again every time the screen
// appears (so a decision or a new approval shows on the way back), refreshed by a pull, without paging.
// Every successful reply replaces the whole list.
class ApproveListScreen : public SuperViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit ApproveListScreen(QWidget* parent = nullptr);

    QJsonArray approveList() const { return m_approveList; }
    qint64 currentPage() const { return m_currentPage; }
    RefreshControl* refreshControl() const { return m_refreshControl; }

    // Asks for the rows of the list kind listKind().
    void requestData();
    // The pull's action: the first page again.
    void reRequestData();
    void requestDataBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    // The "AlreadyWork" kind this screen asks for now.
    virtual qint64 listKind() const = 0;
    virtual QString emptyTip() const = 0;
    // Opens the detail of the tapped approval.
    virtual void openApprove(qint64 approveId) = 0;

    // Builds the list in the frame given, with its pull-to-refresh.
    void createApproveTable(const QRect& frame);
    void viewDidAppear(bool animated) override;
    // The busy overlay, while there is nothing on screen to look at.
    void showBusyWhenEmpty();

private:
    QJsonArray m_approveList;
    qint64 m_currentPage = 1;
    QPointer<RefreshControl> m_refreshControl;
};
