#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QPointer>

class QLabel;
class QPushButton;

// The resident's personal centre: a header with the photo and the name, the rows (switch house, profile,
// password change, the co-owners when the current house allows it, the welcome guide again, about) and the
// sign-out button under them. The rows are built once, when the screen loads.
//
// The profile and co-owner screens come from other parts of the app: they register under their class
// names "UserInfoViewController" and "HouseOwnerListViewController" with TileScreens; until then their
// rows open nothing.
class UserCenterViewController : public SuperViewController,
                                 public TableViewDataSource,
                                 public TableViewDelegate
{
    Q_OBJECT
public:
    // Row actions ("tag" of a row).
    enum RowTag { SwitchHouse = 6, Profile = 3, ChangePassword = 4, HouseOwners = 7, Guide = 8, About = 5 };

    explicit UserCenterViewController(QWidget* parent = nullptr);

    TableView* list() const { return m_tableView; }
    QLabel* photoView() const { return m_photoView; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QPushButton* logoutBtn() const { return m_logoutBtn; }
    // The rows: {"title", "tag"} each.
    QJsonArray dataArray() const { return m_dataArray; }

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

public slots:
    void updateHeadView();
    void reloadData();
    void logout();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pushScreen(Screen* screen);

    QPointer<TableView> m_tableView;
    QPointer<QWidget> m_headView;
    QLabel* m_photoView = nullptr;
    QLabel* m_nameLabel = nullptr;
    QPushButton* m_logoutBtn = nullptr;
    QJsonArray m_dataArray;
};
