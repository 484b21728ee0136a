/*
 * Declares the phone-list controller as the table's data source and delegate. fetchPhoneBack is
 * public and takes the network reply, and phoneArray gives read-only access to the stored entries.
 */
#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>

// The property office's service telephone numbers; a tap calls the number.
class PhoneListViewController : public SuperViewController,
                                public TableViewDataSource,
                                public TableViewDelegate
{
    Q_OBJECT
public:
    explicit PhoneListViewController(QWidget* parent = nullptr);

    const QJsonArray& phoneArray() const { return m_phoneArray; }

    void fetchPhoneBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    // Holds the "Data" array of the last reply accepted by fetchPhoneBack. It is empty until then.
    QJsonArray m_phoneArray;
};
