/*
 * Builds a bottom sheet that holds a confirm button over a DatePanelPicker, passes the picker's
 * value and limits through, and slides the sheet between just below its host and flush with the
 * host's bottom edge. showPanel records the value the panel opened with and registers an Escape
 * handler with MainWindow. cancel puts that value back with the picker's signals blocked, then
 * calls hidePanel. m_shown decides whether a finished slide hides the widget, so showing the panel
 * during a slide-down keeps it visible. The clock and the slide length are process-wide statics
 * that tests may replace.
 */
#include "platform/DatePanel.h"

#include "platform/DatePanelPicker.h"
#include "platform/FocusRing.h"
#include "platform/MainWindow.h"
#include "platform/Palette.h"
#include "platform/WheelColumn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <QPropertyAnimation>
#include <QPushButton>

namespace {
// A function-local static, so the stored clock is built on first use; while it is empty, now()
// reads the system clock.
std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}
// At 0 or below, slideTo jumps straight to its target and hides at once, with no animation.
int s_animationDuration = 250;

QList<DatePanelPicker::Field> fieldsOf(DatePanel::Mode mode)
{
    using Field = DatePanelPicker::Field;
    switch (mode) {
    case DatePanel::Mode::Date:
    // The month panels turn a date, as the screens that use them describe; their text drops the day.
    case DatePanel::Mode::Month:
        return {Field::Year, Field::Month, Field::Day};
    case DatePanel::Mode::DateTime:
        return {Field::Year, Field::Month, Field::Day, Field::Hour, Field::Minute};
    }
    // Reached only for a value outside the enumerators; the picker then has no wheels, and
    // layoutColumns returns early.
    return {};
}
} // namespace

DatePanel::DatePanel(Mode mode, QWidget* host) : QWidget(host), m_mode(mode)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("DatePanel { background: %1; }").arg(Palette::css(Palette::kPanel)));
    // Without a host the panel is 320 wide at y 0, and showPanel and hidePanel return early, so
    // such a panel never slides.
    const int width = host ? host->width() : 320;
    const int hostHeight = host ? host->height() : 0;
    // Starts just below the host's bottom edge, out of sight, which is also where a slide-down
    // ends.
    setGeometry(0, hostHeight, width, panelHeight);

    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    m_okButton->setGeometry(width - 60, 0, 60, 40);
    m_okButton->setFlat(true);
    m_okButton->setCursor(Qt::PointingHandCursor);
    m_okButton->setStyleSheet(Palette::flatButton(Qt::white, Palette::kSizeBody));

    m_picker = new DatePanelPicker(fieldsOf(mode), this);
    m_picker->setGeometry(0, 40, width, pickerHeight);
    // Seeds the wheels from now(), so a clock given to setClock before construction decides the
    // opening value.
    m_picker->setDateTime(now());

    // Every picker change is passed on as changed, including a value moved by new limits; cancel
    // blocks this path while it restores.
    connect(m_picker, &DatePanelPicker::dateTimeChanged, this,
            [this](const QDateTime& value) { emit changed(value); });
    // confirmed is emitted before hidePanel, so its receivers still see the panel as shown.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        emit confirmed(dateTime());
        hidePanel();
    });
    hide();
}

QString DatePanel::format(Mode mode)
{
    switch (mode) {
    case Mode::Date:
        return QStringLiteral("yyyy-MM-dd");
    case Mode::DateTime:
        return QStringLiteral("yyyy-MM-dd HH:mm");
    case Mode::Month:
        return QStringLiteral("yyyy-MM");
    }
    return {};
}

QDateTime DatePanel::dateTime() const
{
    return m_picker->dateTime();
}

void DatePanel::setDateTime(const QDateTime& dateTime)
{
    m_picker->setDateTime(dateTime);
}

void DatePanel::setMinimumDateTime(const QDateTime& dateTime)
{
    m_picker->setMinimumDateTime(dateTime);
}

QDateTime DatePanel::minimumDateTime() const
{
    return m_picker->minimumDateTime();
}

