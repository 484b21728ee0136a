/*
 * Drives the spinner with a timer: each tick advances the step and repaints, and painting draws
 * the spokes in the largest square centred in the widget.
 */
#include "Common/views/ActivityIndicatorView.h"

#include "platform/SpinnerPainter.h"

#include <QPainter>

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through, so a shown spinner never blocks taps on the view beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
    m_timer.setInterval(SpinnerPainter::frameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = SpinnerPainter::nextStep(m_step);
        update();
    });
    hide();
}

void ActivityIndicatorView::startAnimating()
{
    m_timer.start();
    show();
}

void ActivityIndicatorView::stopAnimating()
{
    m_timer.stop();
    hide();
}

void ActivityIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal side = qMin(width(), height());
    QRectF square(0, 0, side, side);
    square.moveCenter(QRectF(rect()).center());
    SpinnerPainter::paint(painter, square, m_step, {QColor(128, 128, 128), 0.75, side / 10.0, side / 20.0});
}
