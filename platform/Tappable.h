#pragma once

#include <QObject>

// The keyboard reaches what a tap reaches. Every button of the app (any QAbstractButton: the screens'
// buttons, bar buttons, tiles, tabs, check marks, links) is a Tab stop, and Space, Return and Enter on it act
// as a tap: Space through Qt's own button, Return and Enter through KeyPolicy. A click gives a button no
// focus, as a tap on a phone does not: the field being edited keeps the focus, and nothing shows a ring.
//
// A button takes this when it is first polished (shown), unless it was made no stop at all
// (Qt::NoFocus): a mask that closes a panel, or a control whose holder answers the keys itself.
//
// As the field keeps the focus, Qt's commit of the input method on a focus change does not run: so a tap
// (a press of any control outside the focused field) commits the text being composed there before the
// control sees the press, and what a button sends carries what was typed.
class Tappable : public QObject
{
    Q_OBJECT
public:
    // Starts applying the rule to the application's buttons; harmless to call again.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Tappable(QObject* parent);
};
