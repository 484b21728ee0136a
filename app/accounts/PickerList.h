#pragma once

#include <QString>

class TableView;
class TableViewDataSource;
class TableViewDelegate;

// The lists a house or an estate is picked from: one line of text per row (default cells registered under
// `cellId`), 48 points high, single-line separators over a transparent background, a vertical scroll
// indicator only, and the empty footer that hides separators below the last row.
namespace PickerList {
void setUp(TableView* table, TableViewDataSource* dataSource, TableViewDelegate* delegate,
           const QString& cellId);
} // namespace PickerList
