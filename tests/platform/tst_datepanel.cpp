/*
 * Tests the slide-up date panel by building it on a 320-pixel-wide host, turning its wheels with
 * simulated drags, mouse-wheel notches, row clicks and key presses, and checking the panel's text,
 * date-time and its changed and confirmed signals. The helpers in the anonymous namespace turn a
 * Way and a signed row count into Qt input events on one WheelColumn. The data functions hand each
 * way or mode to a test as one row. initTestCase sets the animation time to zero and pins the
 * panel's clock to m_now, so every expected string follows from 2026-12-14 13:05:42.
 */
#include "platform/DatePanel.h"
#include "platform/DatePanelPicker.h"
#include "platform/WheelColumn.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {
using Field = DatePanelPicker::Field;

// Input a user gives a wheel: drags by whole rows, mouse-wheel notches, a click on the row `rows` away from
// the current one, arrow keys.
enum class Way { Drag, Wheel, Click, Key };

// Presses at the column's centre, moves in four equal steps and releases at rows * rowHeight from
// the start. With rows -2 the pointer ends two row heights below where it began, which brings
// earlier rows to the band.
void dragRows(WheelColumn* column, int rows)
{
    // The pointer pulls the rows: up (negative) brings later rows to the band.
    const QPoint start = column->rect().center();
    QTest::mousePress(column, Qt::LeftButton, {}, start);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(column, start - QPoint(0, rows * WheelColumn::rowHeight * i / steps));
    QTest::mouseRelease(column, Qt::LeftButton, {}, start - QPoint(0, rows * WheelColumn::rowHeight));
}

void wheelNotches(WheelColumn* column, int notches)
{
    // A notch towards the user (negative delta) shows the next row.
    const QPointF at = column->rect().center();
    // 120 is one notch in Qt's angle-delta units, so three notches give a vertical delta of -360,
    // and a negative notch count gives a positive delta that shows earlier rows.
    QWheelEvent event(at, column->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so the wheel has already turned when this returns.
    QApplication::sendEvent(column, &event);
}

void turn(WheelColumn* column, Way way, int rows)
{
    switch (way) {
    case Way::Drag:
        dragRows(column, rows);
        break;
    case Way::Wheel:
        wheelNotches(column, rows);
        break;
    case Way::Click:
        // The target row is counted from the index the wheel rests on before the click.
        QTest::mouseClick(column, Qt::LeftButton, {},
                          column->rowRect(column->currentIndex() + rows).center());
        break;
    case Way::Key:
        // One Down press for each forward row and one Up press for each row back; zero rows sends
        // nothing. Each press is a separate step, which is why turnsByEveryWay counts one changed
        // signal per press.
        for (int i = 0; i < std::abs(rows); ++i)
            QTest::keyClick(column, rows > 0 ? Qt::Key_Down : Qt::Key_Up);
        break;
    }
}

// One text per wheel in the picker's field order, for example {"2026年", "12月", "14日"} in date
// mode.
QStringList currentTexts(const DatePanelPicker* picker)
{
    QStringList texts;
    for (Field field : picker->fields())
        texts.append(picker->column(field)->currentText());
    return texts;
}
} // namespace

// The slide-up date panel: its frame in and out of view, its wheels by mode and how they turn, the limits
// and "确定".
class TestDatePanel : public QObject
{
    Q_OBJECT

    const QDateTime m_now = QDateTime(QDate(2026, 12, 14), QTime(13, 5, 42));

    // The way is stored as an int and cast back to Way by each test that fetches it.
    void addWays()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("drag") << int(Way::Drag);
        QTest::newRow("mouse wheel") << int(Way::Wheel);
        QTest::newRow("click on a row") << int(Way::Click);
        QTest::newRow("arrow keys") << int(Way::Key);
    }

