/*
 * Configures a table for the picker lists in one call: the styling first, then the data source and
 * delegate, then a factory for default cells under the given identifier, and the empty footer
 * last.
 */
#include "app/accounts/PickerList.h"

#include "Common/views/UITableView+TableViewCus.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"

void PickerList::setUp(TableView* table, TableViewDataSource* dataSource, TableViewDelegate* delegate,
                       const QString& cellId)
{
    table->setSeparatorStyle(TableView::SeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setShowsVerticalScrollIndicator(true);
    table->setShowsHorizontalScrollIndicator(false);
    table->setRowHeight(48);
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    // The lambda holds its own copy of cellId, so each cell it makes carries the identifier it was
    // registered under after the caller's string is gone.
    table->registerCellFactory(cellId,
                               [cellId] { return new TableViewCell(TableViewCell::Style::Default, cellId); });
    setEmptyFooterView(table);
}
