#include "app/home/HomeButton.h"

#include "platform/Images.h"
#include "platform/Label.h"

#include <QLabel>
#include <QPainter>

HomeButton::HomeButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void HomeButton::setTitle(const QString& title, const QString& andIcon)
{
    m_iconName = andIcon;
    m_image = imageNamed(andIcon);
    if (!m_captionLabel) {
        m_captionLabel = new Label(this);
        m_captionLabel->setGeometry(0, height() - captionHeight, width(), captionHeight);
        QFont font = m_captionLabel->font();
        font.setPixelSize(15);
        m_captionLabel->setFont(font);
        QPalette pal = m_captionLabel->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        m_captionLabel->setPalette(pal);
        m_captionLabel->setAlignment(Qt::AlignCenter);
        m_captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_captionLabel->show();
    }
    m_title = title;
    updateCaption();
    update();
}

void HomeButton::updateCaption()
{
    if (!m_captionLabel)
        return;
    // A caption wider than the tile ends in "…" instead of being clipped at both sides.
    const QString shown =
        m_captionLabel->fontMetrics().elidedText(m_title, Qt::ElideRight, m_captionLabel->width());
    m_captionLabel->setText(shown);
    setPlainToolTip(m_captionLabel, shown == m_title ? QString() : m_title);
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
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A pressed tile dims its picture, as a finger on it would.
    if (isDown())
        p.setOpacity(0.5);
    p.drawPixmap(imageRect(), m_image, QRectF(QPointF(0, 0), m_image.size()));
}

void HomeButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    if (m_captionLabel) {
        m_captionLabel->setGeometry(0, height() - captionHeight, width(), captionHeight);
        updateCaption();
    }
}

QList<HomeButton*> HomeButton::buttonsIn(const QWidget* container)
{
    return container ? container->findChildren<HomeButton*>(Qt::FindDirectChildrenOnly) : QList<HomeButton*>();
}

HomeButton* HomeButton::withTag(const QWidget* container, int tag)
{
    for (HomeButton* button : buttonsIn(container)) {
        if (button->tag() == tag)
            return button;
    }
    return nullptr;
}
