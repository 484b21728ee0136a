#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/TableView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "office/fees/ConView.h"
#include "platform/DatePanel.h"

#include <QPushButton>

// The property-fee records of the resident's current house over a period of months ("物业交费"): one section
// per fee item with its totals, its sub-items as rows. The months are chosen on the slide-up month panel.
class ChargeViewController : public SuperViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    static constexpr int headerHeight = 80;
    static constexpr int lineHeight = 26; // one line of a section header
    static constexpr int childRowHeight = 70;

    explicit ChargeViewController(QWidget* parent = nullptr);

    ConView* conView() const { return m_conView; }
    DatePanel* datePickerContentView() const { return m_datePickerContentView; }
    const QJsonArray& dataArray() const { return m_dataArray; }

    void selectTime(QPushButton* sender);
    void datePickerChange();
    void hiddenTimePicker();
    void search();
    void searchBack(const QJsonObject& reply);

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    qreal heightForHeaderInSection(TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;

protected:
    void viewDidLoad() override;

private:
    QJsonObject recordAt(int section) const;
    QJsonArray childrenOf(int section) const;

    QPointer<ConView> m_conView;
    QPointer<DatePanel> m_datePickerContentView;
    QJsonArray m_dataArray;
};
