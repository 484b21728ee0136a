/*
 * Holds the pager shared by the photo viewers and forwards double taps and zoom queries to
 * PhotoPager's static helpers; page turns reach the subclass through pageTurned.
 */
#include "Common/views/PhotoViewerController.h"

#include "Common/views/PhotoPager.h"
#include "Common/views/SharedViewRules.h"

PhotoViewerController::PhotoViewerController(QWidget* parent) : SuperViewController(parent) {}

void PhotoViewerController::addPager(const QRect& frame)
{
    m_pager = new PhotoPager(frame, this);
    // Only changes of the pager's index reach pageTurned.
    connect(m_pager, &PhotoPager::currentIndexChanged, this, [this](int index) { pageTurned(index); });
    m_pager->show();
}

ScrollView* PhotoViewerController::pager() const
{
    return m_pager;
}

QList<PhotoPageView*> PhotoViewerController::pages() const
{
    return m_pager ? m_pager->pages() : QList<PhotoPageView*>();
}

void PhotoViewerController::showCounter(qint64 index)
{
    // Index 0 of 5 pages shows "1/5"; without a pager the count is 0.
    setTitle(SharedViewRules::pageCounterText(int(index), int(pages().size())));
}

void PhotoViewerController::handleDoubleTapGesture(PhotoPageView* page)
{
    PhotoPager::toggleZoom(page);
}

QWidget* PhotoViewerController::viewForZoomingInScrollView(ScrollView* scrollView)
{
    return PhotoPager::zoomedViewOf(scrollView);
}
