#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class WheelColumn;

// The date panel's picker: one wheel per field (year, month, day, hour, minute), side by side on white with
// the current row of each on one band across the picker. The day wheel follows the month's length; a turn
// that would leave the minimum or maximum settles on that limit. Every change of the value, by a wheel or
// by a call, is reported (dateTimeChanged).
class DatePanelPicker : public QWidget
{
    Q_OBJECT
public:
    enum class Field { Year, Month, Day, Hour, Minute };

    explicit DatePanelPicker(const QList<Field>& fields, QWidget* parent = nullptr);

    QDateTime dateTime() const { return m_value; }
    QDate date() const { return m_value.date(); }
    void setDateTime(const QDateTime& dateTime);
    // Keeps the time of day.
    void setDate(const QDate& date);

    // An invalid value means no limit.
    void setMinimumDateTime(const QDateTime& dateTime);
    QDateTime minimumDateTime() const { return m_minimum; }
    void setMaximumDateTime(const QDateTime& dateTime);
    QDateTime maximumDateTime() const { return m_maximum; }

    // The wheel of a field; nullptr when the picker has none for it.
    WheelColumn* column(Field field) const;
    const QList<Field>& fields() const { return m_fields; }

signals:
    void dateTimeChanged(const QDateTime& dateTime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void turned(Field field, int index);
    void apply(QDateTime value);
    QDateTime clamped(QDateTime value) const;
    void updateColumns();
    void layoutColumns();
    int firstYear() const;
    int lastYear() const;

    QList<Field> m_fields;
    QList<WheelColumn*> m_columns;
    QDateTime m_value;
    QDateTime m_minimum;
    QDateTime m_maximum;
};
