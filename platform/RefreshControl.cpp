/*
 * Pull to refresh works as a band widget in the table's viewport that moves with the content
 * through place(), run on every offset change and viewport resize. Pull distance is measured from
 * the list's resting top, without the inset this control adds. Letting go past the trigger
 * distance begins a refresh. That grows the top inset by kHeight to keep the band open, and
 * endRefreshing() takes it off again.
 */
#include "platform/RefreshControl.h"

#include "platform/TableView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

RefreshControl::RefreshControl(TableView* tableView) : QWidget(tableView->viewport()), m_table(tableView)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    connect(tableView, &TableView::contentOffsetChanged, this, [this] { place(); });
    connect(tableView, &TableView::didEndDragging, this, [this] { tableDidEndDragging(); });
    tableView->viewport()->installEventFilter(this);
    place();
    show();
}

int RefreshControl::pulledDistance() const
{
    if (!m_table)
        return 0;
    // Example: top inset 0 plus 50 added while refreshing gives a resting top of 0; an offset of
    // -80 is then a pull of 80.
    const int restingTop = m_table->contentInset().top() - m_addedInset;
    return -m_table->contentOffsetY() - restingTop;
}

void RefreshControl::tableDidEndDragging()
{
    // A pull equal to the trigger distance counts; with the default of 50, a pull of 50 starts a
    // refresh.
    if (m_refreshing || pulledDistance() < m_triggerDistance)
        return;
    beginRefreshing();
    emit valueChanged();
}

void RefreshControl::beginRefreshing()
{
    if (m_refreshing || !m_table)
        return;
    m_refreshing = true;
    m_addedInset = kHeight;
    QMargins inset = m_table->contentInset();
    // Checked before the inset grows, since the resting offset is minus the top inset.
    const bool atRest = m_table->contentOffsetY() == -inset.top();
    inset.setTop(inset.top() + m_addedInset);
    m_table->setContentInset(inset);
    // A list resting at its top opens the band; one scrolled down stays where the user left it.
    if (atRest)
        m_table->setContentOffsetY(-inset.top());
    m_spin.start();
    place();
    update();
}

void RefreshControl::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    m_spin.stop();
    if (m_table) {
        QMargins inset = m_table->contentInset();
        // Kept at zero or more in case the inset was made smaller while refreshing.
        inset.setTop(qMax(0, inset.top() - m_addedInset));
        m_table->setContentInset(inset);
        // Content left above the new resting top snaps back, unless the user is dragging it.
        if (m_table->contentOffsetY() < -inset.top() && !m_table->isDragging())
            m_table->setContentOffsetY(-inset.top());
    }
    m_addedInset = 0;
    place();
    update();
}

bool RefreshControl::eventFilter(QObject* watched, QEvent* event)
{
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void RefreshControl::place()
{
    if (!m_table)
        return;
    // The band sits right above the content's top, wherever the content is.
    const int contentTop = -m_table->contentOffsetY();
    // Offset -30 puts the content's top at y 30, so the band spans y -20 to 30.
    setGeometry(0, contentTop - kHeight, m_table->viewport()->width(), kHeight);
    raise();
    update();
}

void RefreshControl::paintEvent(QPaintEvent*)
{
    // While pulling, the pull is capped at the trigger distance, so the arc stops at a full
    // circle.
    const int pulled = m_refreshing ? kHeight : qMin(pulledDistance(), m_triggerDistance);
    if (pulled <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = 9;
    QPen pen(QColor(140, 140, 140), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    if (m_refreshing) {
        // Twelve spokes fading around the circle, turned by the spin timer.
        for (int i = 0; i < 12; ++i) {
            const qreal a = qDegreesToRadians(qreal(m_angle + i * 30));
            QColor c(140, 140, 140);
            // Opacity rises from 0.25 for the first spoke to 1.0 for the twelfth.
            c.setAlphaF(0.25 + 0.75 * (i / 11.0));
            pen.setColor(c);
            p.setPen(pen);
            const QPointF dir(std::cos(a), std::sin(a));
            p.drawLine(centre + dir * (radius * 0.45), centre + dir * radius);
        }
        return;
    }
    // While pulling, the circle closes as the pull nears the trigger distance.
    const int span = int(360.0 * pulled / m_triggerDistance);
    p.drawArc(circle, 90 * 16, -span * 16);
}
