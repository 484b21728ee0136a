#include "Common/views/ImageListViewController.h"

#include "Common/FunctionManager.h"
#include "Common/views/PhotoPageView.h"
#include "Common/views/SharedViewRules.h"
#include "platform/ImageLoader.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"

#include <QPointer>

ImageListViewController::ImageListViewController(QWidget* parent) : SuperViewController(parent) {}

ImageListViewController::~ImageListViewController()
{
    if (m_pager)
        m_pager->setDelegate(nullptr);
    for (PhotoPageView* page : std::as_const(m_pages))
        page->setDelegate(nullptr);
}

void ImageListViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    m_pager = new ScrollView(rect(), this);
    m_pager->setBackgroundColor(Qt::black);
    m_pager->setPagingEnabled(true);
    m_pager->setDelegate(this);
    m_pager->show();

    updateWithImages();
    if (!m_pages.isEmpty())
        m_currentIndex = qBound<qint64>(0, m_currentIndex, m_pages.size() - 1);
    m_pager->setContentSize(QSize(int(m_pages.size()) * m_pager->width(), m_pager->height()));
    m_pager->setContentOffset(QPoint(int(m_currentIndex) * m_pager->width(), 0));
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

void ImageListViewController::updateWithImages()
{
    const QImage placeholder = imageNamed(QStringLiteral("defaultImg")).toImage();
    for (int i = 0; i < m_imageArray.size(); ++i) {
        auto* page = new PhotoPageView(QRect(i * m_pager->width(), 0, m_pager->width(), m_pager->height()),
                                       m_pager->contentView());
        page->imageView()->setImage(placeholder);
        page->setDelegate(this);
        connect(page, &ScrollView::doubleTapped, this, [this, page] { handleDoubleTapGesture(page); });
        page->show();
        m_pages << page;
    }
}

void ImageListViewController::loadNearbyImages()
{
    // Photos are fetched as their pages come near, so a long list does not download everything at once.
    for (qint64 i = m_currentIndex - 1; i <= m_currentIndex + 1; ++i) {
        if (i < 0 || i >= m_pages.size() || m_requested.contains(int(i)))
            continue;
        m_requested.insert(int(i));
        const QUrl address(FunctionManager::fullPathWithUrl(m_imageArray.at(i)));
        if (!address.isValid())
            continue;
        ImageView* imageView = m_pages.at(i)->imageView();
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
    setTitle(SharedViewRules::pageCounterText(int(m_currentIndex), int(m_pages.size())));
}

void ImageListViewController::handleDoubleTapGesture(PhotoPageView* page)
{
    if (page)
        page->setZoomScale(SharedViewRules::zoomScaleAfterDoubleTap(page->zoomScale()), true);
}

QWidget* ImageListViewController::viewForZoomingInScrollView(ScrollView* scrollView)
{
    auto* page = qobject_cast<PhotoPageView*>(scrollView);
    return page ? page->imageView() : nullptr;
}

void ImageListViewController::scrollViewDidScroll(ScrollView* scrollView)
{
    if (scrollView != m_pager)
        return;
    const int index = SharedViewRules::pageIndexForOffset(m_pager->contentOffset().x(), m_pager->width());
    if (index != m_currentIndex) {
        m_currentIndex = index;
        showCounter();
        loadNearbyImages();
    }
}
