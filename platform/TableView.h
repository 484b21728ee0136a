#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class TableView;
class TableViewCell;

struct IndexPath
{
    int section = 0;
    int row = 0;
    bool isValid() const { return section >= 0 && row >= 0; }
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

// Rows of a list: the screen answers how many and builds (or reuses) the cell of each row on demand.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* tableView);
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
    // Swipe to delete: rows that answer true can be deleted; the confirmation calls commitDelete.
    virtual bool canEditRowAtIndexPath(TableView* tableView, const IndexPath& indexPath);
    virtual void commitDeleteForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath);
};

// Row heights, section headers and footers, selection and scrolling. A height below 0 means "use the
// table's own value" (rowHeight, sectionHeaderHeight, sectionFooterHeight).
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual qreal heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath);
    virtual qreal heightForHeaderInSection(TableView* tableView, int section);
    virtual qreal heightForFooterInSection(TableView* tableView, int section);
    // Views returned here become the table's (it deletes them when they scroll out or on reload), so return
    // a new view each time.
    virtual QWidget* viewForHeaderInSection(TableView* tableView, int section);
    virtual QWidget* viewForFooterInSection(TableView* tableView, int section);
    virtual void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath);
    // The title of the red button that a swipe to the left reveals ("删除" unless answered otherwise).
    virtual QString titleForDeleteConfirmationButton(TableView* tableView, const IndexPath& indexPath);
    virtual void scrollViewDidScroll(TableView* tableView);
    virtual void scrollViewWillBeginDragging(TableView* tableView);
};

// A vertical list of rows in sections, with an optional header view above and footer view below the rows.
// Only the rows on screen have cell widgets: cells that scroll out go to a reuse queue by identifier, and
// dequeueReusableCellWithIdentifier() hands them back for the rows that scroll in, so a list of thousands
// of rows opens and scrolls without a pause. Dragging with the mouse scrolls like a finger (also when the
// drag starts on a button of a cell, which then does not click); a tap selects. The scroll indicator is a
// thin bar laid over the rows, so the rows always have the table's full width; as on a phone it shows only
// while the list moves (and while the mouse holds it), going indicatorHideDelay() after the list stops.
class TableView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(QWidget* parent = nullptr, Style style = Style::Plain);
    TableView(const QRect& frame, Style style, QWidget* parent);
    ~TableView() override;

    Style style() const { return m_style; }

    void setDataSource(TableViewDataSource* dataSource);
    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* delegate() const { return m_delegate; }

    void setRowHeight(qreal height);
    qreal rowHeight() const { return m_rowHeight; }
    void setSectionHeaderHeight(qreal height);
    qreal sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionFooterHeight(qreal height);
    qreal sectionFooterHeight() const { return m_sectionFooterHeight; }

    void setSeparatorStyle(SeparatorStyle style);
    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;
    // How long the indicator stays after the list stopped moving (700 ms unless a test shortens it).
    static int indicatorHideDelay();
    static void setIndicatorHideDelay(int ms);
    void setShowsVerticalScrollIndicator(bool shows);
    void setShowsHorizontalScrollIndicator(bool shows);
    bool showsVerticalScrollIndicator() const;
    bool showsHorizontalScrollIndicator() const;
    void setAllowsSelection(bool allows);
    bool allowsSelection() const { return m_allowsSelection; }
    void setScrollEnabled(bool enabled);
    bool isScrollEnabled() const;
    QColor separatorColor() const;

    // Empty space around the content: at rest the content starts inset.top() below the top (contentOffsetY()
    // is then -inset.top()) and can scroll inset.bottom() past its end. Left and right are not used.
    void setContentInset(const QMargins& inset);
    QMargins contentInset() const;

    // The table owns its header and footer views; setting another deletes the previous one. The table gives
    // them its width and keeps their height; when they change height, the rows follow. Setting the same view
    // again only lays the table out. An "empty" footer must be made zero-sized (a new parentless QWidget is
    // 640 x 480): setEmptyFooterView() of UITableView+TableViewCus.h does it.
    void setTableHeaderView(QWidget* view);
    QWidget* tableHeaderView() const { return m_tableHeaderView; }
    void setTableFooterView(QWidget* view);
    QWidget* tableFooterView() const { return m_tableFooterView; }

    // Asks the data source again for everything and rebuilds the rows on screen. The selection is cleared.
    void reloadData();
    // Lays out now what is pending (the table does it by itself when shown, resized or scrolled).
    void layoutIfNeeded();

    // A cell queued for reuse under the identifier, or a new one from the registered factory, or nullptr.
    TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    void registerCellFactory(const QString& identifier, std::function<TableViewCell*()> factory);

    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;
    // Content coordinates (0 = top of the header view).
    QRect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    QRect rectForHeaderInSection(int section) const;
    TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const; // visible rows only
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    // The row at a point of the viewport, or an invalid path (-1, -1).
    IndexPath indexPathForRowAtPoint(const QPoint& viewportPoint) const;
    // How many cell widgets exist at all (visible plus queued for reuse).
    int cellWidgetCount() const;

    qreal contentHeight() const;
    int contentOffsetY() const;
    void setContentOffsetY(int y);
    void scrollToTop();
    // Scrolls just enough for the row to be seen whole: below the top inset and above any view the screen
    // lays over the list's bottom edge (not above the bottom inset, which is only room to scroll).
    void scrollToRowAtIndexPath(const IndexPath& indexPath);
    // The same for any part of the content (content coordinates: the table's header and footer views, a
    // control in them), and the offset at which it would be seen, within the content's range.
    void scrollRectToVisible(const QRect& rect);
    int contentOffsetShowing(const QRect& rect) const;

    // As a tap would: selects the row and tells the delegate.
    void selectRowAtIndexPath(const IndexPath& indexPath);
    // The row stays highlighted after a tap until the screen deselects it.
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated = false);
    IndexPath indexPathForSelectedRow() const; // (-1, -1) when none
    // The row the keyboard is on while the list has the focus, or (-1, -1). Tab brings the focus to the rows
    // (to the selected row, else the first one wholly in view), Up and Down move it, Return, Enter and Space
    // select the row as a tap would; the focus ring marks the row.
    IndexPath focusedRow() const;

    // The delete button that a swipe revealed, or nullptr.
    QAbstractButton* deleteConfirmationButton() const;
    // Whether the user is dragging the content right now.
    bool isDragging() const;

signals:
    void contentOffsetChanged(int y);
    // The finger (mouse) let go after dragging; contentOffsetY() may still be above the top (pulled down)
    // until the slots of this signal return. A pull-to-refresh control decides here.
    void didEndDragging();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Private;
    Private* d;
    friend struct Private;
    static void layoutCellSubviews(TableViewCell* cell);
    static void adoptReuseIdentifier(TableViewCell* cell, const QString& identifier);

    Style m_style;
    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_delegate = nullptr;
    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = 0;
    qreal m_sectionFooterHeight = 0;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    bool m_allowsSelection = true;
    QPointer<QWidget> m_tableHeaderView;
    QPointer<QWidget> m_tableFooterView;
};
