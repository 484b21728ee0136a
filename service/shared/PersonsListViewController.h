#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>

class PersonCell;
#include <optional>

// Picks one member of the organisation's maintenance staff: a tap hands the person row ("UserID",
// "UserName", "UserPic") to selectBack and closes the picker. The opener sets only selectBack and pushes it.
class PersonsListViewController : public SuperViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate
{
    Q_OBJECT
public:
    // A person row here; PersonSelectViewController hands over an array of worker rows.
    using SelectBack = std::function<void(const QJsonValue& choice)>;

    explicit PersonsListViewController(QWidget* parent = nullptr);

    SelectBack selectBack() const { return m_selectBack; }
    void setSelectBack(SelectBack block) { m_selectBack = std::move(block); }

    // Rows set before the view loads (even none) are shown as they are, without a request.
    const QJsonArray& personArray() const { return m_personArray; }
    bool hasPersonArray() const { return m_hasPersonArray; }
    void setPersonArray(const QJsonArray& rows);

    virtual void requestData();
    void requestDataBack(const QJsonObject& reply);

    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    // A new row cell; the multiple-choice picker wires its check button.
    virtual PersonCell* makeCell();
    QJsonObject rowAt(int row) const;
    static const QString cellId;

    SelectBack m_selectBack;
    QJsonArray m_personArray;
    bool m_hasPersonArray = false;
};