void DatePanel::setMaximumDateTime(const QDateTime& dateTime)
{
    m_picker->setMaximumDateTime(dateTime);
}

QDateTime DatePanel::maximumDateTime() const
{
    return m_picker->maximumDateTime();
}

QString DatePanel::text() const
{
    return dateTime().toString(format(m_mode));
}

void DatePanel::showPanel(std::function<void()> cancelled)
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // Only the first show records the value, so calling showPanel again while the panel is up
    // keeps the value that Escape restores.
    if (!m_shown)
        m_shownWith = dateTime();
    m_cancelled = std::move(cancelled);
    m_shown = true;
    resize(host->width(), panelHeight);
    m_picker->resize(host->width(), pickerHeight);
    // Only a hidden panel is put back below the host; a visible one, caught mid-slide, slides on
    // from where it stands.
    if (!isVisible())
        move(0, host->height());
    show();
    raise();
    slideTo(host->height() - panelHeight);
    // Escape closes the panel and leaves the form as it was. Given before the focus moves in, so that the
    // panel's record keeps the control that opened it.
    MainWindow::closeOnEscape(this, [this] {
        if (!m_shown)
            return false;
        cancel();
        return true;
    });
    auto* wheel = m_picker->findChild<WheelColumn*>();
    // findChild returns the first WheelColumn under the picker; it takes focus here unless focus
    // already lies in the panel or FocusRing::showOnKey returns true.
    if (wheel && !isAncestorOf(QApplication::focusWidget()) && !FocusRing::showOnKey(wheel))
        wheel->setFocus(Qt::OtherFocusReason);
}

void DatePanel::hidePanel()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    m_shown = false;
    // Dropping the action means a later cancel cannot run one meant for an earlier opening.
    m_cancelled = nullptr;
    // Sliding away it is no longer open: Tab goes back to the form at once, and the focus to the control
    // that opened the panel. Before it hides: Qt would hand a hidden control's focus on down the chain.
    MainWindow::closeOnEscape(this, {});
    if (isAncestorOf(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
    // m_shown is already false, so the slide hides the panel when it arrives.
    slideTo(host->height());
}

void DatePanel::cancel()
{
    if (!m_shown)
        return;
    // Taken out before hidePanel clears m_cancelled, so it can still run after the panel starts
    // sliding away.
    std::function<void()> cancelled = std::move(m_cancelled);
    {
        // Blocked so that restoring the opening value emits no dateTimeChanged, and therefore no
        // changed.
        const QSignalBlocker quiet(m_picker);
        m_picker->setDateTime(m_shownWith);
    }
    hidePanel();
    if (cancelled)
        cancelled();
}

void DatePanel::keyPressEvent(QKeyEvent* event)
{
    // Only plain Return or Enter counts: any modifier other than the keypad flag falls through to
    // the base handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier) && m_shown) {
        // click() goes through the same clicked handler as a tap: confirmed, then hidePanel.
        m_okButton->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DatePanel::slideTo(int y)
{
    if (m_animation)
        m_animation->stop();
    // Captured when the slide starts; a later showPanel sets m_shown, and the check in the
    // finished handler then keeps the panel visible.
    const bool hideAtEnd = !m_shown;
    if (s_animationDuration <= 0) {
        move(0, y);
        if (hideAtEnd)
            hide();
        return;
    }
    // No start value is set, so the animation starts from the current position and a reversed
    // slide carries on from mid-way.
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(s_animationDuration);
    animation->setEndValue(QPoint(0, y));
    connect(animation, &QPropertyAnimation::finished, this, [this, hideAtEnd] {
        if (hideAtEnd && !m_shown)
            hide();
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DatePanel::setClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

QDateTime DatePanel::now()
{
    // With no clock set, this reads the system's local time.
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}

void DatePanel::setAnimationDuration(int ms)
{
    s_animationDuration = ms;
}

int DatePanel::animationDuration()
{
    return s_animationDuration;
}
