#pragma once

#include <QPointer>
#include <QWidget>

// The control that had the keyboard's focus when something opened over it (a screen pushed on the stack, a
// panel, an alert or sheet, the busy overlay's mask, the camera), kept on the record of what opened and given
// back as that closes, as a dialog gives the focus back to the control that opened it: so after a choice,
// Return acts where it did before, and the ring shows where the user left it. Each record keeps its own
// (a stack entry, a panel of the window, an alert, the overlay); nothing is kept for the whole process.
class FocusReturn
{
public:
    // Notes the control that has the focus in `over`'s window now, unless the focus lies inside `over` (or is
    // `over`): opened again from inside itself, the record keeps the opener it has.
    void keep(const QWidget* over);
    // Notes `opener` as the control to give the focus back to.
    void keepOpener(QWidget* opener) { m_opener = opener; }
    QWidget* opener() const { return m_opener; }
    void forget() { m_opener = nullptr; }

    // Whether the focus of `closing`'s window is where `closing` leaves it as it goes: on it, inside it, or
    // nowhere; anywhere else, something else has taken it since (a field the user tapped, a newer alert)
    // and it stays there.
    static bool isLeftBy(const QWidget* closing);

    // Gives the focus back to the opener, which then forgets it, when the opener can still take it (alive,
    // shown, enabled and, unless `toField`, not a text input: a field is not edited again unasked). False
    // when it cannot: the focus is as it was.
    bool giveBackToOpener(bool toField = true);
    // The same; else, for an opener that went with a screen popped meanwhile (a form sent under the busy
    // overlay), to the control where the screen now shown in `closing`'s window was left (see
    // NavigationController::giveBackFocus).
    bool giveBack(const QWidget* closing, bool toField = true);

    // Whether `widget` can take the focus given back.
    static bool canTake(const QWidget* widget, bool toField = true);

private:
    QPointer<QWidget> m_opener;
};
