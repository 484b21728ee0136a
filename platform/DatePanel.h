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
// up, slides it away as well and leaves the form under it as it is.
// From the keyboard: the panel takes the focus as it comes up, on its first wheel (Up and Down turn it, Left
// and Right go to the next wheel, Tab reaches "确定"); Return or Enter anywhere in it presses "确定". As it
// goes, the focus goes back to where it was.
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

    void showPanel();
    void hidePanel();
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
    QPointer<QWidget> m_returnFocus;
};
