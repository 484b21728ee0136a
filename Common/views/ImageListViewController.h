#pragma once

#include "Common/views/SuperViewController.h"
#include "platform/ScrollView.h"

#include <QList>
#include <QSet>
#include <QStringList>

class PhotoPageView;

// Full-screen viewer of photos stored on the server, given by their server-relative paths: one page per
// photo ("defaultImg" until the photo arrives), swipe paging, zoom 1 to 2 with a double tap, "n/m" in the
// navigation bar. It cannot delete. Set the properties, then push.
class ImageListViewController : public SuperViewController, public ScrollViewDelegate
{
    Q_OBJECT
public:
    explicit ImageListViewController(QWidget* parent = nullptr);
    ~ImageListViewController() override;

    QStringList imageArray() const { return m_imageArray; }
    void setImageArray(const QStringList& paths) { m_imageArray = paths; }
    // The page shown first; afterwards the page shown.
    qint64 currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(qint64 index) { m_currentIndex = index; }

    // This viewer cannot delete: does nothing.
    void deleteAction() {}
    void handleDoubleTapGesture(PhotoPageView* page);
    QWidget* viewForZoomingInScrollView(ScrollView* scrollView) override;

    ScrollView* pager() const { return m_pager; }
    QList<PhotoPageView*> pages() const { return m_pages; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void scrollViewDidScroll(ScrollView* scrollView) override;
    void updateWithImages();
    void showCounter();
    void loadNearbyImages();

    QStringList m_imageArray;
    qint64 m_currentIndex = 0;
    ScrollView* m_pager = nullptr;
    QList<PhotoPageView*> m_pages;
    QSet<int> m_requested;
};
