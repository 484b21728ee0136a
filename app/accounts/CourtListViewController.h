#pragma once

#include "Common/session/CourtInfo.h"
#include "Common/views/SuperViewController.h"
#include "platform/RefreshControl.h"
#include "platform/TableView.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>

// The staff member's estate picker. It shows the session's estate list at once (as stored), fetches it
// again on opening and on a pull, and hands the tapped estate to the opener's selectBack; what follows is
// the opener's business (the picker neither pops itself nor changes the staff record). The fetched list
// replaces the session's, which keeps it in the local store.
class CourtListViewController : public SuperViewController,
                                public TableViewDataSource,
                                public TableViewDelegate
{
    Q_OBJECT
public:
    using SelectBack = std::function<void(const CourtInfo& court)>;

    explicit CourtListViewController(QWidget* parent = nullptr);

    SelectBack selectBack() const { return m_selectBack; }
    void setSelectBack(SelectBack block) { m_selectBack = std::move(block); }
    RefreshControl* refreshControl() const { return m_refreshControl; }

    // Asks the server for the estates of the signed-in staff member.
    void requestData();
    void requestDataBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    SelectBack m_selectBack;
    QPointer<RefreshControl> m_refreshControl;
};
