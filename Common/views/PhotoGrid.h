#pragma once

#include "Common/views/PhotoGridGeometry.h"
#include "platform/Photo.h"
#include "platform/Screen.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QPushButton;

// The photo grid of the forms: thumbnails in square slots four to a row (PhotoGridGeometry), the add button
// ("imgSelectBtn") in the next slot until the maximum is reached, hidden at it. A tap on a thumbnail opens
// ImageDetailViewController on all the grid's photos, with deletion; a photo deleted there leaves the grid.
// The grid is as wide as its owner makes it and sets its own height after every change, then emits
// layoutChanged() so the owner can move what lies below (its submit button, its list).
//
// How a form uses it:
//
//     m_grid = new PhotoGrid(PhotoGrid::Config::requestForm(), view()->width(), scrollView);
//     m_grid->move(0, tipLabel->y() + tipLabel->height() + 2);
//     connect(m_grid, &PhotoGrid::layoutChanged, this, [this] { placeSubmitButton(); });
//     ...
//     // submit: the request method makes the JPEG bodies on worker threads and sends when they are ready,
//     // so the form shows its blocking overlay first:
//     ProgressHud::showBlocking("提交中...");
//     NetDataManager::sharedInstance()->submitRepairWithContentAndServiceType(text, type, m_grid->photos(),
//     ...);
//
// The add button asks as the configuration says: the action sheet "拍照" / "从手机选择" / "取消" (album with
// the maximum less the photos present; a larger selection is cut with a message by the picker), or straight
// the camera (camera only). No camera: nothing happens but cameraUnavailable(). Until the first change
// the add button stands at x 5 on the grid's top edge and the grid keeps its initial height.
//
// Photos already on the server (an approval being resubmitted) join with addRemotePhoto(): they show through
// the image loader, count toward the maximum, are not in photos(), and report their entry when deleted.
class PhotoGrid : public QWidget
{
    Q_OBJECT
public:
    enum class Sources { AlbumAndCamera, CameraOnly };
    struct Config
    {
        int side = 74;          // points of a square slot
        int maxCount = 9;       // photos at most
        int top = 0;            // the grid's first row starts below this (a hint above it, say)
        int bottomInset = 0;    // added under the last slot to make the height
        int initialHeight = -1; // before the first change; -1: top + side + bottomInset
        Sources sources = Sources::AlbumAndCamera;

        // The request and approval forms: 74-point slots, 9 photos, album and camera.
        static Config requestForm();
        // The worker's photo strip: 70-point slots below a 28-point hint, 8 photos, camera only, 8 points
        // under the last row, 114 high before the first photo.
        static Config workerStrip();
        // The arrival panel's grid: 70-point slots, 9 photos, camera only.
        static Config arrivalPanel();
    };

    PhotoGrid(const Config& config, int width, QWidget* parent = nullptr);
    ~PhotoGrid() override;

    const Config& config() const { return m_config; }

    // Photos on the grid, picked and remote, in grid order.
    int count() const { return int(m_items.size()); }
    // How many more photos fit.
    int remaining() const { return qMax(0, m_config.maxCount - count()); }
    // The picked photos in grid order (remote ones left out): what the request methods take.
    QList<Photo> photos() const;
    // What each slot shows, in grid order: thumbnails, and for remote photos the loaded image or the
    // placeholder.
    QList<QImage> images() const;
    bool isRemote(int index) const;
    QJsonObject infoAt(int index) const;

    // Appends photos up to the maximum (the rest are dropped) and lays the grid out again.
    void addPhotos(const QList<Photo>& photos);
    void addRemotePhoto(const QUrl& address, const QJsonObject& info);
    // Removes the photo at `index` and lays the grid out again.
    void removeAt(int index);

    // The add button's action.
    void showImageSelect();
    // A thumbnail's action: pushes the viewer at `index`.
    void goToDetail(int index);

    QPushButton* addButton() const { return m_addButton; }
    QList<QPushButton*> photoButtons() const;
    // The screen whose stack the viewer is pushed on; by default the screen the grid lies in.
    void setViewController(Screen* screen) { m_viewController = screen; }

signals:
    // After every re-layout; the grid's height may have changed.
    void layoutChanged();
    // A photo was deleted in the viewer; `info` is the entry of a remote photo, empty for a picked one.
    void photoDeleted(int index, const QJsonObject& info);
    // The camera was asked for and there is none.
    void cameraUnavailable();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item
    {
        Photo photo;
        QUrl address;
        QJsonObject info;
        QPushButton* button = nullptr;
    };

    PhotoGridGeometry geometry() const;
    QPushButton* makeButton();
    void connectThumbnail(QPushButton* button);
    void updateImageArray();
    void placeButtons();
    void takePhoto();
    void pickFromAlbum();
    Screen* viewController() const;

    Config m_config;
    QList<Item> m_items;
    QPushButton* m_addButton = nullptr;
    bool m_laidOut = false;
    QPointer<Screen> m_viewController;
};
