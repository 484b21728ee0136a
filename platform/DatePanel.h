#pragma once

// Whole, so that callers reach the picker's own calls through picker().
#include "platform/DatePanelPicker.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QPushButton;

// The slide-up date panel of the forms: as wide as its host and 256 points high, grey, with "确定" (60 × 40)
// at its top right and a picker 216 points high on white below it. It waits below the host's bottom edge;
// showPanel() slides it up until its bottom meets the host's bottom, hidePanel() slides it back down. The
// picker turns wheels as a phone's does: year, month and day; the same with hour and minute; or, for a month,
// year, month and day of which the day is dropped from the text. Every change is reported (changed) and
// "确定" reports the picker's current value (confirmed) and slides the panel away. Escape, while the panel is
// up, cancels: the wheels go back to where they stood when the panel came up (with no report), the panel
// slides away, and the form that followed the turns puts back what it showed (the `cancelled` action given
// to showPanel).
// From the keyboard: the panel takes the focus as it comes up, on its first wheel (Up and Down turn it, Left
// and Right go to the next wheel, Tab reaches "确定"), with the ring when a key opened it; Return or Enter
// anywhere in it presses "确定". As it goes, the focus goes back to the control that opened it (not to a
// field: the window's panel record, see MainWindow::closeOnEscape).
class DatePanel : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Date, DateTime, Month };
    static constexpr int panelHeight = 256;
    static constexpr int pickerHeight = 216;

    DatePanel(Mode mode, QWidget* host);

    Mode mode() const { return m_mode; }
    DatePanelPicker* picker() const { return m_picker; }
    QPushButton* okButton() const { return m_okButton; }

    QDateTime dateTime() const;
    void setDateTime(const QDateTime& dateTime);
    // Limits the picker keeps to (an invalid value: none).
    void setMinimumDateTime(const QDateTime& dateTime);
    QDateTime minimumDateTime() const;
    void setMaximumDateTime(const QDateTime& dateTime);
    QDateTime maximumDateTime() const;
    // The picker's value as the server takes it: "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM".
    QString text() const;
    static QString format(Mode mode);

    // `cancelled` runs when Escape closes the panel opened now, after the wheels went back.
    void showPanel(std::function<void()> cancelled = {});
    void hidePanel();
    // What Escape does: the wheels back to their value at showPanel, the panel away, `cancelled` run.
    void cancel();
    // True while the panel is up or on its way up.
    bool isShown() const { return m_shown; }

    // The clock the forms read "now" from; tests set a fixed one. An empty function restores the real one.
    static void setClock(std::function<QDateTime()> clock);
    static QDateTime now();
    // Length of the slide (250 ms unless set; tests use 0).
    static void setAnimationDuration(int ms);
    static int animationDuration();

signals:
    void changed(const QDateTime& dateTime);
    void confirmed(const QDateTime& dateTime);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void slideTo(int y);

    Mode m_mode;
    DatePanelPicker* m_picker;
    QPushButton* m_okButton;
    QPointer<QPropertyAnimation> m_animation;
    bool m_shown = false;
    QDateTime m_shownWith;
    std::function<void()> m_cancelled;
};
