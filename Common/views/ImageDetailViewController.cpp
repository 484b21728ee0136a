#include "Common/views/ImageDetailViewController.h"

#include "Common/views/PhotoPageView.h"
#include "Common/views/SharedViewRules.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/MainScreen.h"
#include "platform/NavigationController.h"

#include <QPointer>
#include <QPushButton>

ImageDetailViewController::ImageDetailViewController(QWidget* parent) : SuperViewController(parent) {}

ImageDetailViewController::~ImageDetailViewController()
{
    // Pages and pager go with the view; they must not call back while it is being torn down.
    if (m_pager)
        m_pager->setDelegate(nullptr);
    for (PhotoPageView* page : std::as_const(m_pages))
        page->setDelegate(nullptr);
}

void ImageDetailViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();

    m_pager = new ScrollView(QRect(0, 0, width(), MainScreen::height - MainScreen::topBarsHeight), this);
    m_pager->setBackgroundColor(Qt::black);
    m_pager->setPagingEnabled(true);
    m_pager->setDelegate(this);
    m_pager->show();

    if (!m_notDel) {
        auto* button = new QPushButton;
        button->resize(44, 44);
        button->setIcon(iconNamed(QStringLiteral("ico04")));
        button->setIconSize(QSize(22, 22));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(button, &QPushButton::clicked, this, &ImageDetailViewController::deleteAction);
        navigationItem()->setRightBarButton(button);
    }

    updateWithImages();
    // An index the opener set past the photos shows the last one.
    if (!m_pages.isEmpty())
        m_currentIndex = qBound(0, m_currentIndex, int(m_pages.size()) - 1);
    m_pager->setContentSize(QSize(int(m_pages.size()) * m_pager->width(), m_pager->height()));
    m_pager->setContentOffset(QPoint(m_currentIndex * m_pager->width(), 0));
    showCounter();
}

void ImageDetailViewController::updateWithImages()
{
    for (const QImage& image : std::as_const(m_imageArray)) {
        auto* page = new PhotoPageView(QRect(QPoint(0, 0), m_pager->size()), m_pager->contentView());
        page->imageView()->setImage(image);
        page->setDelegate(this);
        connect(page, &ScrollView::doubleTapped, this, [this, page] { handleDoubleTapGesture(page); });
        page->show();
        m_pages << page;
    }
    layoutPages();
}

void ImageDetailViewController::layoutPages()
{
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->move(i * m_pager->width(), 0);
}

void ImageDetailViewController::showCounter()
{
    setTitle(SharedViewRules::pageCounterText(m_currentIndex, int(m_pages.size())));
}

void ImageDetailViewController::handleDoubleTapGesture(PhotoPageView* page)
{
    if (page)
        page->setZoomScale(SharedViewRules::zoomScaleAfterDoubleTap(page->zoomScale()), true);
}

QWidget* ImageDetailViewController::viewForZoomingInScrollView(ScrollView* scrollView)
{
    auto* page = qobject_cast<PhotoPageView*>(scrollView);
    return page ? page->imageView() : nullptr;
}

void ImageDetailViewController::scrollViewDidScroll(ScrollView* scrollView)
{
    // Only the pager turns pages; panning inside a zoomed page does not.
    if (scrollView != m_pager)
        return;
    const int index = SharedViewRules::pageIndexForOffset(m_pager->contentOffset().x(), m_pager->width());
    if (index != m_currentIndex) {
        m_currentIndex = index;
        showCounter();
    }
}

void ImageDetailViewController::deleteAction()
{
    if (m_pages.isEmpty() || m_currentIndex < 0 || m_currentIndex >= m_pages.size())
        return;
    const int deleted = m_currentIndex;
    if (m_callBlock) {
        QPointer<ImageDetailViewController> self(this);
        m_callBlock(deleted);
        if (!self)
            return;
    }
    PhotoPageView* page = m_pages.takeAt(deleted);
    page->setDelegate(nullptr);
    delete page;

    m_currentIndex = SharedViewRules::indexAfterDeletion(m_currentIndex, int(m_pages.size()));
    showCounter();
    layoutPages();
    m_pager->setContentSize(QSize(int(m_pages.size()) * m_pager->width(), m_pager->height()));
    m_pager->setContentOffset(QPoint(qMax(0, m_currentIndex) * m_pager->width(), 0), true);

    if (m_pages.isEmpty()) {
        if (NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
            nav->pop(true);
    }
}
