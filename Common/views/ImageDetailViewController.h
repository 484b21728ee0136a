#pragma once

#include "Common/views/PhotoViewerController.h"

#include "platform/Photo.h"

class PhotoPageView;

#include <QHash>
#include <QImage>
#include <QList>
#include <QUrl>

#include <functional>

// Full-screen viewer of photos held in memory (the photos a form is about to upload): one page per photo,
// swipe paging, zoom 1 to 2 with a double tap, "n/m" in the navigation bar. Unless `notDel` is set, the
// bar's delete button removes the photo shown at once and tells the opener through `callBlock` (before
// the page goes), so the opener can drop it from its own list; the viewer's `imageArray` stays as given.
// With no photo left the screen pops itself. Set the properties, then push.
class ImageDetailViewController : public PhotoViewerController
{
    Q_OBJECT
public:
    explicit ImageDetailViewController(QWidget* parent = nullptr);

    QList<QImage> imageArray() const { return m_imageArray; }
    void setImageArray(const QList<QImage>& images) { m_imageArray = images; }
    // Where each photo of `imageArray` is on the server (an invalid address for a photo that is not): the
    // page shows its photo from `imageArray` (a thumbnail) until the full photo has arrived, fetched as its
    // page comes near.
    void setImageAddresses(const QList<QUrl>& addresses) { m_addresses = addresses; }
    // The picked photo of each page of `imageArray` (a null photo for a page that has none): the page shows
    // its photo from `imageArray` (the thumbnail) until the photo decoded at the page's size has come, made
    // as its page comes near.
    void setPhotos(const QList<Photo>& photos) { m_photos = photos; }
    // The page shown first; afterwards the page shown.
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    // On: no delete button.
    bool notDel() const { return m_notDel; }
    void setNotDel(bool notDel) { m_notDel = notDel; }
    // Told the index of the photo the user deleted.
    std::function<void(int)> callBlock() const { return m_callBlock; }
    void setCallBlock(std::function<void(int)> block) { m_callBlock = std::move(block); }

    // The delete button's action: removes the photo shown.
    void deleteAction();

protected:
    void viewDidLoad() override;
    void pageTurned(int index) override;

private:
    void updateWithImages();
    void loadNearbyImages();

    QList<QImage> m_imageArray;
    QList<QUrl> m_addresses;
    QList<Photo> m_photos;
    QHash<PhotoPageView*, QUrl> m_pageAddresses; // the pages whose full photo is not asked for yet
    QHash<PhotoPageView*, Photo> m_pagePhotos;   // the pages whose photo at their size is not asked for yet
    int m_currentIndex = 0;
    bool m_notDel = false;
    std::function<void(int)> m_callBlock;
};
