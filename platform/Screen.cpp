/*
 * Each screen loads its view lazily and owns a navigation item holding its title and bar buttons.
 * Bar buttons are reparented to the screen and hidden, and deleted when replaced or with the item.
 * A screen may hold the focus itself until offerFocus() passes it to its first focus stop, so the
 * screen's own focus must not move before then.
 */
#include "platform/Screen.h"

#include "platform/FocusChain.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"

NavigationItem::NavigationItem(QWidget* owner) : QObject(owner), m_owner(owner) {}

NavigationItem::~NavigationItem()
{
    // Bar views may sit in the navigation bar (not our children) while their screen goes away.
    delete m_left.data();
    delete m_right.data();
}

void NavigationItem::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void NavigationItem::adopt(QWidget* view)
{
    if (!view)
        return;
    // Hidden until a bar shows it; parenting to the screen means it is deleted with the screen.
    view->hide();
    view->setParent(m_owner);
}

void NavigationItem::setLeftBarButton(QWidget* view)
{
    if (view == m_left)
        return;
    QWidget* old = m_left;
    m_left = view;
    adopt(view);
    emit changed();
    // The old view is deleted only after changed(), so listeners still see it alive while
    // switching to the new one.
    delete old;
}

void NavigationItem::setRightBarButton(QWidget* view)
{
    if (view == m_right)
        return;
    QWidget* old = m_right;
    m_right = view;
    adopt(view);
    emit changed();
    delete old;
}

Screen::Screen(QWidget* parent) : QWidget(parent), m_navigationItem(new NavigationItem(this))
{
    // A plain white view until the screen sets its own background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

Screen::~Screen() = default;

void Screen::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before viewDidLoad(), so a call made from inside it returns at once.
    m_viewLoaded = true;
    viewDidLoad();
}

NavigationController* Screen::navigationController() const
{
    return m_navigationController.data();
}

bool Screen::isOnTop() const
{
    return m_navigationController && m_navigationController->topViewController() == this;
}

QWidget* Screen::firstControl(Screen* screen)
{
    const QList<QWidget*> stops = FocusChain::stops(screen);
    QWidget* first = stops.value(0);
    // A text field as first stop gives no control, so focus stays with the screen.
    if (!first || Keyboard::isTextInput(first))
        return nullptr;
    // Nor a web page, which would keep Escape from going back.
    for (const QWidget* w = first; w && w != screen; w = w->parentWidget()) {
        if (w->inherits("QWebEngineView"))
            return nullptr;
    }
    return first;
}

void Screen::holdFocus()
{
    m_holdsFocus = true;
    setFocus(Qt::OtherFocusReason);
}

void Screen::offerFocus(QWidget* control)
{
    Screen* screen = nullptr;
    for (QWidget* w = control ? control->parentWidget() : nullptr; w && !screen; w = w->parentWidget())
        screen = qobject_cast<Screen*>(w);
    if (!screen || !screen->m_holdsFocus)
        return;
    // Focus has moved elsewhere since holdFocus(), so the screen stops holding it.
    if (!screen->hasFocus()) {
        screen->m_holdsFocus = false;
        return;
    }
    // Only the first stop takes the focus; other controls are ignored and the screen keeps
    // holding.
    if (firstControl(screen) != control)
        return;
    screen->m_holdsFocus = false;
    // The keyboard opened the screen: the ring shows where the focus lands.
    control->setFocus(Qt::TabFocusReason);
}
