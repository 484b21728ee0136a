#pragma once

#include "Common/session/HouseInfo.h"
#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QPointer>

// The resident's choice of the current house among the houses of the account (the session's house list).
// Opened by the sign-in when the account owns two or more houses, and from the user centre. The choice is
// saved at once; during a sign-in (a login screen anywhere on the stack) it then posts "goToMainVC",
// otherwise it confirms and goes back.
class HousesListViewController : public SuperViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate
{
    Q_OBJECT
public:
    explicit HousesListViewController(QWidget* parent = nullptr);

    TableView* housesTable() const { return m_tableView; }

    // The row text of a house: a leading blank, then the estate, floor and unit names run together.
    static QString rowTextForHouse(const HouseInfo& house);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<TableView> m_tableView;
};
