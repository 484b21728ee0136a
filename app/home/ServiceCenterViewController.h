#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>

// The resident's service centre: one row per kind of service request (repair, complaint, consultation,
// other), each with a red dot while the unread table counts new items of that kind. A tap opens the list of
// that kind and clears its counter when it is 1 or more.
class ServiceCenterViewController : public SuperViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;
    static constexpr int bottomInset = 55;

    explicit ServiceCenterViewController(QWidget* parent = nullptr);

    // The rows: objects with "title" (text) and "typeId" (1 repair, 2 complaint, 3 consultation, 4 other).
    QJsonArray typeArray() const { return m_typeArray; }
    void setTypeArray(const QJsonArray& typeArray) { m_typeArray = typeArray; }

    // Reloads the list, so the dots follow the unread table.
    void updateNotRead();

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

    QString rowTitle(int row) const;
    qint64 rowTypeId(int row) const;
    // Pushes the list screen the row opens, with the row's title; false when that screen is not provided yet
    // (the row then does nothing, and its counter stays).
    bool openListScreen(const QString& className, const QVariantMap& properties, int row);
    // After a row's list was opened: the row's counter ("Amount1" for row 0 up to "Amount4" for row 3) is
    // removed and "updateNoReadInfo" posted, only when it is 1 or more.
    static void clearCounterOfRow(int row);

private:
    QJsonArray m_typeArray;
};
