#include "app/start/GuideView.h"

#include "platform/FocusRing.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/MainScreen.h"
#include "platform/PageControl.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace {
int g_removalDelayMs = 300;
int g_fadeDurationMs = 250;
} // namespace

int GuideView::removalDelayMs()
{
    return g_removalDelayMs;
}
void GuideView::setRemovalDelayMs(int ms)
{
    g_removalDelayMs = qMax(0, ms);
}
int GuideView::fadeDurationMs()
{
    return g_fadeDurationMs;
}
void GuideView::setFadeDurationMs(int ms)
{
    g_fadeDurationMs = qMax(0, ms);
}

QRect GuideView::drawnButtonRect(int pageWidth, int pageHeight)
{
    // Where the last picture (320 x 568) draws its button.
    const qreal x = pageWidth / 320.0;
    const qreal y = pageHeight / 568.0;
    return QRectF(100 * x, 476 * y, 120 * x, 36 * y).toRect();
}

int GuideView::pageControlY(int screenHeight)
{
    return screenHeight == 568 ? 520 : 408;
}

GuideView::GuideView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    m_totalPage = 3;

    // No background anywhere: the empty page after the pictures shows the screen underneath.
    m_scrollView = new ScrollView(QRect(0, 0, width(), height()), this);
    m_scrollView->setDelegate(this);
    m_scrollView->setPagingEnabled(true);
    // The pages take the keys that turn them.
    m_scrollView->setFocusPolicy(Qt::TabFocus);

    const int pageWidth = m_scrollView->width();
    const int pageHeight = m_scrollView->height();
    for (int i = 0; i < m_totalPage; ++i) {
        auto* picture =
            new ImageView(QRect(i * pageWidth, 0, pageWidth, pageHeight), m_scrollView->contentView());
        picture->setImage(imageNamed(QStringLiteral("wel_%1_%2").arg(1).arg(i + 1)).toImage());
        if (i == m_totalPage - 1) {
            m_closeButton = new QPushButton(picture);
            m_closeButton->setGeometry(picture->rect());
            m_closeButton->setFlat(true);
            m_closeButton->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; border: none; }"));
            connect(m_closeButton, &QPushButton::clicked, this, &GuideView::deleteSelf);
            // The whole page closes the guide on a tap, but the ring goes round the button drawn in the
            // picture ("立即体验"), so that it tells the button from the pages.
            auto* drawnButton = new QWidget(picture);
            drawnButton->setAttribute(Qt::WA_TransparentForMouseEvents);
            drawnButton->setGeometry(drawnButtonRect(pageWidth, pageHeight));
            FocusRing::setTarget(m_closeButton, drawnButton);
        }
    }
    m_scrollView->setContentSize(QSize((m_totalPage + 1) * pageWidth, pageHeight));

    m_pageControl = new PageControl(QRect(0, pageControlY(MainScreen::height), width(), 20), this);
    m_pageControl->setBackgroundColor(Qt::transparent);
    m_pageControl->setPageIndicatorTintColor(Qt::darkGray);
    m_pageControl->setCurrentPageIndicatorTintColor(QColor(242, 102, 10));
    m_pageControl->setNumberOfPages(m_totalPage);
    m_pageControl->setCurrentPage(0);
    m_pageControl->raise();
    // The pages' ring goes round their dots, which the keys turn, not round the whole window.
    FocusRing::setTarget(m_scrollView, m_pageControl);

    // Keys go to the focused widget, which may be a field under the guide.
    qApp->installEventFilter(this);
}

void GuideView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    takeFocus();
}

void GuideView::takeFocus()
{
    QWidget* focus = QApplication::focusWidget();
    if (!isVisible() || m_fading || isAncestorOf(focus))
        return;
    m_opener.keep(this);
    m_scrollView->setFocus(Qt::OtherFocusReason);
}

bool GuideView::focusNextPrevChild(bool)
{
    // Two stops, whichever way: the pages and the button.
    if (m_closeButton->hasFocus())
        m_scrollView->setFocus(Qt::BacktabFocusReason);
    else
        m_closeButton->setFocus(Qt::TabFocusReason);
    return true;
}

void GuideView::keyPressEvent(QKeyEvent* event)
{
    // What the pages and the button leave stops here, short of the screen under the guide.
    event->accept();
}

bool GuideView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // A screen under the guide that focuses a field as it opens does not take the keys from it (what
        // lies over the guide, an alert, keeps its focus).
        if (watched != this && watched->isWidgetType() && parentWidget() &&
            parentWidget()->isAncestorOf(static_cast<QWidget*>(watched)) &&
            !isAncestorOf(static_cast<QWidget*>(watched)))
            QMetaObject::invokeMethod(this, &GuideView::takeFocus, Qt::QueuedConnection);
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        break;
    default:
        return false;
    }
    if (isHidden() || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget->window() == window() && widget != this && !isAncestorOf(widget);
}

void GuideView::scrollViewDidScroll(ScrollView* scrollView)
{
    const int frameWidth = scrollView->width();
    if (frameWidth <= 0)
        return;
    // The indicator moves on 20 points before the next page is reached.
    const int page = int(std::abs(scrollView->contentOffset().x() + 20) / double(frameWidth));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    if (page >= m_totalPage) {
        if (!m_removalPending) {
            m_removalPending = true;
            QTimer::singleShot(g_removalDelayMs, this, &GuideView::deleteSelf);
        }
    } else {
        m_pageControl->setCurrentPage(page);
    }
}

void GuideView::deleteSelf()
{
    // A tap on the last picture and a page past it may both ask; one fade is enough.
    if (m_fading)
        return;
    m_fading = true;
    emit fadeStarted();
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(g_fadeDurationMs);
    m_fade->setStartValue(effect->opacity());
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (isAncestorOf(QApplication::focusWidget()))
            m_opener.giveBackToOpener();
        hide();
        setParent(nullptr);
        deleteLater();
    });
    m_fade->start();
}
