#pragma once

#include <QStringList>
#include <QWidget>

#include <climits>

// One turning column of a phone-style picker: a list of texts with the current one centred on the picker's
// highlighted band. It turns by a drag (the rows follow the pointer and settle on the nearest row), by the
// mouse wheel (a notch a row), by a click on another visible row and by the arrow keys (Page Up/Down by five,
// Home/End to the ends; Left/Right move the focus to the neighbouring column). Only turns made by the user
// are reported (turned); rows outside the enabled range are drawn pale, and the owner decides where a turn
// onto one of them settles.
class WheelColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;
    // The band the current row rests on.
    static QColor bandColour();

    explicit WheelColumn(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    const QStringList& items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    int currentIndex() const { return m_current; }
    QString currentText() const;
    // Moves without reporting a turn.
    void setCurrentIndex(int index);

    void setEnabledRange(int first, int last);
    bool isRowEnabled(int index) const { return index >= m_firstEnabled && index <= m_lastEnabled; }

    // Where the row is drawn while the column rests (the current row's is centred); may lie outside the
    // column.
    QRect rowRect(int index) const;

signals:
    void turned(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void turnBy(int rows);
    void turnTo(int index);
    void focusNeighbour(int step);

    QStringList m_items;
    int m_current = 0;
    int m_firstEnabled = 0;
    int m_lastEnabled = INT_MAX;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_pressY = 0;
    int m_dragOffset = 0;
    int m_wheelRest = 0;
};
