/*
 * Lays one PhotoPageView per photo side by side in a paging scroll view. The pager is the delegate
 * both of itself and of each page, so it hears its own scrolling and names each page's image view
 * as the view to zoom. appendPage places the pages, showPage then sizes the content and scrolls,
 * and removeCurrentPage closes the gap.
 */
#include "Common/views/PhotoPager.h"

#include "Common/views/PhotoPageView.h"
#include "Common/views/SharedViewRules.h"
#include "platform/ImageView.h"

PhotoPager::PhotoPager(const QRect& frame, QWidget* parent) : ScrollView(frame, parent)
{
    setBackgroundColor(Qt::black);
    setPagingEnabled(true);
    setDelegate(this);
}

PhotoPager::~PhotoPager()
{
    // The pages go with the base class, after this object's part: they must not call back into it.
    setDelegate(nullptr);
    for (PhotoPageView* page : std::as_const(m_pages))
        page->setDelegate(nullptr);
}

PhotoPageView* PhotoPager::appendPage(const QImage& image)
{
    // Page n starts at x = n × width, so the fourth page of a 320-wide pager starts at 960; the
    // content size is left for showPage.
    auto* page = new PhotoPageView(QRect(int(m_pages.size()) * width(), 0, width(), height()), contentView());
    page->imageView()->setImage(image);
    page->setDelegate(this);
    // The lambda captures the page, not the pager, because toggleZoom is static.
    connect(page, &ScrollView::doubleTapped, this, [page] { toggleZoom(page); });
    page->show();
    m_pages << page;
    return page;
}

int PhotoPager::showPage(int index)
{
    // An index past the photos shows the last one.
    m_currentIndex = m_pages.isEmpty() ? index : qBound(0, index, int(m_pages.size()) - 1);
    setContentSize(QSize(int(m_pages.size()) * width(), height()));
    setContentOffset(QPoint(m_currentIndex * width(), 0));
    return m_currentIndex;
}

void PhotoPager::removeCurrentPage()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_pages.size())
        return;
    PhotoPageView* page = m_pages.takeAt(m_currentIndex);
    page->setDelegate(nullptr);
    delete page;

    // With 3 pages and the last (index 2) removed, 2 remain and the index falls to 1; removing the
    // only page gives -1.
    setCurrentIndex(SharedViewRules::indexAfterDeletion(m_currentIndex, int(m_pages.size())));
    layoutPages();
    setContentSize(QSize(int(m_pages.size()) * width(), height()));
    // With no pages left, the animated scroll goes to offset 0 rather than to a negative one.
    setContentOffset(QPoint(qMax(0, m_currentIndex) * width(), 0), true);
}

void PhotoPager::toggleZoom(PhotoPageView* page)
{
    if (page)
        page->setZoomScale(SharedViewRules::zoomScaleAfterDoubleTap(page->zoomScale()), true);
}

QWidget* PhotoPager::zoomedViewOf(ScrollView* scrollView)
{
    auto* page = qobject_cast<PhotoPageView*>(scrollView);
    return page ? page->imageView() : nullptr;
}

QWidget* PhotoPager::viewForZoomingInScrollView(ScrollView* scrollView)
{
    return zoomedViewOf(scrollView);
}

void PhotoPager::scrollViewDidScroll(ScrollView* scrollView)
{
    // Panning inside a zoomed page does not turn pages.
    if (scrollView == this)
        setCurrentIndex(SharedViewRules::pageIndexForOffset(contentOffset().x(), width()));
}

void PhotoPager::setCurrentIndex(int index)
{
    // Every scroll within one page's width gives the same index again; this guard keeps the signal
    // for real changes.
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged(index);
}

void PhotoPager::layoutPages()
{
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->move(i * width(), 0);
}
