#include "platform/NavigationController.h"

#include "platform/MainScreen.h"
#include "platform/NavigationBar.h"
#include "platform/Screen.h"

#include "platform/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

#include <algorithm>

NavigationController::NavigationController(Screen* root, QWidget* parent)
    : QWidget(parent), m_bar(new NavigationBar(this))
{
    setAttribute(Qt::WA_StyledBackground, true);
    resize(MainScreen::width, MainScreen::height);
    if (root)
        push(root, false);
}

NavigationController::~NavigationController() = default;

void NavigationController::attach(Screen* screen)
{
    screen->setParent(this);
    // Screens stay below the bar, and both below any view laid over the whole stack (a guide, say).
    screen->stackUnder(m_bar);
    screen->m_navigationController = this;
    screen->loadViewIfNeeded();
}

NavigationController::Entry* NavigationController::entryOf(const Screen* screen)
{
    for (Entry& entry : m_stack) {
        if (screen && entry.screen == screen)
            return &entry;
    }
    return nullptr;
}

void NavigationController::display(Screen* screen)
{
    for (const Entry& entry : std::as_const(m_stack)) {
        if (entry.screen && entry.screen != screen)
            entry.screen->hide();
    }
    m_bar->setItem(screen ? screen->navigationItem() : nullptr);
    if (screen) {
        layoutTop();
        screen->show();
        screen->stackUnder(m_bar);
    }
}

void NavigationController::push(Screen* screen, bool animated)
{
    if (!screen || contains(screen))
        return;
    Screen* previous = topAppearedViewController();
    // On the stack before its view loads, so that a screen pushed from its viewDidLoad goes above it.
    m_stack.append(Entry{screen, {}});
    m_loading.append(screen);
    attach(screen);
    m_loading.removeAll(screen);
    if (topViewController() != screen) {
        // Covered while loading (a launch root that routes at once): it never appeared.
        screen->hide();
        return;
    }
    if (Entry* covered = entryOf(previous)) {
        // The control that opened the screen gets the focus back when the user returns (a row, a field, a
        // button of the bar).
        QWidget* focus = QApplication::focusWidget();
        covered->opener.keepOpener(previous->isAncestorOf(focus) || m_bar->isAncestorOf(focus) ? focus
                                                                                               : nullptr);
        previous->viewWillDisappear(animated);
    }
    const bool byKey = FocusRing::keyActsNow();
    screen->viewWillAppear(animated);
    display(screen);
    if (previous)
        previous->viewDidDisappear(animated);
    screen->viewDidAppear(animated);
    if (byKey && previous)
        focusPushed(screen);
    emit stackChanged();
}

void NavigationController::focusPushed(Screen* screen)
{
    // Unless the screen put the focus somewhere of its own as it appeared.
    QWidget* focus = QApplication::focusWidget();
    if (topViewController() != screen || (focus && screen->isAncestorOf(focus)))
        return;
    if (QWidget* first = Screen::firstControl(screen)) {
        FocusRing::showOnKey(first);
        return;
    }
    // No control yet (the rows of a list are still coming), or a field first: the screen holds the focus, so
    // that nothing of the covered screen or of the bar keeps it, and Tab goes on from the screen's top.
    screen->holdFocus();
}

bool NavigationController::giveBackFocus()
{
    Entry* top = entryOf(topViewController());
    return top && top->opener.giveBackToOpener();
}

Screen* NavigationController::pop(bool animated)
{
    if (count() < 2)
        return nullptr;
    const QList<Screen*> popped = popTo(viewControllers().at(count() - 2), animated);
    return popped.isEmpty() ? nullptr : popped.first();
}

QList<Screen*> NavigationController::popToRoot(bool animated)
{
    Screen* root = rootViewController();
    return root ? popTo(root, animated) : QList<Screen*>{};
}

QList<Screen*> NavigationController::popTo(Screen* screen, bool animated)
{
    const QList<Screen*> list = viewControllers();
    const int index = int(list.indexOf(screen));
    if (index < 0 || index == list.size() - 1)
        return {};
    Screen* top = list.last();
    QList<Screen*> popped = list.mid(index + 1);
    // Only when the screens that go hold the focus (or nothing does): an alert shown meanwhile keeps it.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusGoes = !focus || m_bar->isAncestorOf(focus) ||
                           std::any_of(popped.cbegin(), popped.cend(),
                                       [focus](const Screen* s) { return s->isAncestorOf(focus); });
    top->viewWillDisappear(animated);
    screen->viewWillAppear(animated);
    m_stack.removeIf(
        [&popped](const Entry& entry) { return !entry.screen || popped.contains(entry.screen); });
    display(screen);
    top->viewDidDisappear(animated);
    screen->viewDidAppear(animated);
    for (Screen* s : popped) {
        s->m_navigationController = nullptr;
        s->hide();
        s->deleteLater();
    }
    // Back where the user left: on the control that opened the screen gone, as a browser returns to the
    // link followed; never on the back button. While the busy overlay or an alert holds the focus, the
    // control waits on the entry until that gives the focus back (giveBackFocus).
    Entry* uncovered = entryOf(screen);
    if (focusGoes && !(uncovered && uncovered->opener.giveBackToOpener())) {
        if (QWidget* now = QApplication::focusWidget(); now && m_bar->isAncestorOf(now))
            now->clearFocus();
    }
    emit stackChanged();
    return popped;
}

QList<Screen*> NavigationController::viewControllers() const
{
    QList<Screen*> list;
    for (const Entry& entry : m_stack) {
        if (entry.screen)
            list.append(entry.screen);
    }
    return list;
}

Screen* NavigationController::topViewController() const
{
    const QList<Screen*> list = viewControllers();
    return list.isEmpty() ? nullptr : list.last();
}

Screen* NavigationController::topAppearedViewController() const
{
    const QList<Screen*> list = viewControllers();
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        if (!m_loading.contains(list.at(i)))
            return list.at(i);
    }
    return nullptr;
}

Screen* NavigationController::rootViewController() const
{
    const QList<Screen*> list = viewControllers();
    return list.isEmpty() ? nullptr : list.first();
}

bool NavigationController::contains(const Screen* screen) const
{
    if (!screen)
        return false;
    return std::any_of(m_stack.cbegin(), m_stack.cend(),
                       [screen](const Entry& entry) { return entry.screen == screen; });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated);
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    m_bar->setVisible(!hidden);
    layoutTop();
}

int NavigationController::contentTop() const
{
    return m_barHidden ? MainScreen::statusBarHeight : MainScreen::topBarsHeight;
}

void NavigationController::layoutTop()
{
    m_bar->setGeometry(0, 0, width(), MainScreen::topBarsHeight);
    if (Screen* top = topViewController())
        top->setGeometry(0, contentTop(), width(), height() - contentTop());
}

void NavigationController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTop();
}

bool NavigationController::goBack()
{
    QWidget* left = m_bar->leftView();
    if (!left || !left->isVisible())
        return false;
    auto* button = qobject_cast<QAbstractButton*>(left);
    if (!button) {
        for (QAbstractButton* child : left->findChildren<QAbstractButton*>()) {
            if (child->isVisible()) {
                button = child;
                break;
            }
        }
    }
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}
