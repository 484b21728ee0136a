#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class TableView;

// Pull to refresh for a TableView: a band above the first row with a spinning indicator. Pulling the list
// down by triggerDistance() or more and letting go begins refreshing and emits valueChanged(); while
// refreshing, the list keeps the band open (its top inset grows by the band's height) so the indicator stays
// in view, and further pulls do nothing. The screen ends it with endRefreshing() when its request is over.
// The control lives in the list's viewport and goes with the list.
class RefreshControl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    explicit RefreshControl(TableView* tableView);

    TableView* tableView() const { return m_table; }
    bool isRefreshing() const { return m_refreshing; }
    // As a pull would, without emitting valueChanged (a screen that starts its own request).
    void beginRefreshing();
    void endRefreshing();

    int triggerDistance() const { return m_triggerDistance; }
    void setTriggerDistance(int distance) { m_triggerDistance = qMax(1, distance); }

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void tableDidEndDragging();
    // How far the content's top lies below the list's resting top (the inset we added excluded).
    int pulledDistance() const;

    QPointer<TableView> m_table;
    bool m_refreshing = false;
    int m_addedInset = 0;
    int m_triggerDistance = kHeight;
    int m_angle = 0;
    QTimer m_spin;
};
