#pragma once

#include "platform/ScrollView.h"

#include <QImage>
#include <QList>

class PhotoPageView;

// The pager of the photo viewers: one PhotoPageView per photo side by side, swipe paging, a double tap
// zooms a page in to 2 and back to 1. A zoomed page pans inside itself; only the pager turns pages, and
// currentIndexChanged() tells when it did.
class PhotoPager : public ScrollView, private ScrollViewDelegate
{
    Q_OBJECT
public:
    PhotoPager(const QRect& frame, QWidget* parent);
    ~PhotoPager() override;

    // Adds a page at the end showing `image`; call showPage() once the pages are in.
    PhotoPageView* appendPage(const QImage& image);
    // Moves to page `index`, kept within the pages; returns the index shown.
    int showPage(int index);
    // Removes the page shown; the one after it (or before it, at the end) slides in.
    void removeCurrentPage();

    int currentIndex() const { return m_currentIndex; }
    QList<PhotoPageView*> pages() const { return m_pages; }

    // Toggles the zoom of a page: in to 2 from 1, otherwise back to 1.
    static void toggleZoom(PhotoPageView* page);
    // The view a page zooms: its photo; nothing for any other scroll view.
    static QWidget* zoomedViewOf(ScrollView* scrollView);

signals:
    void currentIndexChanged(int index);

private:
    void scrollViewDidScroll(ScrollView* scrollView) override;
    QWidget* viewForZoomingInScrollView(ScrollView* scrollView) override;
    void setCurrentIndex(int index);
    void layoutPages();

    QList<PhotoPageView*> m_pages;
    int m_currentIndex = 0;
};
