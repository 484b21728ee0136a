/*
 * Runs the code button through its countdown. start makes one timer owned by the countdown and
 * disables the button; update counts down from the number held in the disabled title; stop deletes
 * the timer. Every title or colour change goes through refresh, which shows the title for the
 * button's current enabled state and rebuilds the style sheet with the normal colour. The
 * countdown is a child of its screen and holds the screen and the button through QPointer, so
 * either one may be destroyed first.
 */
#include "app/accounts/CodeCountdown.h"

#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/Screen.h"

#include <QPushButton>
#include <QTimer>

namespace {
// Shared by all countdowns. It is read only when start creates a timer, so a change affects only
// timers made after it.
int g_tickIntervalMs = 1000;
const QColor kGrey(128, 128, 128);
} // namespace

CodeCountdown::CodeCountdown(Screen* screen, QPushButton* button, const QColor& endColor)
    : QObject(screen), m_screen(screen), m_button(button), m_endColor(endColor)
{
    if (m_button)
        m_normalTitle = m_button->text();
    refresh();
}

CodeCountdown::~CodeCountdown()
{
    stop();
}

void CodeCountdown::setTickIntervalMs(int ms)
{
    g_tickIntervalMs = ms;
}

int CodeCountdown::tickIntervalMs()
{
    return g_tickIntervalMs;
}

void CodeCountdown::start()
{
    // The normal title becomes "重发" first; the refresh inside the call shows it until the button
    // is disabled and the disabled title is set below.
    setNormalTitle(kResendTitle);
    // A start while a countdown runs keeps the same timer without restarting it; only the title
    // goes back to "60s".
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(g_tickIntervalMs);
        connect(m_timer, &QTimer::timeout, this, &CodeCountdown::update);
        m_timer->start();
        // UniqueConnection stops repeated starts from connecting the same slot twice to the
        // stack's signal.
        if (NavigationController* nav = m_screen ? m_screen->navigationController() : nullptr)
            connect(nav, &NavigationController::stackChanged, this, &CodeCountdown::stopIfOffStack,
                    Qt::UniqueConnection);
    }
    if (m_button)
        m_button->setEnabled(false);
    setNormalTitleColor(kGrey);
    setDisabledTitle(QStringLiteral("%1s").arg(kSeconds));
}

void CodeCountdown::update()
{
    // The number lives in the disabled title: its leading digits.
    int digits = 0;
    // Example: "09s" gives digits = 2 and n = 9, so the next title is "08s". A title with no
    // leading digits gives n = 0 and ends the count at once.
    while (digits < m_disabledTitle.size() && m_disabledTitle.at(digits).isDigit())
        ++digits;
    const int n = m_disabledTitle.left(digits).toInt();
    if (n <= 1) {
        stop();
        if (m_button)
            m_button->setEnabled(true);
        setNormalTitleColor(m_endColor);
        setNormalTitle(kResendTitle);
        return;
    }
    // %02d pads to two digits: 60 becomes "59s" and 10 becomes "09s".
    setDisabledTitle(QString::asprintf("%02ds", n - 1));
}

void CodeCountdown::stop()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // deleteLater rather than delete, because stop can run inside the timer's own timeout slot
    // (update).
    m_timer->deleteLater();
    m_timer = nullptr;
}

void CodeCountdown::stopIfOffStack()
{
    // Also stops once the screen itself is gone, since the QPointer is then null.
    if (!m_screen || !m_screen->navigationController())
        stop();
}

void CodeCountdown::setNormalTitle(const QString& title)
{
    m_normalTitle = title;
    refresh();
}

void CodeCountdown::setDisabledTitle(const QString& title)
{
    m_disabledTitle = title;
    refresh();
}

void CodeCountdown::setNormalTitleColor(const QColor& color)
{
    m_normalColor = color;
    refresh();
}

void CodeCountdown::refresh()
{
    if (!m_button)
        return;
    // The text follows the enabled state at the time of the call. That is why start disables the
    // button before setting the disabled title, and update enables it before setting the end
    // colour and title.
    const bool enabled = m_button->isEnabled();
    m_button->setText(enabled ? m_normalTitle : m_disabledTitle);
    m_button->setStyleSheet(
        Palette::sheet(
            QStringLiteral("QPushButton { background: @ink; color: %1; border: none; border-radius: 4px;"
                           " font-size: 14px; }"
                           "QPushButton:disabled { background: @placeholder; color: white; }"))
            .arg(m_normalColor.name()));
}
