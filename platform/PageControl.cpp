/*
 * Draws one dot per page in a row centred in the widget, with the current page's dot in its own
 * colour; each setter stores or clamps its value and repaints, and mouse events pass through.
 */
#include "platform/PageControl.h"

#include <QPainter>

namespace {
constexpr int kDot = 7;
constexpr int kPitch = 16; // dot and gap
} // namespace

PageControl::PageControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PageControl::PageControl(const QRect& frame, QWidget* parent) : PageControl(parent)
{
    setGeometry(frame);
}

void PageControl::setNumberOfPages(int pages)
{
    m_numberOfPages = qMax(0, pages);
    // Re-clamps the current page to the new count; with no pages it becomes 0.
    setCurrentPage(m_currentPage);
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_currentPage = qBound(0, page, qMax(0, m_numberOfPages - 1));
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor& color)
{
    m_tint = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor& color)
{
    m_currentTint = color;
    update();
}

void PageControl::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

QRect PageControl::dotRect(int page) const
{
    // Pages times pitch, less the trailing gap: with 3 pages, 3*16-9 = 39 pixels, so in a 100-wide
    // view the dots sit at x 30, 46 and 62.
    const int rowWidth = m_numberOfPages * kPitch - (kPitch - kDot);
    const int left = (width() - rowWidth) / 2;
    return QRect(left + page * kPitch, (height() - kDot) / 2, kDot, kDot);
}

void PageControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_background.alpha() > 0)
        p.fillRect(rect(), m_background);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_numberOfPages; ++i) {
        p.setBrush(i == m_currentPage ? m_currentTint : m_tint);
        p.drawEllipse(dotRect(i));
    }
}
