#pragma once

#include "platform/ScrollView.h"

class ImageView;

// One page of the photo viewers: a black zoom view (scale 1 to 2) holding one photo, kept in proportion,
// as large as the page. A double tap is reported through doubleTapped().
class PhotoPageView : public ScrollView
{
    Q_OBJECT
public:
    PhotoPageView(const QRect& frame, QWidget* parent);

    ImageView* imageView() const { return m_imageView; }

private:
    ImageView* m_imageView;
};
