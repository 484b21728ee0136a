#pragma once

#include "service/shared/PersonsListViewController.h"

class QAbstractButton;

// Picks repair workers group by group: the first level lists the worker groups, a group opens a second
// level with its workers; both levels check rows with the button at their right, and "完成" hands an array of
// worker rows ("RepairManID", "RepairManName", "RepairManImg"), each worker once, to selectBack and closes
// both levels.
class PersonSelectViewController : public PersonsListViewController
{
    Q_OBJECT
public:
    static constexpr qint64 groupLevel = 1;
    static constexpr qint64 workerLevel = 2;

    explicit PersonSelectViewController(QWidget* parent = nullptr);

    qint64 personType() const { return m_personType; }
    void setPersonType(qint64 type) { m_personType = type; }
    // The checked rows in the order they were checked (groups on the group level, workers below).
    QJsonArray selectArray() const;

    void requestData() override;
    void selectPerson(QAbstractButton* sender);
    void finishAction();

    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    PersonCell* makeCell() override;

private:
    bool isChecked(int row) const;

    qint64 m_personType = groupLevel;
    // The rows checked, by their place in the list: rows may be equal (a worker in two groups).
    QList<int> m_selectedRows;
};
