/*
 * Keeps a single QDateTime as the picker's value and rebuilds every wheel from it. A wheel turn or
 * a setter makes a candidate value. apply clamps it to the optional minimum and maximum, stores
 * it, refreshes all columns, and emits dateTimeChanged only when the value differs. updateColumns
 * regenerates each wheel's rows, its current row and the rows allowed under the limits.
 * layoutColumns centres the wheels by weight, and paintEvent draws the band of current rows behind
 * them.
 */
#include "platform/DatePanelPicker.h"

#include "platform/WheelColumn.h"

#include <QPainter>

#include <algorithm>

namespace {
// Years shown when no limit narrows them.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;
// Widest a column of two digits and its unit gets; the year's column is half as wide again.
constexpr int kColumnUnit = 68;

double weightOf(DatePanelPicker::Field field)
{
    // Example: Date's three wheels weigh 1.5 + 1 + 1 = 3.5; DateTime's five wheels weigh 5.5.
    return field == DatePanelPicker::Field::Year ? 1.5 : 1.0;
}

// Example: numbered(0, 23, unit, 2) gives the rows 00 to 23, each followed by the unit; with
// digits 0, no padding is added.
QStringList numbered(int first, int last, const QString& unit, int digits)
{
    QStringList items;
    items.reserve(last - first + 1);
    for (int n = first; n <= last; ++n)
        items.append(QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0')) + unit);
    return items;
}
} // namespace

// The value starts at a fixed default until a setter replaces it. There is one wheel per field, in
// the given order, and each wheel's turns are passed on tagged with its own field.
DatePanelPicker::DatePanelPicker(const QList<Field>& fields, QWidget* parent)
    : QWidget(parent), m_fields(fields), m_value(QDate(2000, 1, 1), QTime(0, 0))
{
    for (Field field : m_fields) {
        auto* column = new WheelColumn(this);
        connect(column, &WheelColumn::turned, this, [this, field](int index) { turned(field, index); });
        m_columns.append(column);
    }
    updateColumns();
    layoutColumns();
}

WheelColumn* DatePanelPicker::column(Field field) const
{
    // A field's index in m_fields is its wheel's index in m_columns, since the constructor fills
    // both in one loop.
    const qsizetype at = m_fields.indexOf(field);
    return at < 0 ? nullptr : m_columns.at(at);
}

void DatePanelPicker::setDateTime(const QDateTime& dateTime)
{
    // Invalid values are ignored, so m_value stays valid.
    if (dateTime.isValid())
        apply(dateTime);
}

void DatePanelPicker::setDate(const QDate& date)
{
    if (!date.isValid())
        return;
    QDateTime value = m_value;
    value.setDate(date);
    apply(value);
}

void DatePanelPicker::setMinimumDateTime(const QDateTime& dateTime)
{
    m_minimum = dateTime;
    // Keeps the minimum no later than the maximum by pulling the maximum up to it. Re-applying
    // then clamps the value into range, refreshes the enabled rows, and emits only if the value
    // moved.
    if (m_minimum.isValid() && m_maximum.isValid() && m_maximum < m_minimum)
        m_maximum = m_minimum;
    apply(m_value);
}

void DatePanelPicker::setMaximumDateTime(const QDateTime& dateTime)
{
    m_maximum = dateTime;
    // The mirror of setMinimumDateTime: a maximum set below the minimum pulls the minimum down to
    // it.
    if (m_minimum.isValid() && m_maximum.isValid() && m_minimum > m_maximum)
        m_minimum = m_maximum;
    apply(m_value);
}

void DatePanelPicker::turned(Field field, int index)
{
    QDateTime value = m_value;
    const QDate date = value.date();
    const QTime time = value.time();
    // A shorter month takes the day to its last.
    const auto onDay = [](int year, int month, int day) {
        // Example: day 31 turned to a 30-day month becomes day 30; in February of a leap year it
        // becomes 29.
        return QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
    };
    switch (field) {
    case Field::Year:
        // Year rows start at firstYear(), so index 0 is that year; month and day rows hold 1-based
        // values at 0-based indices.
        value.setDate(onDay(firstYear() + index, date.month(), date.day()));
        break;
    case Field::Month:
        value.setDate(onDay(date.year(), index + 1, date.day()));
        break;
    case Field::Day:
        value.setDate(onDay(date.year(), date.month(), index + 1));
        break;
    case Field::Hour:
        // Turning the hour or the minute keeps the seconds and milliseconds.
        value.setTime(QTime(index, time.minute(), time.second(), time.msec()));
        break;
    case Field::Minute:
        value.setTime(QTime(time.hour(), index, time.second(), time.msec()));
        break;
    }
    apply(value);
}

QDateTime DatePanelPicker::clamped(QDateTime value) const
{
    if (m_minimum.isValid() && value < m_minimum)
        value = m_minimum;
    if (m_maximum.isValid() && value > m_maximum)
        value = m_maximum;
    return value;
}

void DatePanelPicker::apply(QDateTime value)
{
    value = clamped(value);
    // Compared before storing, so a turn that clamping sends back to the old value emits nothing.
    const bool changed = value != m_value;
    m_value = value;
    // Also when nothing changed: a wheel turned onto a row past a limit goes back to it.
    updateColumns();
    if (changed)
        emit dateTimeChanged(m_value);
}

int DatePanelPicker::firstYear() const
{
    const int first = m_minimum.isValid() ? m_minimum.date().year() : kFirstYear;
    // Without a minimum, a value in 1850 makes the wheel start at 1850 rather than 1900, so the
    // current row index is never negative.
    return std::min(first, m_value.date().year());
}

int DatePanelPicker::lastYear() const
{
    const int last = m_maximum.isValid() ? m_maximum.date().year() : kLastYear;
    return std::max(last, m_value.date().year());
}

void DatePanelPicker::updateColumns()
{
    const QDate date = m_value.date();
    const QTime time = m_value.time();
    const QDate low = m_minimum.isValid() ? m_minimum.date() : QDate();
    const QDate high = m_maximum.isValid() ? m_maximum.date() : QDate();
    // The limits' times are read only through lowDay or highDay, which already require a valid
    // limit.
    const QTime lowTime = m_minimum.time();
    const QTime highTime = m_maximum.time();
    // Rows of a field lie past a limit only while every larger field stands on that limit.
    const bool lowYear = low.isValid() && date.year() == low.year();
    const bool highYear = high.isValid() && date.year() == high.year();
    const bool lowMonth = lowYear && date.month() == low.month();
    const bool highMonth = highYear && date.month() == high.month();
    const bool lowDay = lowMonth && date.day() == low.day();
    const bool highDay = highMonth && date.day() == high.day();
    const bool lowHour = lowDay && time.hour() == lowTime.hour();
    const bool highHour = highDay && time.hour() == highTime.hour();

    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        WheelColumn* column = m_columns.at(i);
        QStringList items;
        int current = 0;
        int first = 0;
        int last = 0;
        switch (m_fields.at(i)) {
        case Field::Year:
            items = numbered(firstYear(), lastYear(), QStringLiteral("年"), 0);
            current = date.year() - firstYear();
            last = int(items.size()) - 1;
            break;
        case Field::Month:
            items = numbered(1, 12, QStringLiteral("月"), 0);
            current = date.month() - 1;
            first = lowYear ? low.month() - 1 : 0;
            last = highYear ? high.month() - 1 : 11;
            break;
        case Field::Day:
            items = numbered(1, date.daysInMonth(), QStringLiteral("日"), 0);
            current = date.day() - 1;
            first = lowMonth ? low.day() - 1 : 0;
            last = highMonth ? high.day() - 1 : int(items.size()) - 1;
            break;
        case Field::Hour:
            items = numbered(0, 23, QStringLiteral("时"), 2);
            current = time.hour();
            first = lowDay ? lowTime.hour() : 0;
            last = highDay ? highTime.hour() : 23;
            break;
        case Field::Minute:
            items = numbered(0, 59, QStringLiteral("分"), 2);
            current = time.minute();
            first = lowHour ? lowTime.minute() : 0;
            last = highHour ? highTime.minute() : 59;
            break;
        }
        // Rows are replaced only when they differ, such as day rows after a change of month
        // length. The current row and the enabled range are set on every call.
        if (items != column->items())
            column->setItems(items);
        column->setCurrentIndex(current);
        column->setEnabledRange(first, last);
    }
}

void DatePanelPicker::layoutColumns()
{
    double weights = 0;
    for (Field field : m_fields)
        weights += weightOf(field);
    // No fields means no weight and no wheels to place.
    if (weights <= 0)
        return;
    // The wheels stand together in the middle, as narrow as their texts allow.
    const double unit = std::min(double(kColumnUnit), width() / weights);
    double x = (width() - unit * weights) / 2;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const double w = unit * weightOf(m_fields.at(i));
        // Each width comes from the rounded edges, so neighbouring wheels meet with no gap or
        // overlap.
        m_columns.at(i)->setGeometry(int(x), 0, int(x + w) - int(x), height());
        x += w;
    }
}

void DatePanelPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The band of the current rows runs across the whole picker, beyond the wheels too.
    painter.fillRect(QRect(0, (height() - WheelColumn::rowHeight) / 2, width(), WheelColumn::rowHeight),
                     WheelColumn::bandColour());
}

void DatePanelPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Laid out again because showPanel resizes the picker to the host's width.
    layoutColumns();
}
