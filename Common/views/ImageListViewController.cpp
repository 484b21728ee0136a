/*
 * Builds the viewer for server photos. viewDidLoad paints the window black and fills the pager
 * with one placeholder page per path. It then shows the starting page and fetches the photos of
 * that page and its neighbours. m_requested holds every index already handled, so each path is
 * fetched at most once per controller, even one whose address was invalid.
 */
#include "Common/views/ImageListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/views/PhotoPageView.h"
#include "Common/views/PhotoPager.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"

#include <QPointer>

#include <algorithm>
#include <limits>

ImageListViewController::ImageListViewController(QWidget* parent) : PhotoViewerController(parent) {}

void ImageListViewController::viewDidLoad()
{
    PhotoViewerController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    addPager(rect());

    updateWithImages();
    // The qint64 index is clamped into int for showPage (5000000000 becomes INT_MAX), and the
    // index the pager returns replaces it.
    m_currentIndex = m_pager->showPage(int(std::clamp<qint64>(m_currentIndex, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())));
    showCounter(m_currentIndex);
    loadNearbyImages();
}

void ImageListViewController::viewWillAppear(bool animated)
{
    PhotoViewerController::viewWillAppear(animated);
    NavigationController* nav = navigationController();
    // Shows the bar again, animated, if the stack had it hidden, since the "n/m" counter lives
    // there.
    if (nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, true);
}

void ImageListViewController::pageTurned(int index)
{
    m_currentIndex = index;
    showCounter(m_currentIndex);
    loadNearbyImages();
}

void ImageListViewController::updateWithImages()
{
    const QImage placeholder = imageNamed(QStringLiteral("defaultImg")).toImage();
    for (qsizetype i = 0; i < m_imageArray.size(); ++i)
        m_pager->appendPage(placeholder);
}

void ImageListViewController::loadNearbyImages()
{
    // Photos are fetched as their pages come near, so a long list does not download everything at once.
    const QList<PhotoPageView*> shown = pages();
    // A qint64 loop variable keeps m_currentIndex + 1 from overflowing at the top of the range.
    for (qint64 i = m_currentIndex - 1; i <= m_currentIndex + 1; ++i) {
        if (i < 0 || i >= shown.size() || m_requested.contains(int(i)))
            continue;
        // The index is marked before the address check, so a path that gives no valid address is
        // not tried again.
        m_requested.insert(int(i));
        const QUrl address(FunctionManager::fullPathWithUrl(m_imageArray.at(i)));
        if (!address.isValid())
            continue;
        // The load callback holds only a QPointer, so a page freed before its download ends is
        // skipped.
        ImageView* imageView = shown.at(i)->imageView();
        QPointer<ImageView> target(imageView);
        ImageLoader::shared().load(address, imageView, [target](const QImage& image) {
            // A failed download keeps the placeholder.
            if (target && !image.isNull())
                target->setImage(image);
        });
    }
}
