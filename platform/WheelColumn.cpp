/*
 * Implements one picker column: the current row sits in a band at the vertical centre and every
 * other row is placed from it by rowHeight. A drag only shifts the drawing by m_dragOffset until
 * release; releases, clicks, wheel notches and keys all go through turnBy() and turnTo(), which
 * clamp the index, repaint and emit turned. setItems() and setCurrentIndex() change the index
 * without a signal. The enabled range only changes colours here.
 */
#include "platform/WheelColumn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// A press that moves less than this is a click on a row, not a drag.
constexpr int kDragThreshold = 4;
// Qt reports wheel turns in eighths of a degree, and a standard notch is 120 of them.
constexpr int kWheelNotch = 120;
constexpr int kPageRows = 5;
constexpr int kFontPixels = 18;
const QColor kBand(238, 238, 238);
const QColor kFocusedBand(222, 226, 234);
const QColor kCurrentText(0, 0, 0);
const QColor kOtherText(130, 130, 130);
const QColor kDisabledText(205, 205, 205);
} // namespace

WheelColumn::WheelColumn(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
}

QColor WheelColumn::bandColour()
{
    return kBand;
}

void WheelColumn::setItems(const QStringList& items)
{
    m_items = items;
    // Keeps the current index inside the new list; an empty list leaves it at 0, which
    // currentText() reads as empty.
    m_current = std::clamp(m_current, 0, std::max(0, count() - 1));
    update();
}

QString WheelColumn::currentText() const
{
    return m_current < count() ? m_items.at(m_current) : QString();
}

void WheelColumn::setCurrentIndex(int index)
{
    index = std::clamp(index, 0, std::max(0, count() - 1));
    if (index == m_current)
        return;
    m_current = index;
    update();
}

void WheelColumn::setEnabledRange(int first, int last)
{
    m_firstEnabled = first;
    m_lastEnabled = last;
    update();
}

QRect WheelColumn::rowRect(int index) const
{
    // With height 180 the band starts at 72; the row two after the current one lands at 144, the
    // row three before it at -36, above the widget.
    const int top = (height() - rowHeight) / 2 + (index - m_current) * rowHeight;
    return QRect(0, top, width(), rowHeight);
}

void WheelColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect band(0, (height() - rowHeight) / 2, width(), rowHeight);
    painter.fillRect(band, hasFocus() ? kFocusedBand : kBand);

    QFont font = this->font();
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    // While dragged the rows follow the pointer; the row nearest the band is drawn as the current one.
    const int shown = std::clamp(m_current - int(std::lround(double(m_dragOffset) / rowHeight)), 0,
                                 std::max(0, count() - 1));
    // Half the height in rows plus two spare, so rows sliding in during a drag are drawn; those
    // still outside are skipped by the intersect test.
    const int rowsEachSide = height() / rowHeight / 2 + 2;
    for (int i = shown - rowsEachSide; i <= shown + rowsEachSide; ++i) {
        if (i < 0 || i >= count())
            continue;
        const QRect rect = rowRect(i).translated(0, m_dragOffset);
        if (!rect.intersects(this->rect()))
            continue;
        // A disabled row stays pale even when it is the one on the band.
        QColor colour = !isRowEnabled(i) ? kDisabledText : i == shown ? kCurrentText : kOtherText;
        if (i != shown) {
            // Rows fade towards the column's ends, like a drum seen from the front.
            const double distance = std::abs(rect.center().y() - height() / 2.0) / (height() / 2.0);
            colour.setAlphaF(float(std::clamp(1.0 - 0.6 * distance, 0.25, 1.0)));
        }
        painter.setPen(colour);
        painter.drawText(rect, Qt::AlignCenter, m_items.at(i));
    }
}

void WheelColumn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressY = event->position().toPoint().y();
    m_dragOffset = 0;
    // Taking the focus on a press lets the arrow keys act on this column next.
    setFocus(Qt::MouseFocusReason);
}

void WheelColumn::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    const int offset = event->position().toPoint().y() - m_pressY;
    // Moves under the threshold before dragging keep the offset 0, so a slightly shaky click stays
    // a click; once dragging, small moves count too.
    if (!m_dragging && std::abs(offset) < kDragThreshold)
        return;
    if (!m_dragging)
        setCursor(Qt::ClosedHandCursor);
    m_dragging = true;
    // The first and last rows stop at the band.
    const int most = m_current * rowHeight;
    const int least = -(count() - 1 - m_current) * rowHeight;
    m_dragOffset = std::clamp(offset, least, most);
    update();
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (m_dragging) {
        // Settles on the nearest row: an offset of 50 rounds to 1, and turning by -1 makes the
        // earlier row current, the row that was drawn on the band.
        const int rows = int(std::lround(double(m_dragOffset) / rowHeight));
        m_dragging = false;
        m_dragOffset = 0;
        setCursor(Qt::OpenHandCursor);
        turnBy(-rows);
        update();
        return;
    }
    // A click on a row turns it to the band.
    const int y = event->position().toPoint().y();
    const int bandTop = (height() - rowHeight) / 2;
    // floor keeps rows above the band negative: y 60 with the band at 72 gives -1, one row back; a
    // click inside the band gives 0 and nothing turns.
    const int rows = int(std::floor(double(y - bandTop) / rowHeight));
    turnBy(rows);
}

void WheelColumn::wheelEvent(QWheelEvent* event)
{
    // Small deltas from fine wheels and touchpads add up until a full notch: three of 50 turn one
    // row and leave 30 for the next.
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / kWheelNotch;
    m_wheelRest -= notches * kWheelNotch;
    // Turning the wheel away from the user shows the earlier rows, as scrolling up does.
    turnBy(-notches);
    event->accept();
}

void WheelColumn::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        turnBy(-1);
        break;
    case Qt::Key_Down:
        turnBy(1);
        break;
    case Qt::Key_PageUp:
        turnBy(-kPageRows);
        break;
    case Qt::Key_PageDown:
        turnBy(kPageRows);
        break;
    case Qt::Key_Home:
        turnTo(0);
        break;
    case Qt::Key_End:
        turnTo(count() - 1);
        break;
    case Qt::Key_Left:
        focusNeighbour(-1);
        break;
    case Qt::Key_Right:
        focusNeighbour(1);
        break;
    default:
        // Other keys go to the base class unaccepted, so the parent can still handle them.
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void WheelColumn::focusInEvent(QFocusEvent* event)
{
    // Repaints because the band colour shows whether the column has the focus.
    QWidget::focusInEvent(event);
    update();
}

void WheelColumn::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WheelColumn::turnBy(int rows)
{
    if (rows != 0)
        turnTo(m_current + rows);
}

void WheelColumn::turnTo(int index)
{
    // An empty list has no row to turn to; the clamp below would otherwise get -1 as its upper
    // bound.
    if (count() == 0)
        return;
    index = std::clamp(index, 0, count() - 1);
    if (index == m_current)
        return;
    m_current = index;
    update();
    emit turned(index);
}

void WheelColumn::focusNeighbour(int step)
{
    if (!parentWidget())
        return;
    const QList<WheelColumn*> columns =
        parentWidget()->findChildren<WheelColumn*>(Qt::FindDirectChildrenOnly);
    const qsizetype at = columns.indexOf(this) + step;
    if (at >= 0 && at < columns.size())
        columns.at(at)->setFocus(Qt::OtherFocusReason);
}
