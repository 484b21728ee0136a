/*
 * Shows advertisement images as pages of a horizontally paged scroll view, creating labels only
 * for the page in view and its neighbours. An optional timer calls update, which turns the page
 * once the shared tick rule says so, and dragging restarts that count. A tap becomes a page index
 * whose advertisement goes to the delegate, unless that delegate was a QObject that has since been
 * destroyed.
 */
#include "Common/views/BannerView.h"

#include "Common/FunctionManager.h"
#include "Common/views/BannerSelectDelegate.h"
#include "Common/views/SharedViewRules.h"
#include "platform/ImageLoader.h"
#include "platform/Label.h"
#include "platform/Palette.h"

#include <QJsonObject>
#include <QLabel>
#include <QTimer>

#include <cmath>

BannerView::BannerView(const QRect& frame, QWidget* parent)
    : QWidget(parent), m_scrollView(new ScrollView(QRect(QPoint(0, 0), frame.size()), this))
{
    setGeometry(frame);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setDelegate(this);
    connect(m_scrollView, &ScrollView::tapped, this, [this](const QPoint& contentPos) {
        // Integer division maps the tap's content x to a page: with 320-wide pages, x = 700
        // selects page 2.
        if (m_scrollView->width() > 0 && contentPos.x() >= 0)
            selectPage(contentPos.x() / m_scrollView->width());
    });
}

BannerView::~BannerView()
{
    // The inner view goes with us; it must not call back into a half-destroyed carousel.
    m_scrollView->setDelegate(nullptr);
}

void BannerView::setDelegate(BannerSelectDelegate* delegate)
{
    m_delegate = delegate;
    // A delegate that is also a QObject is tracked so its destruction can be noticed; any other
    // delegate is kept as a plain pointer and must outlive the carousel.
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

BannerSelectDelegate* BannerView::delegate() const
{
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void BannerView::updateWithArray(const QJsonValue& array, const QString& imageKey, const QString& titleKey)
{
    Q_UNUSED(titleKey);
    // Anything but an array leaves the current list and pages as they are.
    if (!array.isArray())
        return;
    m_dataArray = array.toArray();
    m_imageKey = imageKey;
    reloadPages();
}

void BannerView::autoRun(bool on)
{
    if (!on) {
        // Deleting the timer, if there is one, stops it; a later autoRun(true) creates a new one.
        delete m_timer.data();
        return;
    }
    if (m_timer)
        return;
    // A child of the carousel: it never keeps the carousel alive and stops when the carousel goes.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_tickInterval);
    connect(m_timer, &QTimer::timeout, this, &BannerView::update);
    m_timer->start();
}

bool BannerView::isAutoRunning() const
{
    return m_timer && m_timer->isActive();
}

void BannerView::setTickInterval(int ms)
{
    m_tickInterval = ms;
    if (m_timer)
        m_timer->setInterval(ms);
}

void BannerView::update()
{
    const SharedViewRules::BannerTick tick =
        SharedViewRules::bannerTick(m_counter, m_duration, m_pageIndex, int(m_dataArray.size()));
    m_counter = tick.counter;
    if (!tick.turned)
        return;
    m_pageIndex = tick.pageIndex;
    // From the last page back to the first is one animated scroll across all pages, not a wrap.
    m_scrollView->setContentOffset(QPoint(m_pageIndex * m_scrollView->width(), 0), true);
}

void BannerView::selectPage(int index)
{
    // A tap past the last page, or on an empty list, does nothing.
    if (index < 0 || index >= m_dataArray.size())
        return;
    if (BannerSelectDelegate* target = delegate())
        target->bannerSelectBack(m_dataArray.at(index).toObject());
}

QUrl BannerView::adLinkToOpen(const QJsonObject& advertisement)
{
    const QString link = advertisement.value(QStringLiteral("ADLink")).toString();
    if (link.isEmpty())
        return {};
    const QUrl url(link);
    // The scheme is compared lower-cased, so "HTTPS" passes; an empty, invalid or non-web link
    // gives an invalid QUrl, which open treats as nothing to open.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

QLabel* BannerView::imageViewForPage(int index) const
{
    return m_pages.value(index, nullptr);
}

void BannerView::scrollViewDidScroll(ScrollView* scrollView)
{
    // The page index follows the offset while scrolling, so the timer carries on from the page in
    // view.
    m_pageIndex = SharedViewRules::pageIndexForOffset(scrollView->contentOffset().x(), scrollView->width());
    buildVisiblePages();
}

void BannerView::scrollViewWillBeginDragging(ScrollView*)
{
    // Dragging restarts the count, so the timer does not turn the page right after the user moves
    // it.
    m_counter = 0;
}

void BannerView::scrollViewDidEndDragging(ScrollView*)
{
    m_counter = 0;
}

void BannerView::reloadPages()
{
    // Every old page is deleted, because its index may belong to the previous list.
    qDeleteAll(m_pages);
    m_pages.clear();
    // The content is one page width per advertisement: 4 on a 320-wide view make it 1280 wide.
    m_scrollView->setContentSize(
        QSize(int(m_dataArray.size()) * m_scrollView->width(), m_scrollView->height()));
    buildVisiblePages();
}

void BannerView::buildVisiblePages()
{
    // Only the page shown and its neighbours exist, however long the list.
    const int pageWidth = m_scrollView->width();
    const int count = int(m_dataArray.size());
    if (pageWidth <= 0)
        return;
    const int offset = m_scrollView->contentOffset().x();
    // Example with 320-wide pages, offset 640 and 5 advertisements: first = 1, last = min(4,
    // ceil(960 / 320)) = 3, so pages 1 to 3 exist; with no advertisements last is -1, and every
    // page is removed and none made.
    const int first = qMax(0, offset / pageWidth - 1);
    const int last = qMin(count - 1, int(std::ceil(qreal(offset + pageWidth) / pageWidth)));
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        if (!m_pages.contains(i))
            m_pages.insert(i, makePage(i));
    }
}

QLabel* BannerView::makePage(int index)
{
    auto* page = new Label(m_scrollView->contentView());
    page->setGeometry(index * m_scrollView->width(), 0, m_scrollView->width(), m_scrollView->height());
    page->setAlignment(Qt::AlignCenter);
    page->setStyleSheet(Palette::sheet(QStringLiteral("background-color: @lineSoft;")));
    const QString path = m_dataArray.at(index).toObject().value(m_imageKey).toString();
    // An advertisement without an image path keeps the placeholder.
    const QUrl address = path.isEmpty() ? QUrl() : QUrl(FunctionManager::fullPathWithUrl(path));
    ImageLoader::shared().setImage(page, address, QStringLiteral("defaultImg"), ImageLoader::Mode::Stretch);
    page->show();
    return page;
}
