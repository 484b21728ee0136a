/*
 * Sets up one photo page: a black view zooming from 1 to 2 around an aspect-fit image view as
 * large as the frame, with the content sized to it.
 */
#include "Common/views/PhotoPageView.h"

#include "platform/ImageView.h"

PhotoPageView::PhotoPageView(const QRect& frame, QWidget* parent)
    : ScrollView(frame, parent), m_imageView(new ImageView(QRect(QPoint(0, 0), frame.size()), contentView()))
{
    setBackgroundColor(Qt::black);
    setMinimumZoomScale(1.0);
    setMaximumZoomScale(2.0);
    m_imageView->setContentMode(ImageView::ContentMode::AspectFit);
    setContentSize(QSize(frame.width(), m_imageView->height()));
}
