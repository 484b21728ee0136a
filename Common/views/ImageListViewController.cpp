#include "Common/views/ImageListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/views/PhotoPageView.h"
#include "Common/views/PhotoPager.h"
#include "Common/views/SharedViewRules.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"

#include <QPointer>

#include <algorithm>
#include <limits>

ImageListViewController::ImageListViewController(QWidget* parent) : SuperViewController(parent) {}

void ImageListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    m_pager = new PhotoPager(rect(), this);
    connect(m_pager, &PhotoPager::currentIndexChanged, this, [this](int index) {
        m_currentIndex = index;
        showCounter();
        loadNearbyImages();
    });
    m_pager->show();

    updateWithImages();
    m_currentIndex = m_pager->showPage(int(std::clamp<qint64>(m_currentIndex, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())));
    showCounter();
    loadNearbyImages();
}

void ImageListViewController::viewWillAppear(bool animated)
{
    SuperViewController::viewWillAppear(animated);
    NavigationController* nav = navigationController();
    if (nav && nav->isNavigationBarHidden())
        nav->setNavigationBarHidden(false, true);
}

ScrollView* ImageListViewController::pager() const
{
    return m_pager;
}

QList<PhotoPageView*> ImageListViewController::pages() const
{
    return m_pager ? m_pager->pages() : QList<PhotoPageView*>();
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
    for (qint64 i = m_currentIndex - 1; i <= m_currentIndex + 1; ++i) {
        if (i < 0 || i >= shown.size() || m_requested.contains(int(i)))
            continue;
        m_requested.insert(int(i));
        const QUrl address(FunctionManager::fullPathWithUrl(m_imageArray.at(i)));
        if (!address.isValid())
            continue;
        ImageView* imageView = shown.at(i)->imageView();
        QPointer<ImageView> target(imageView);
        ImageLoader::shared().load(address, imageView, [target](const QImage& image) {
            // A failed download keeps the placeholder.
            if (target && !image.isNull())
                target->setImage(image);
        });
    }
}

void ImageListViewController::showCounter()
{
    setTitle(SharedViewRules::pageCounterText(int(m_currentIndex), int(pages().size())));
}

void ImageListViewController::handleDoubleTapGesture(PhotoPageView* page)
{
    PhotoPager::toggleZoom(page);
}

QWidget* ImageListViewController::viewForZoomingInScrollView(ScrollView* scrollView)
{
    return PhotoPager::zoomedViewOf(scrollView);
}
