#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class MainWindow;
class QWidget;
class Screen;

// Every choice a screen test opens, tried again from the keyboard as the test ends. While a test runs, the
// sweep notes what a tap, a click or a key on a control opens in the window (an action sheet or alert, a
// panel such as the date panel's wheels, a screen pushed on the stack: a choice list, a form, a detail) and
// the control that opened it. When the test ends (ScreenTest, after its Tab walk), each kind of choice not
// swept yet in the program is opened again by Tab and Return on its control, on the screen where the test
// opened it, and closed from the keyboard without acting: Escape, and 取消 where it has one; a wheel is
// turned first and Escape must put its value back; a screen is left with the back key. However it closes,
// the focus must be back on the control that opened it, with the focus ring drawn whole round it. Each one
// swept is named in the log ("Choice sweep: ..."); one whose control or screen the test did not leave, or
// that Return no longer opens there, is passed over (and named too).
class ChoiceSweep : public QObject
{
    Q_OBJECT
public:
    explicit ChoiceSweep(MainWindow* window);
    ~ChoiceSweep() override;

    // Tries what was noted; the faults found, one line each (empty when none).
    QStringList sweep();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { None, Sheet, Alert, Panel, Screen };
    struct State
    {
        QPointer<QWidget> alert;
        QPointer<QWidget> panel;
        QPointer<Screen> top;
        int depth = 0;
    };
    struct Opening
    {
        Kind kind = Kind::None;
        QPointer<QWidget> opener;
        int row = -1; // the row of a list that opened it
        QPointer<Screen> screen;
        QString name;
    };

    State state() const;
    static Kind opened(const State& before, const State& after);
    void noteOpener(QWidget* opener, int row);
    // Notes what the candidate opened, if anything has opened since it was pressed.
    void settle();
    // The turn of the press is over: what opens later is not its.
    void endTurn();
    bool replay(const Opening& opening, QStringList& faults);
    bool focusOpener(const Opening& opening);
    bool closeBy(const Opening& opening, const QString& how, QStringList& faults);
    QString checkFocusBack(const Opening& opening, const QString& how);
    // Closes what lies over the screens; false when the input is held (a request under way).
    bool closeWhatIsOpen();

    QPointer<MainWindow> m_window;
    QPointer<QObject> m_watchedStack;
    QPointer<QWidget> m_candidate;
    int m_candidateRow = -1;
    QPointer<Screen> m_candidateScreen;
    State m_before;
    bool m_settlePosted = false;
    bool m_sweeping = false;
    QList<Opening> m_openings;
};
