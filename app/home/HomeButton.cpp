#include "app/home/HomeButton.h"

#include "platform/FocusChain.h"
#include "platform/Images.h"
#include "platform/Label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <cstdlib>

HomeButton::HomeButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void HomeButton::keyPressEvent(QKeyEvent* event)
{
    QPoint way;
    switch (event->modifiers() & ~Qt::KeypadModifier ? 0 : event->key()) {
    case Qt::Key_Left:
        way = {-1, 0};
        break;
    case Qt::Key_Right:
        way = {1, 0};
        break;
    case Qt::Key_Up:
        way = {0, -1};
        break;
    case Qt::Key_Down:
        way = {0, 1};
        break;
    default:
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The nearest tile that way, a tile in the same row or column before one aside of it.
    HomeButton* best = nullptr;
    int bestScore = 0;
    const QPoint from = geometry().center();
    for (HomeButton* tile : buttonsIn(parentWidget())) {
        if (tile == this || !FocusChain::isStop(tile))
            continue;
        const QPoint d = tile->geometry().center() - from;
        const int along = d.x() * way.x() + d.y() * way.y();
        const int aside = std::abs(d.x() * way.y() + d.y() * way.x());
        const int score = along + 2 * aside;
        if (along > 0 && (!best || score < bestScore)) {
            best = tile;
            bestScore = score;
        }
    }
    if (best)
        best->setFocus(way.x() + way.y() < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    event->accept();
}

void HomeButton::setTitle(const QString& title, const QString& andIcon)
{
    m_iconName = andIcon;
    m_image = imageNamed(andIcon);
    m_title = title;
    captionChanged();
}

QRect HomeButton::captionRect() const
{
    return QRect(0, height() - captionHeight, width(), captionHeight);
}

QFont HomeButton::captionFont() const
{
    QFont f = font();
    f.setPixelSize(captionPixelSize);
    return f;
}

void HomeButton::captionChanged()
{
    m_captionFitted = false;
    update();
}

void HomeButton::fitCaption() const
{
    if (m_captionFitted)
        return;
    m_captionFitted = true;
    // A caption wider than the tile ends in "…" instead of being clipped at both sides.
    m_shownCaption = QFontMetrics(captionFont()).elidedText(m_title, Qt::ElideRight, width());
    // The tooltip belongs to the widget, not to its drawing: set on this very tile.
    setPlainToolTip(const_cast<HomeButton*>(this), m_shownCaption == m_title ? QString() : m_title);
}

QString HomeButton::shownCaption() const
{
    fitCaption();
    return m_shownCaption;
}

bool HomeButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        fitCaption();
    return QAbstractButton::event(event);
}

QRectF HomeButton::imageRect() const
{
    if (m_image.isNull())
        return {};
    const QRectF area(0, 0, width(), height() - imageBottomInset);
    QSizeF size = m_image.deviceIndependentSize();
    // Aspect fit inside the area: scaled down when larger, never up.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void HomeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    fitCaption();
    if (!m_shownCaption.isEmpty()) {
        p.setFont(captionFont());
        p.setPen(Qt::black);
        p.drawText(captionRect(), Qt::AlignCenter, m_shownCaption);
    }
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A pressed tile dims its picture, as a finger on it would.
    if (isDown())
        p.setOpacity(0.5);
    p.drawPixmap(imageRect(), m_image, QRectF(QPointF(0, 0), m_image.size()));
}

void HomeButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    captionChanged();
}

void HomeButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        captionChanged();
}

QList<HomeButton*> HomeButton::buttonsIn(const QWidget* container)
{
    return container ? container->findChildren<HomeButton*>(Qt::FindDirectChildrenOnly)
                     : QList<HomeButton*>();
}

HomeButton* HomeButton::withTag(const QWidget* container, int tag)
{
    for (HomeButton* button : buttonsIn(container)) {
        if (button->tag() == tag)
            return button;
    }
    return nullptr;
}
