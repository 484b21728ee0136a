#include "platform/NavigationBar.h"

#include "platform/Label.h"
#include "platform/MainScreen.h"
#include "platform/Screen.h"

#include <QLabel>
#include <QPainter>

namespace {
QColor& sharedBarColor()
{
    static QColor color(32, 35, 39);
    return color;
}
} // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent), m_titleLabel(new Label(this))
{
    // Only the size and weight are the bar's own: the family is the window's, as for every other text.
    QFont font;
    font.setPixelSize(17);
    font.setBold(true);
    m_titleLabel->setFont(font);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // A palette, not a style sheet: a style sheet would fix the label's font when it is polished, before the
    // bar joins the window, and the window's family would never reach it.
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(palette);
    resize(MainScreen::width, MainScreen::topBarsHeight);
}

void NavigationBar::setBarColor(const QColor& color)
{
    sharedBarColor() = color;
}
QColor NavigationBar::barColor()
{
    return sharedBarColor();
}

void NavigationBar::setItem(NavigationItem* item)
{
    if (m_item == item) {
        refresh();
        return;
    }
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    if (m_item)
        connect(m_item, &NavigationItem::changed, this, &NavigationBar::refresh);
    refresh();
}

QString NavigationBar::titleText() const
{
    return m_titleLabel->text();
}
QWidget* NavigationBar::leftView() const
{
    return m_shownLeft;
}
QWidget* NavigationBar::rightView() const
{
    return m_shownRight;
}

void NavigationBar::release(QWidget* view)
{
    // Hand a bar view back to the screen that owns it.
    if (!view)
        return;
    view->hide();
    if (view->parentWidget() == this)
        view->setParent(m_shownOwner);
}

void NavigationBar::refresh()
{
    QWidget* left = m_item ? m_item->leftBarButton() : nullptr;
    QWidget* right = m_item ? m_item->rightBarButton() : nullptr;
    if (m_shownLeft && m_shownLeft != left)
        release(m_shownLeft);
    if (m_shownRight && m_shownRight != right)
        release(m_shownRight);
    m_shownLeft = left;
    m_shownRight = right;
    m_shownOwner = m_item ? qobject_cast<QWidget*>(m_item->parent()) : nullptr;
    for (QWidget* view : {left, right}) {
        if (view) {
            view->setParent(this);
            view->show();
        }
    }
    m_titleLabel->setText(m_item ? m_item->title() : QString());
    layoutBar();
    update();
}

void NavigationBar::layoutBar()
{
    const int barTop = MainScreen::statusBarHeight;
    const int barHeight = MainScreen::navigationBarHeight;
    int leftWidth = 0;
    int rightWidth = 0;
    if (m_shownLeft) {
        const QSize s = m_shownLeft->size().isValid() && !m_shownLeft->size().isEmpty()
                            ? m_shownLeft->size()
                            : m_shownLeft->sizeHint();
        m_shownLeft->setGeometry(5, barTop + (barHeight - s.height()) / 2, s.width(), s.height());
        leftWidth = 5 + s.width();
    }
    if (m_shownRight) {
        const QSize s = m_shownRight->size().isValid() && !m_shownRight->size().isEmpty()
                            ? m_shownRight->size()
                            : m_shownRight->sizeHint();
        m_shownRight->setGeometry(width() - 5 - s.width(), barTop + (barHeight - s.height()) / 2, s.width(),
                                  s.height());
        rightWidth = 5 + s.width();
    }
    // The title stays centred on the bar, clear of the side views.
    const int side = qMax(leftWidth, rightWidth) + 4;
    m_titleLabel->setGeometry(side, barTop, qMax(0, width() - 2 * side), barHeight);
}

void NavigationBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutBar();
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), sharedBarColor());
}
