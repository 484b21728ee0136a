/*
 * Declares the co-owner list screen, which is its own table's data source and delegate. It keeps
 * the server's rows and reloads them on each appearance, on a pull and on the refresh
 * notification.
 */
#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

class QPushButton;
#include "platform/RefreshControl.h"

// The co-owners of the resident's current house ("房主列表"), fetched again every time the list comes
// into view; "添加" and a row open the form.
class HouseOwnerListViewController : public SuperViewController,
                                     public TableViewDataSource,
                                     public TableViewDelegate
{
    Q_OBJECT
public:
    explicit HouseOwnerListViewController(QWidget* parent = nullptr);

    // These accessors return the fetched rows, the pull control and the add button, so other code
    // can inspect the screen's state.
    QJsonArray personArray() const { return m_personArray; }
    RefreshControl* refreshControl() const { return m_refreshControl; }
    QPushButton* addButton() const { return m_addButton; }

    void requestData();
    void requestDataBack(const QJsonObject& reply);
    void addAction();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The rows as the server sent them, one table row each. Only a reply whose "Data" is an array
    // replaces them.
    QJsonArray m_personArray;
    // A QPointer becomes null if the refresh control is deleted, so code reading it can see that
    // it is gone.
    QPointer<RefreshControl> m_refreshControl;
    QPushButton* m_addButton = nullptr;
};