private slots:
    void initTestCase()
    {
        // With no animation, geometry read just after showPanel or a confirm is already the end
        // position.
        DatePanel::setAnimationDuration(0);
        DatePanel::setClock([this] { return m_now; });
    }
    // Clears the pinned clock so that later code does not keep this test's fixed moment.
    void cleanupTestCase() { DatePanel::setClock({}); }

    void slidesUpAndAway()
    {
        QWidget host;
        host.resize(320, 504);
        host.show();
        auto* panel = new DatePanel(DatePanel::Mode::DateTime, &host);
        QVERIFY(!panel->isVisible());
        // Hidden, the panel rests just below the 504-pixel host. Its 256-pixel height is the
        // 40-pixel bar holding the button plus the 216-pixel picker.
        QCOMPARE(panel->geometry(), QRect(0, 504, 320, 256));
        QCOMPARE(panel->okButton()->geometry(), QRect(260, 0, 60, 40));
        QCOMPARE(panel->okButton()->text(), QString("确定"));
        QCOMPARE(panel->picker()->geometry(), QRect(0, 40, 320, 216));
        // The full value keeps the clock's 42 seconds, even though no wheel shows seconds.
        QCOMPARE(panel->dateTime(), m_now);

        panel->showPanel();
        QVERIFY(panel->isVisible());
        // Shown, the panel slides up by its own height: 504 - 256 = 248.
        QCOMPARE(panel->geometry(), QRect(0, 248, 320, 256));

        QSignalSpy confirmed(panel, &DatePanel::confirmed);
        QTest::mouseClick(panel->okButton(), Qt::LeftButton);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.at(0).at(0).toDateTime(), m_now);
        // A confirm emits once with the current value, then sends the panel back below the host
        // and hides it.
        QCOMPARE(panel->y(), 504);
        QVERIFY(!panel->isVisible());
        QVERIFY(!panel->isShown());
    }

    void textsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << int(DatePanel::Mode::Date) << "2026-12-14";
        QTest::newRow("date and time") << int(DatePanel::Mode::DateTime) << "2026-12-14 13:05";
        QTest::newRow("month") << int(DatePanel::Mode::Month) << "2026-12";
    }

    void textsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode(mode), &host);
        QCOMPARE(panel.text(), text);
    }

    void neverBeforeTheMinimum()
    {
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode::DateTime, &host);
        // A value before the minimum is clamped to the minimum, while a later value is taken as it
        // is and reported through changed.
        panel.setMinimumDateTime(m_now);
        QSignalSpy changed(&panel, &DatePanel::changed);
        panel.setDateTime(m_now.addDays(-1));
        QCOMPARE(panel.dateTime(), m_now);
        panel.setDateTime(m_now.addDays(2));
        QCOMPARE(panel.text(), QString("2026-12-16 13:05"));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toDateTime(), m_now.addDays(2));
    }

    void wheelsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("wheels");
        QTest::newRow("date") << int(DatePanel::Mode::Date) << QStringList{"2026年", "12月", "14日"};
        QTest::newRow("date and time")
            << int(DatePanel::Mode::DateTime) << QStringList{"2026年", "12月", "14日", "13时", "05分"};
        // Month mode expects the same three wheels as date mode, although its text stops at the
        // month.
        QTest::newRow("month") << int(DatePanel::Mode::Month) << QStringList{"2026年", "12月", "14日"};
    }

    // The current row of each wheel rests on the band in the picker's middle, the wheels side by side inside
    // the picker.
    void wheelsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, wheels);
        QWidget host;
        host.resize(320, 504);
        host.show();
        DatePanel panel(DatePanel::Mode(mode), &host);
        panel.showPanel();
        DatePanelPicker* picker = panel.picker();
        QCOMPARE(currentTexts(picker), wheels);
        int right = 0;
        for (Field field : picker->fields()) {
            WheelColumn* column = picker->column(field);
            QVERIFY(picker->rect().contains(column->geometry()));
            // Each wheel, taken in fields() order, must start no further left than the right edge
            // of the wheel before it, so none overlaps its left neighbour.
            QVERIFY(column->x() >= right);
            right = column->geometry().right();
            QCOMPARE(column->height(), DatePanel::pickerHeight);
            const QRect current = column->rowRect(column->currentIndex());
            // The current row is centred vertically in its column, where the selection band lies.
            QCOMPARE(current.center().y(), column->rect().center().y());
        }
    }

    void turnsByEveryWay_data() { addWays(); }

    // Each way of turning moves one wheel by rows, forwards and back, and the panel reports each change.
    void turnsByEveryWay()
    {
        QFETCH(int, way);
        QWidget host;
        host.resize(320, 504);
        host.show();
        DatePanel panel(DatePanel::Mode::DateTime, &host);
        panel.showPanel();
        QSignalSpy changed(&panel, &DatePanel::changed);
        DatePanelPicker* picker = panel.picker();

        turn(picker->column(Field::Day), Way(way), 2);
        QCOMPARE(panel.text(), QString("2026-12-16 13:05"));
        turn(picker->column(Field::Hour), Way(way), -1);
        QCOMPARE(panel.text(), QString("2026-12-16 12:05"));
        turn(picker->column(Field::Minute), Way(way), 3);
        QCOMPARE(panel.text(), QString("2026-12-16 12:08"));
        turn(picker->column(Field::Month), Way(way), -2);
        QCOMPARE(panel.text(), QString("2026-10-16 12:08"));
        turn(picker->column(Field::Year), Way(way), 1);
        QCOMPARE(panel.text(), QString("2027-10-16 12:08"));
        QCOMPARE(currentTexts(picker), QStringList({"2027年", "10月", "16日", "12时", "08分"}));
        // Each change is reported: one a turn, one a key press (a row each).
        QCOMPARE(changed.size(), Way(way) == Way::Key ? 2 + 1 + 3 + 2 + 1 : 5);
        QCOMPARE(changed.last().at(0).toDateTime(), panel.dateTime());
    }

    // A wheel stops at its first and last rows.
    void wheelsStopAtTheirEnds()
    {
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode::DateTime, &host);
        WheelColumn* hour = panel.picker()->column(Field::Hour);
        // Thirty notches from 13时 would pass the last row, so the wheel stops at 23时. Forty rows
        // of drag back then stop it at 00时.
        turn(hour, Way::Wheel, 30);
        QCOMPARE(hour->currentText(), QString("23时"));
        dragRows(hour, -40);
        QCOMPARE(hour->currentText(), QString("00时"));
        // End jumps to the last row, and the panel's value follows the wheel.
        QTest::keyClick(hour, Qt::Key_End);
        QCOMPARE(panel.text(), QString("2026-12-14 23:05"));
    }

    // The day wheel has as many rows as the month has days; a day past a shorter month's end becomes its
    // last.
    void daysFollowTheMonth()
    {
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode::Date, &host);
        DatePanelPicker* picker = panel.picker();
        // 2028 is a leap year, so moving from January 31 to February clamps the day to the 29th.
        // Moving on to 2029 clamps it to the 28th.
        panel.setDateTime(QDateTime(QDate(2028, 1, 31), QTime(9, 0)));
        QCOMPARE(picker->column(Field::Day)->count(), 31);
        QTest::keyClick(picker->column(Field::Month), Qt::Key_Down);
        QCOMPARE(panel.text(), QString("2028-02-29"));
        QCOMPARE(picker->column(Field::Day)->count(), 29);
        QTest::keyClick(picker->column(Field::Year), Qt::Key_Down);
        QCOMPARE(panel.text(), QString("2029-02-28"));
        QCOMPARE(picker->column(Field::Day)->count(), 28);
        QCOMPARE(picker->column(Field::Day)->currentText(), QString("28日"));
    }

    void theMinimumIsKept_data() { addWays(); }

    // A turn to before the minimum settles on it: the wheel goes back, the rows before it are pale, and the
    // value never leaves the minimum.
    void theMinimumIsKept()
    {
        QFETCH(int, way);
        QWidget host;
        host.resize(320, 504);
        host.show();
        DatePanel panel(DatePanel::Mode::DateTime, &host);
        panel.setMinimumDateTime(m_now);
        panel.showPanel();
        QSignalSpy changed(&panel, &DatePanel::changed);
        DatePanelPicker* picker = panel.picker();
        WheelColumn* day = picker->column(Field::Day);
        WheelColumn* minute = picker->column(Field::Minute);
        // With the minimum at the current moment, the day before is pale and the day after is
        // selectable.
        QVERIFY(!day->isRowEnabled(day->currentIndex() - 1));
        QVERIFY(day->isRowEnabled(day->currentIndex() + 1));
        QVERIFY(!minute->isRowEnabled(4));

        turn(day, Way(way), -2);
        QCOMPARE(panel.dateTime(), m_now);
        QCOMPARE(day->currentText(), QString("14日"));
        turn(minute, Way(way), -1);
        QCOMPARE(panel.dateTime(), m_now);
        QCOMPARE(minute->currentText(), QString("05分"));
        // Turns that the minimum pushes back change nothing, so no signal is sent.
        QVERIFY(changed.isEmpty());

        // A later day frees the earlier hours and minutes; turning back onto the minimum's day keeps the time
        // no earlier than the minimum.
        turn(day, Way(way), 1);
        // On the 15th no hour or minute is before the minimum, so row 0 of the minute wheel
        // becomes selectable.
        QCOMPARE(panel.text(), QString("2026-12-15 13:05"));
        QVERIFY(minute->isRowEnabled(0));
        turn(picker->column(Field::Hour), Way(way), -2);
        QCOMPARE(panel.text(), QString("2026-12-15 11:05"));
        turn(day, Way(way), -1);
        // Going back to the 14th with 11:05 would fall before the minimum, so the time is raised
        // to 13:05.
        QCOMPARE(panel.dateTime(), m_now);
        QCOMPARE(currentTexts(picker), QStringList({"2026年", "12月", "14日", "13时", "05分"}));
    }

    void theMaximumIsKept()
    {
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode::Date, &host);
        panel.setMaximumDateTime(m_now.addDays(3));
        WheelColumn* day = panel.picker()->column(Field::Day);
        QVERIFY(!day->isRowEnabled(17));
        // The maximum is 2026-12-17, so five notches from the 14th stop three days later.
        turn(day, Way::Wheel, 5);
        QCOMPARE(panel.text(), QString("2026-12-17"));
        // The year wheel ends at the maximum's year.
        QVERIFY(panel.picker()->column(Field::Year)->items().endsWith(QString("2026年")));
        panel.setDateTime(m_now.addYears(1));
        // A value past the maximum is clamped to it.
        QCOMPARE(panel.dateTime(), m_now.addDays(3));
    }

    // Left and Right move the keyboard between the wheels.
    void arrowsMoveBetweenWheels()
    {
        QWidget host;
        host.resize(320, 504);
        DatePanel panel(DatePanel::Mode::Date, &host);
        host.show();
        // The window has to be active before a click can give a wheel keyboard focus.
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        DatePanelPicker* picker = panel.picker();
        panel.showPanel();
        QTest::mouseClick(picker->column(Field::Year), Qt::LeftButton);
        QVERIFY(picker->column(Field::Year)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(picker->column(Field::Month)->hasFocus());
        // Up on the month wheel goes back one month, from 12 to 11.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(panel.text(), QString("2026-11-14"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QVERIFY(picker->column(Field::Year)->hasFocus());
    }

    void screens_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("date and time") << int(DatePanel::Mode::DateTime) << "platform_datepanel_datetime";
        QTest::newRow("date") << int(DatePanel::Mode::Date) << "platform_datepanel_date";
        QTest::newRow("month") << int(DatePanel::Mode::Month) << "platform_datepanel_month";
    }

    // The panel up over a phone-sized screen, for the eye.
    void screens()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QWidget host;
        host.resize(320, 568);
        // The host is taller than in the other tests and paints its own background, so the saved
        // picture shows the panel over a filled phone-sized screen.
        host.setAutoFillBackground(true);
        host.show();
        DatePanel panel(DatePanel::Mode(mode), &host);
        panel.setMinimumDateTime(m_now);
        panel.showPanel();
        // saveScreenshot returns an empty path when the picture could not be saved.
        QVERIFY(!saveScreenshot(&host, name).isEmpty());
    }
};

QTEST_MAIN(TestDatePanel)
#include "tst_datepanel.moc"
