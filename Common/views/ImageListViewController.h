#pragma once

#include "Common/views/PhotoViewerController.h"

#include <QList>
#include <QSet>
#include <QStringList>

// Full-screen viewer of photos stored on the server, given by their server-relative paths: one page per
// photo ("defaultImg" until the photo arrives), swipe paging, zoom 1 to 2 with a double tap, "n/m" in the
// navigation bar. It cannot delete. Set the properties, then push.
class ImageListViewController : public PhotoViewerController
{
    Q_OBJECT
public:
    explicit ImageListViewController(QWidget* parent = nullptr);

    QStringList imageArray() const { return m_imageArray; }
    void setImageArray(const QStringList& paths) { m_imageArray = paths; }
    // The page shown first; afterwards the page shown.
    qint64 currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(qint64 index) { m_currentIndex = index; }

    // This viewer cannot delete: does nothing.
    void deleteAction() {}

protected:
    void viewDidLoad() override;
    void pageTurned(int index) override;
    void viewWillAppear(bool animated) override;

private:
    void updateWithImages();
    void loadNearbyImages();

    QStringList m_imageArray;
    qint64 m_currentIndex = 0;
    QSet<int> m_requested;
};
