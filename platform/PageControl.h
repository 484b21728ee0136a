#pragma once

#include <QColor>
#include <QWidget>

// A row of dots, one per page, centred in the view; the dot of the current page has its own colour.
// It only shows the page: touches pass through to the views below.
class PageControl : public QWidget
{
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    PageControl(const QRect& frame, QWidget* parent);

    int numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int pages);
    // Kept within 0 and numberOfPages - 1.
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);

    QColor pageIndicatorTintColor() const { return m_tint; }
    void setPageIndicatorTintColor(const QColor& color);
    QColor currentPageIndicatorTintColor() const { return m_currentTint; }
    void setCurrentPageIndicatorTintColor(const QColor& color);

    void setBackgroundColor(const QColor& color);

    // Where the dot of a page is drawn.
    QRect dotRect(int page) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_numberOfPages = 0;
    int m_currentPage = 0;
    QColor m_tint = QColor(255, 255, 255, 80);
    QColor m_currentTint = Qt::white;
    QColor m_background = Qt::transparent;
};
