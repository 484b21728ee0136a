/*
 * Shows one image in a widget: each setter stores its value and schedules a repaint, and
 * paintEvent fills any visible background, then draws the image into imageRect(), which is the
 * whole widget for ScaleToFill or an aspect-fitted, centred rectangle otherwise.
 */
#include "platform/ImageView.h"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::ImageView(const QRect& frame, QWidget* parent) : ImageView(parent)
{
    setGeometry(frame);
}

void ImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

void ImageView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

QRectF ImageView::imageRect() const
{
    if (m_image.isNull())
        return {};
    const QRectF bounds(rect());
    if (m_contentMode == ContentMode::ScaleToFill)
        return bounds;
    // The image's own size in points, for images drawn at a device pixel ratio.
    const QSizeF imageSize = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    if (imageSize.isEmpty())
        return {};
    // For example, a 200×100 image (ratio 1) in a 300×300 view fits to 300×150, placed at (0, 75).
    const QSizeF fitted = imageSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A fully transparent background skips the fill.
    if (m_background.alpha() > 0)
        p.fillRect(rect(), m_background);
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(imageRect(), m_image);
}
