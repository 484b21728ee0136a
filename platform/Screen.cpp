#include "platform/Screen.h"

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
