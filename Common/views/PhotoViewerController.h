#pragma once

#include "Common/views/SuperViewController.h"

#include <QList>

class PhotoPageView;
class PhotoPager;
class ScrollView;

// The part the two photo viewers share: the pager of zoomable photo pages and the "n/m" title.
class PhotoViewerController : public SuperViewController
{
    Q_OBJECT
public:
    explicit PhotoViewerController(QWidget* parent = nullptr);

    // Toggles the zoom of a page: in to 2 from 1, otherwise back to 1.
    void handleDoubleTapGesture(PhotoPageView* page);
    QWidget* viewForZoomingInScrollView(ScrollView* scrollView);

    ScrollView* pager() const;
    QList<PhotoPageView*> pages() const;

protected:
    // Makes the pager in `frame`, in this view.
    void addPager(const QRect& frame);
    // The user turned to page `index`.
    virtual void pageTurned(int index) = 0;
    // "n/m" for page `index` in the navigation bar.
    void showCounter(qint64 index);

    PhotoPager* m_pager = nullptr;
};
