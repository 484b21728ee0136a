#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QPushButton;
class QTimer;
class Screen;

// The resend countdown of an SMS-code button. Starting it disables the button with the title "60s"; every
// tick reads the number back from the disabled title and counts it down ("59s" ... "01s"); the tick after
// "01s" enables the button again with the title "重发". A running countdown is restarted from 60 by another
// start, on the same timer.
//
// The button shows its normal title while enabled and its disabled title while disabled, as a phone button
// keeps one title per state. The countdown stops as soon as its screen leaves the navigation stack, and it
// belongs to the screen, so no tick ever reaches a screen that is gone.
class CodeCountdown : public QObject
{
    Q_OBJECT
public:
    static inline const QString kResendTitle = QStringLiteral("重发");
    static constexpr int kSeconds = 60;

    // `endColor`: the normal title colour once the count is over.
    CodeCountdown(Screen* screen, QPushButton* button, const QColor& endColor);
    ~CodeCountdown() override;

    void start();
    // One tick of the timer.
    void update();
    // Stops the timer, leaving the button as it is.
    void stop();

    // The running timer, or nullptr while no countdown runs.
    QTimer* timer() const { return m_timer; }
    bool isRunning() const { return m_timer != nullptr; }

    QString normalTitle() const { return m_normalTitle; }
    QString disabledTitle() const { return m_disabledTitle; }
    QColor normalTitleColor() const { return m_normalColor; }

    // Milliseconds between ticks, one second unless a test stretches or shortens it.
    static void setTickIntervalMs(int ms);
    static int tickIntervalMs();

private:
    void setNormalTitle(const QString& title);
    void setDisabledTitle(const QString& title);
    void setNormalTitleColor(const QColor& color);
    void refresh();
    void stopIfOffStack();

    QPointer<Screen> m_screen;
    QPointer<QPushButton> m_button;
    QColor m_endColor;
    QTimer* m_timer = nullptr;
    QString m_normalTitle;
    QString m_disabledTitle;
    QColor m_normalColor = Qt::white;
};
