/*
 * Draws and lays out one table row. The row shows a background colour, a gray fill while
 * highlighted, and a painted disclosure chevron. The image, text and detail labels are created on
 * first access inside the content view. Each creation, each resize and each accessory change runs
 * layoutSubviews() again, so the label geometry follows the cell's current size, style and
 * accessory. Layout keeps the left edge for an image no larger than the row height and the right
 * edge for the chevron or a plain margin. It then places the labels by style.
 */
#include "platform/TableViewCell.h"

#include "platform/Label.h"
#include "platform/Palette.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The inset at both sides, also used as the gap between the image and the text.
constexpr int kMargin = 15;
// Room kept free at the right for the disclosure chevron.
constexpr int kAccessoryWidth = 33;
const QColor kHighlightColor(217, 217, 217);
const QColor kChevronColor(199, 199, 204);

QFont pixelFont(const QFont& base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}
} // namespace

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_style(style), m_reuseIdentifier(reuseIdentifier), m_contentView(new QWidget(this))
{
    // A starting size until the table places the cell; the content view is given the same rect.
    resize(320, 44);
    m_contentView->setGeometry(rect());
}

QLabel* TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = new Label(m_contentView);
        m_textLabel->setFont(pixelFont(font(), 17));
        Palette::setTextColor(m_textLabel, Qt::black);
        m_textLabel->show();
        layoutSubviews();
    }
    return m_textLabel;
}

QLabel* TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel) {
        m_detailTextLabel = new Label(m_contentView);
        // Subtitle's detail is a smaller second line; Value1's sits on the text's line, so it
        // keeps the text's 17 px.
        m_detailTextLabel->setFont(pixelFont(font(), m_style == Style::Subtitle ? 12 : 17));
        Palette::setTextColor(m_detailTextLabel, Palette::kTextMuted);
        if (m_style == Style::Value1)
            m_detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The default style has no detail line.
        m_detailTextLabel->setVisible(m_style != Style::Default);
        layoutSubviews();
    }
    return m_detailTextLabel;
}

QLabel* TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = new Label(m_contentView);
        m_imageView->setAlignment(Qt::AlignCenter);
        m_imageView->show();
        layoutSubviews();
    }
    return m_imageView;
}

void TableViewCell::setAccessory(Accessory accessory)
{
    if (m_accessory == accessory)
        return;
    m_accessory = accessory;
    layoutSubviews();
    // The chevron is painted rather than a child widget, so only a repaint shows or hides it.
    update();
}

void TableViewCell::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void TableViewCell::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
    // The list draws the row's separator just below the cell, partly in the cell's colour.
    if (QWidget* list = parentWidget())
        list->update(geometry().adjusted(0, 0, 0, 1));
}

void TableViewCell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void TableViewCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A transparent colour skips the fill, so the list behind shows through.
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    // Drawn over the background; with SelectionStyle::None a highlighted cell looks unchanged.
    if (m_highlighted && m_selectionStyle == SelectionStyle::Gray)
        painter.fillRect(rect(), kHighlightColor);
    if (m_accessory == Accessory::DisclosureIndicator) {
        // A chevron 8 wide and 13 high, 15 points from the right edge.
        const qreal right = width() - kMargin;
        // For a 320 x 44 cell: right = 305 and mid = 22, so the chevron runs from (297.5, 15.5) to
        // (305, 22) to (297.5, 28.5).
        const qreal mid = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(right - 7.5, mid - 6.5);
        chevron.lineTo(right, mid);
        chevron.lineTo(right - 7.5, mid + 6.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kChevronColor, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawPath(chevron);
    }
}

void TableViewCell::layoutSubviews()
{
    m_contentView->setGeometry(rect());
    const int w = width();
    const int h = height();
    int left = kMargin;
    if (m_imageView) {
        const QPixmap pixmap = m_imageView->pixmap();
        if (!pixmap.isNull()) {
            // Each side is clamped on its own, without keeping the aspect ratio: a 60 x 30 image
            // in a 44-high row becomes 44 x 30. The text then starts at 15 + 44 + 15 = 74.
            const QSize size = pixmap.deviceIndependentSize().toSize().boundedTo(QSize(h, h));
            m_imageView->setGeometry(kMargin, (h - size.height()) / 2, size.width(), size.height());
            left = kMargin + size.width() + kMargin;
        } else {
            // With no pixmap the image takes no width, and the text starts at kMargin.
            m_imageView->setGeometry(kMargin, 0, 0, h);
        }
    }
    // Continuing the example with a chevron: right = 320 - 33 = 287, so textWidth = 287 - 74 =
    // 213.
    const int right = w - (m_accessory == Accessory::DisclosureIndicator ? kAccessoryWidth : kMargin);
    // Clamped so that a cell narrower than its margins gets zero-width labels rather than negative
    // ones.
    const int textWidth = qMax(0, right - left);
    switch (m_style) {
    case Style::Default:
        if (m_textLabel)
            m_textLabel->setGeometry(left, 0, textWidth, h);
        break;
    case Style::Subtitle: {
        // Two lines centred together: the text (21 high) over the detail (15 high).
        const int top = (h - 21 - 15) / 2;
        // For h = 44: top = 4, so the text spans 4 to 25 and the detail spans 25 to 40.
        if (m_textLabel)
            m_textLabel->setGeometry(left, top, textWidth, 21);
        if (m_detailTextLabel)
            m_detailTextLabel->setGeometry(left, top + 21, textWidth, 15);
        break;
    }
    case Style::Value1:
        // The text at the left and the detail right-aligned, each over the whole line.
        if (m_textLabel)
            m_textLabel->setGeometry(left, 0, textWidth, h);
        // Both labels span the same rect; the detail's right alignment keeps the two apart unless
        // the text is long.
        if (m_detailTextLabel)
            m_detailTextLabel->setGeometry(left, 0, textWidth, h);
        break;
    }
}
