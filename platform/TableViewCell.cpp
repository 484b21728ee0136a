#include "TableViewCell.h"

#include <QLabel>

// TODO(list): placeholder bodies so the tree links; the cell's look is being built.
TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_style(style), m_reuseIdentifier(reuseIdentifier), m_contentView(new QWidget(this))
{
}
QLabel* TableViewCell::textLabel()
{
    if (!m_textLabel)
        m_textLabel = new QLabel(m_contentView);
    return m_textLabel;
}
QLabel* TableViewCell::detailTextLabel()
{
    if (!m_detailTextLabel)
        m_detailTextLabel = new QLabel(m_contentView);
    return m_detailTextLabel;
}
QLabel* TableViewCell::imageView()
{
    if (!m_imageView)
        m_imageView = new QLabel(m_contentView);
    return m_imageView;
}
void TableViewCell::setAccessory(Accessory accessory) { m_accessory = accessory; }
void TableViewCell::setBackgroundColor(const QColor&) {}
void TableViewCell::setHighlighted(bool highlighted) { m_highlighted = highlighted; }
void TableViewCell::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
void TableViewCell::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }
void TableViewCell::layoutSubviews() {}
