/*
 * Builds the viewer for in-memory photos. viewDidLoad adds the pager and, unless notDel is set,
 * the delete button. It then makes one page per image, shows the starting page with its counter
 * and loads the pages nearby. Each page is filed under a server address or a picked photo in one
 * of two pending maps. loadNearbyImages takes entries out of those maps for the shown page and its
 * neighbours, so each full image is asked for at most once. pageTurned and deleteAction keep
 * m_currentIndex in step with the pager and refresh the counter.
 */
#include "Common/views/ImageDetailViewController.h"

#include "Common/views/PhotoPageView.h"
#include "Common/views/PhotoPager.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"

#include <QPointer>
#include <QPushButton>

ImageDetailViewController::ImageDetailViewController(QWidget* parent) : PhotoViewerController(parent) {}

void ImageDetailViewController::viewDidLoad()
{
    PhotoViewerController::viewDidLoad();

    addPager(QRect(0, 0, width(), MainScreen::height - MainScreen::topBarsHeight));

    if (!m_notDel) {
        auto* button = new QPushButton;
        button->resize(44, 44);
        button->setIcon(iconNamed(QStringLiteral("ico04")));
        button->setIconSize(QSize(22, 22));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(button, &QPushButton::clicked, this, &ImageDetailViewController::deleteAction);
        navigationItem()->setRightBarButton(button);
    }

    updateWithImages();
    // The index showPage returns replaces the one that was set, so the counter and the nearby
    // loads use the pager's index.
    m_currentIndex = m_pager->showPage(m_currentIndex);
    showCounter(m_currentIndex);
    loadNearbyImages();
}

void ImageDetailViewController::pageTurned(int index)
{
    m_currentIndex = index;
    showCounter(m_currentIndex);
    loadNearbyImages();
}

void ImageDetailViewController::updateWithImages()
{
    for (qsizetype i = 0; i < m_imageArray.size(); ++i) {
        PhotoPageView* page = m_pager->appendPage(m_imageArray.at(i));
        // A valid address wins: such a page is never filed under its photo. value(i) gives an
        // invalid address for an index past the end of a shorter address list.
        if (m_addresses.value(i).isValid())
            m_pageAddresses.insert(page, m_addresses.at(i));
        else if (!m_photos.value(i).isNull())
            m_pagePhotos.insert(page, m_photos.at(i));
    }
}

void ImageDetailViewController::loadNearbyImages()
{
    // Full photos only for the page shown and its neighbours: each may be tens of MB.
    const QList<PhotoPageView*> shown = pages();
    // With m_currentIndex 0 this tries -1, 0 and 1; shown.value(-1) is nullptr and is skipped.
    for (int i = m_currentIndex - 1; i <= m_currentIndex + 1; ++i) {
        PhotoPageView* page = shown.value(i);
        if (page && m_pagePhotos.contains(page)) {
            QPointer<ImageView> target(page->imageView());
            // Sharp at the page's greatest zoom.
            const QSize bounds =
                (QSizeF(target->size()) * target->devicePixelRatioF() * page->maximumZoomScale()).toSize();
            // take drops the entry, so turning back to this page does not decode it again.
            m_pagePhotos.take(page).loadImage(bounds, target, [target](const QImage& image) {
                // A file changed since it was picked keeps the thumbnail.
                if (target && !image.isNull())
                    target->setImage(image);
            });
            continue;
        }
        if (!page || !m_pageAddresses.contains(page))
            continue;
        const QUrl address = m_pageAddresses.take(page);
        QPointer<ImageView> target(page->imageView());
        ImageLoader::shared().load(address, target, [target](const QImage& image) {
            // A failed download keeps the thumbnail.
            if (target && !image.isNull())
                target->setImage(image);
        });
    }
}

void ImageDetailViewController::deleteAction()
{
    // No pager, no pages or an index out of range leaves nothing to delete.
    if (!m_pager || m_currentIndex < 0 || m_currentIndex >= m_pager->pages().size())
        return;
    if (m_callBlock) {
        QPointer<ImageDetailViewController> self(this);
        // The callback may close or free this screen, so the QPointer is checked before any member
        // is touched again.
        m_callBlock(m_currentIndex);
        if (!self)
            return;
    }
    // The map entries are dropped while the page still exists, so no key is left pointing at a
    // removed page.
    m_pageAddresses.remove(m_pager->pages().at(m_currentIndex));
    m_pagePhotos.remove(m_pager->pages().at(m_currentIndex));
    m_pager->removeCurrentPage();
    // The pager chooses which page is current after the removal, and that index is read back.
    m_currentIndex = m_pager->currentIndex();
    showCounter(m_currentIndex);

    if (m_pager->pages().isEmpty()) {
        // Pops only when this screen is on top, so a screen the callback pushed is not popped
        // instead.
        if (NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
            nav->pop(true);
    }
}
