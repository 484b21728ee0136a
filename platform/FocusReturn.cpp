#include "platform/FocusReturn.h"

#include "platform/Keyboard.h"
#include "platform/MainWindow.h"
#include "platform/NavigationController.h"

#include <QApplication>

#include <utility>

void FocusReturn::keep(const QWidget* over)
{
    QWidget* focus = QApplication::focusWidget();
    if (!over || !focus || focus == over || over->isAncestorOf(focus) || focus->window() != over->window())
        return;
    m_opener = focus;
}

bool FocusReturn::isLeftBy(const QWidget* closing)
{
    if (!closing)
        return false;
    // The window's own focus widget, so that this holds whether or not the window is active.
    const QWidget* focus = closing->window()->focusWidget();
    return !focus || focus == closing || closing->isAncestorOf(focus);
}

bool FocusReturn::canTake(const QWidget* widget, bool toField)
{
    // What closes may still lie over it (a layer fading away), so no look at what covers it.
    return widget && widget->isEnabled() && widget->isVisible() &&
           (toField || !Keyboard::isTextInput(widget));
}

bool FocusReturn::giveBackToOpener(bool toField)
{
    QWidget* opener = std::exchange(m_opener, nullptr);
    if (!canTake(opener, toField))
        return false;
    opener->setFocus(Qt::OtherFocusReason);
    return true;
}

bool FocusReturn::giveBack(const QWidget* closing, bool toField)
{
    if (giveBackToOpener(toField))
        return true;
    const auto* window = closing ? qobject_cast<const MainWindow*>(closing->window()) : nullptr;
    NavigationController* stack = window ? window->rootViewController() : nullptr;
    return stack && stack->giveBackFocus();
}
