#pragma once

#include <QColor>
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
    void setBackgroundColor(const QColor& color); // white unless set; transparent shows the list through
    QColor backgroundColor() const { return m_backgroundColor; }

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Called before the table hands the cell out again for another row.
    virtual void prepareForReuse() {}

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Places the content view and the default labels; subclasses that override it call it first.
    virtual void layoutSubviews();

private:
    // The table lays the cell out again each time it places it for a row, after the data source filled it.
    friend class TableView;
    Style m_style;
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    QLabel* m_textLabel = nullptr;
    QLabel* m_detailTextLabel = nullptr;
    QLabel* m_imageView = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyle::Gray;
    Accessory m_accessory = Accessory::None;
    bool m_highlighted = false;
    QColor m_backgroundColor = Qt::white;
};
