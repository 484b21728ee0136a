#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One row of a TableView. Screens subclass it or use the default look: an optional image at the left, a
// text line and a detail line. contentView() is where a cell's own widgets go.
class TableViewCell : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Default, Subtitle, Value1 };
    enum class SelectionStyle { None, Gray };
    enum class Accessory { None, DisclosureIndicator };

    explicit TableViewCell(Style style = Style::Default, const QString& reuseIdentifier = {},
                           QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget* contentView() const { return m_contentView; }
    QLabel* textLabel();       // created on first use
    QLabel* detailTextLabel(); // created on first use
    QLabel* imageView();       // created on first use

    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setAccessory(Accessory accessory);
    Accessory accessory() const { return m_accessory; }
    void setBackgroundColor(const QColor& color);

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Called before the table hands the cell out again for another row.
    virtual void prepareForReuse() {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    virtual void layoutSubviews();

private:
    Style m_style;
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    QLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    QLabel* m_imageView = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyle::Gray;
    Accessory m_accessory = Accessory::None;
    bool m_highlighted = false;
};
