/*
 * Dims its host with black at alpha 102 and covers it with a flat, full-size button, so a click
 * that reaches the layer emits tapped(). Escape emits the same signal, but not while the layer is
 * fading. fadeOut() runs only once: it drops the Escape handler, disables the button, and deletes
 * the layer either at once or after an opacity fade that lasts DatePanel::animationDuration().
 */
#include "service/worker/DimmingLayer.h"

#include "platform/DatePanel.h"
#include "platform/MainWindow.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

DimmingLayer::DimmingLayer(QWidget* host) : QWidget(host)
{
    setGeometry(0, 0, host->width(), host->height());
    m_dismissButton = new QPushButton(this);
    // The button spans the whole layer, so any click that no widget above it takes counts as a
    // dismissing tap.
    m_dismissButton->setGeometry(rect());
    m_dismissButton->setFlat(true);
    m_dismissButton->setFocusPolicy(Qt::NoFocus);
    m_dismissButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_dismissButton, &QPushButton::clicked, this, &DimmingLayer::tapped);
    show();
    raise();
    // Escape dismisses the panel as a tap beside it does; the screen under it stays.
    MainWindow::closeOnEscape(this, [this] {
        // Declines the key once fading has begun, so a fading layer cannot emit tapped() a second
        // time.
        if (m_fading)
            return false;
        emit tapped();
        return true;
    });
}

void DimmingLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

void DimmingLayer::fadeOut()
{
    // Repeat calls return here, so the fade and deletion are set up only once.
    if (m_fading)
        return;
    m_fading = true;
    // Fading away it is no longer open: Tab goes back to the screen at once.
    MainWindow::closeOnEscape(this, {});
    m_dismissButton->setEnabled(false);
    const int duration = DatePanel::animationDuration();
    // With no animation time, the layer hides at once; deleteLater frees it when control is back
    // in the event loop.
    if (duration <= 0) {
        hide();
        deleteLater();
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(duration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    // DeleteWhenStopped frees the animation, and finished hides the layer and schedules its
    // deletion.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
