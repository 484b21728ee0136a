#include "TableView.h"

#include "TableViewCell.h"

// TODO(list): placeholder bodies so the tree links; the list itself is being built.
struct TableView::Private
{
};

int TableViewDataSource::numberOfSectionsInTableView(TableView*) { return 1; }
bool TableViewDataSource::canEditRowAtIndexPath(TableView*, const IndexPath&) { return false; }
void TableViewDataSource::commitDeleteForRowAtIndexPath(TableView*, const IndexPath&) {}
qreal TableViewDelegate::heightForRowAtIndexPath(TableView*, const IndexPath&) { return -1; }
qreal TableViewDelegate::heightForHeaderInSection(TableView*, int) { return -1; }
qreal TableViewDelegate::heightForFooterInSection(TableView*, int) { return -1; }
QWidget* TableViewDelegate::viewForHeaderInSection(TableView*, int) { return nullptr; }
QWidget* TableViewDelegate::viewForFooterInSection(TableView*, int) { return nullptr; }
void TableViewDelegate::didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
QString TableViewDelegate::titleForDeleteConfirmationButton(TableView*, const IndexPath&) { return {}; }
void TableViewDelegate::scrollViewDidScroll(TableView*) {}
void TableViewDelegate::scrollViewWillBeginDragging(TableView*) {}

TableView::TableView(QWidget* parent, Style style) : QAbstractScrollArea(parent), d(new Private), m_style(style) {}
TableView::TableView(const QRect& frame, Style style, QWidget* parent) : TableView(parent, style)
{
    setGeometry(frame);
}
TableView::~TableView() { delete d; }
void TableView::setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
void TableView::setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }
void TableView::setRowHeight(qreal height) { m_rowHeight = height; }
void TableView::setSectionHeaderHeight(qreal height) { m_sectionHeaderHeight = height; }
void TableView::setSectionFooterHeight(qreal height) { m_sectionFooterHeight = height; }
void TableView::setSeparatorStyle(SeparatorStyle style) { m_separatorStyle = style; }
void TableView::setSeparatorColor(const QColor&) {}
void TableView::setBackgroundColor(const QColor&) {}
QColor TableView::backgroundColor() const { return {}; }
void TableView::setShowsVerticalScrollIndicator(bool) {}
void TableView::setShowsHorizontalScrollIndicator(bool) {}
bool TableView::showsVerticalScrollIndicator() const { return true; }
void TableView::setScrollEnabled(bool) {}
void TableView::setTableHeaderView(QWidget* view) { m_tableHeaderView = view; }
void TableView::setTableFooterView(QWidget* view) { m_tableFooterView = view; }
void TableView::reloadData() {}
TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString&) { return nullptr; }
void TableView::registerCellFactory(const QString&, std::function<TableViewCell*()>) {}
int TableView::numberOfSections() const { return 0; }
int TableView::numberOfRowsInSection(int) const { return 0; }
QRect TableView::rectForRowAtIndexPath(const IndexPath&) const { return {}; }
QRect TableView::rectForHeaderInSection(int) const { return {}; }
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath&) const { return nullptr; }
QList<TableViewCell*> TableView::visibleCells() const { return {}; }
QList<IndexPath> TableView::indexPathsForVisibleRows() const { return {}; }
IndexPath TableView::indexPathForRowAtPoint(const QPoint&) const { return {-1, -1}; }
int TableView::cellWidgetCount() const { return 0; }
qreal TableView::contentHeight() const { return 0; }
int TableView::contentOffsetY() const { return 0; }
void TableView::setContentOffsetY(int) {}
void TableView::scrollToTop() {}
void TableView::scrollToRowAtIndexPath(const IndexPath&) {}
void TableView::selectRowAtIndexPath(const IndexPath&) {}
void TableView::resizeEvent(QResizeEvent* event) { QAbstractScrollArea::resizeEvent(event); }
void TableView::scrollContentsBy(int, int) {}
bool TableView::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }
bool TableView::eventFilter(QObject* watched, QEvent* event) { return QAbstractScrollArea::eventFilter(watched, event); }
