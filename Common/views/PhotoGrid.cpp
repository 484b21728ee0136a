/*
 * Holds the grid's items, each either a picked Photo or a remote address with its info, and each
 * with its own square button, plus one add button placed after them. Every change goes through
 * updateImageArray, which places the buttons with PhotoGridGeometry, sets the height from the slot
 * count and emits layoutChanged. The add button opens the camera directly or through an action
 * sheet, and picked photos come back through addPhotos. A thumbnail tap finds the item's current
 * index and pushes ImageDetailViewController on the nearest Screen's stack; the viewer's delete
 * callback removes that item and emits photoDeleted.
 */
#include "Common/views/PhotoGrid.h"

#include "Common/views/ImageDetailViewController.h"
#include "platform/Alert.h"
#include "platform/ImageLoader.h"
#include "platform/Images.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/PhotoPicker.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace {
const QString kAddImage = QStringLiteral("imgSelectBtn");
const QString kPlaceholder = QStringLiteral("defaultImg");

// The photo filling the square (cut at the long sides), at the screen's pixel density.
QPixmap squareIcon(const QImage& image, int side, qreal ratio)
{
    // Side 74 at ratio 2 gives 148 pixels; qMax keeps at least one pixel.
    const int pixels = qMax(1, qRound(side * ratio));
    const QImage filled =
        image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 300x200 image scaled to cover 148 becomes 222x148, and the copy starts at x 37, y 0,
    // cutting the long sides evenly.
    QPixmap pixmap = QPixmap::fromImage(
        filled.copy((filled.width() - pixels) / 2, (filled.height() - pixels) / 2, pixels, pixels));
    // The ratio makes the 148-pixel pixmap draw as 74 points.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
} // namespace

PhotoGrid::Config PhotoGrid::Config::requestForm()
{
    // The defaults: 74-point slots, 9 photos, no top or inset, a height from the formula, album
    // and camera.
    return Config{};
}

PhotoGrid::Config PhotoGrid::Config::workerStrip()
{
    Config config;
    config.side = 70;
    config.maxCount = 8;
    config.top = 28;
    config.bottomInset = 8;
    // Set explicitly, because the formula would give 28 + 70 + 8 = 106.
    config.initialHeight = 114;
    config.sources = Sources::CameraOnly;
    return config;
}

PhotoGrid::Config PhotoGrid::Config::arrivalPanel()
{
    Config config;
    config.side = 70;
    config.maxCount = 9;
    config.sources = Sources::CameraOnly;
    return config;
}

PhotoGrid::PhotoGrid(const Config& config, int width, QWidget* parent) : QWidget(parent), m_config(config)
{
    // One sheet for all the grid's squares: a sheet on each would cost a style pass per photo.
    setStyleSheet(Palette::flatButton() + QStringLiteral(" QPushButton { padding: 0; }"));
    m_addButton = makeButton();
    m_addButton->setIcon(iconNamed(kAddImage));
    m_addButton->setAccessibleName(QStringLiteral("添加照片"));
    connect(m_addButton, &QPushButton::clicked, this, &PhotoGrid::showImageSelect);
    // This stays the add button's place until the first change; resizeEvent does not move it
    // before then.
    m_addButton->move(5, m_config.top);
    // requestForm gives 0 + 74 + 0 = 74; workerStrip takes its 114.
    const int height = m_config.initialHeight >= 0 ? m_config.initialHeight
                                                   : m_config.top + m_config.side + m_config.bottomInset;
    resize(width, height);
}

PhotoGrid::~PhotoGrid() = default;

QPushButton* PhotoGrid::makeButton()
{
    auto* button = new QPushButton(this);
    // The icon is as large as the button, so the thumbnail fills the square.
    button->resize(m_config.side, m_config.side);
    button->setIconSize(QSize(m_config.side, m_config.side));
    button->setFlat(true);
    button->show();
    return button;
}

PhotoGridGeometry PhotoGrid::geometry() const
{
    // Built from the current width, so slot positions follow the width.
    return PhotoGridGeometry{width(), m_config.side, float(m_config.top)};
}

QList<Photo> PhotoGrid::photos() const
{
    QList<Photo> photos;
    for (const Item& item : m_items) {
        if (!item.photo.isNull())
            photos.append(item.photo);
    }
    return photos;
}

QList<QImage> PhotoGrid::images() const
{
    QList<QImage> images;
    for (const Item& item : m_items) {
        if (!item.photo.isNull()) {
            images.append(item.photo.thumbnail());
            continue;
        }
        // A remote image not yet in the cache shows the placeholder.
        QImage image = ImageLoader::shared().cachedImage(item.address);
        images.append(image.isNull() ? imageNamed(kPlaceholder).toImage() : image);
    }
    return images;
}

bool PhotoGrid::isRemote(int index) const
{
    // A remote item is one with a null photo.
    return index >= 0 && index < m_items.size() && m_items.at(index).photo.isNull();
}

QJsonObject PhotoGrid::infoAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).info : QJsonObject();
}

QList<QPushButton*> PhotoGrid::photoButtons() const
{
    QList<QPushButton*> buttons;
    for (const Item& item : m_items)
        buttons.append(item.button);
    return buttons;
}

void PhotoGrid::connectThumbnail(QPushButton* button)
{
    // By position at the time of the tap: deletions move the photos behind.
    connect(button, &QPushButton::clicked, this, [this, button] {
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).button == button) {
                goToDetail(i);
                return;
            }
        }
    });
}

void PhotoGrid::addPhotos(const QList<Photo>& photos)
{
    bool added = false;
    for (const Photo& photo : photos) {
        // Null photos and those past the maximum are skipped; once full, every later photo is
        // dropped.
        if (photo.isNull() || remaining() == 0)
            continue;
        Item item;
        item.photo = photo;
        item.button = makeButton();
        item.button->setIcon(QIcon(squareIcon(photo.thumbnail(), m_config.side, devicePixelRatioF())));
        connectThumbnail(item.button);
        m_items.append(item);
        added = true;
    }
    // Lays the grid out only when at least one photo joined.
    if (added)
        updateImageArray();
}

void PhotoGrid::addRemotePhoto(const QUrl& address, const QJsonObject& info)
{
    // Past the maximum, the remote photo is dropped without notice.
    if (remaining() == 0)
        return;
    Item item;
    item.address = address;
    item.info = info;
    item.button = makeButton();
    // The loader shows the placeholder on the button until the image arrives.
    ImageLoader::shared().setImage(item.button, address, kPlaceholder);
    connectThumbnail(item.button);
    m_items.append(item);
    updateImageArray();
}

void PhotoGrid::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Taken from the list before its button is deleted; the items behind move forward by one.
    const Item item = m_items.takeAt(index);
    delete item.button;
    updateImageArray();
}

void PhotoGrid::resizeEvent(QResizeEvent* event)
{
    // Only the positions follow a new width; the height is the grid's own.
    if (m_laidOut && event->size().width() != event->oldSize().width())
        placeButtons();
}

void PhotoGrid::placeButtons()
{
    // Whole points, cut as the screens cut them.
    const PhotoGridGeometry g = geometry();
    for (int i = 0; i < m_items.size(); ++i) {
        const QRectF slot = g.slotRect(i);
        m_items.at(i).button->move(int(slot.x()), int(slot.y()));
    }
    // At the maximum the add button is hidden; otherwise it takes slot count(), just after the
    // last photo.
    const bool full = count() >= m_config.maxCount;
    m_addButton->setVisible(!full);
    if (!full) {
        const QRectF slot = g.slotRect(count());
        m_addButton->move(int(slot.x()), int(slot.y()));
    }
}

void PhotoGrid::updateImageArray()
{
    m_laidOut = true;
    placeButtons();
    // With 3 of 9 photos there are 4 slots, counting the add slot; with 9 of 9 there are 9.
    const int slotCount = PhotoGridGeometry::slotCount(count(), m_config.maxCount);
    // The width is kept, and the height becomes the last slot's bottom plus bottomInset.
    resize(width(), geometry().bottom(slotCount) + m_config.bottomInset);
    emit layoutChanged();
}

void PhotoGrid::showImageSelect()
{
    // Editing ends: the keyboard goes away before the sheet or the camera shows. The add button itself keeps
    // the focus a key gave it, which the sheet and the camera give back as they close.
    if (QWidget* focused = QApplication::focusWidget(); focused && Keyboard::isTextInput(focused))
        focused->clearFocus();
    // Checked after the focus step, so a full grid still ends editing but opens nothing.
    if (remaining() == 0)
        return;
    if (m_config.sources == Sources::CameraOnly) {
        takePhoto();
        return;
    }
    // Guarded because the sheet's choice can arrive after the grid is gone.
    QPointer<PhotoGrid> self(this);
    Alert::showActionSheet(QString(), QStringLiteral("取消"),
                           {QStringLiteral("拍照"), QStringLiteral("从手机选择")}, [self](int index) {
                               if (!self)
                                   return;
                               // 0 is the camera and 1 the album; "取消" and any other index do
                               // nothing.
                               if (index == 0)
                                   self->takePhoto();
                               else if (index == 1)
                                   self->pickFromAlbum();
                           });
}

void PhotoGrid::takePhoto()
{
    PhotoPicker::takePhoto(this, [this](const PhotoPicker::Result& result) {
        // Statuses other than Unavailable and Picked change nothing.
        if (result.status == PhotoPicker::Status::Unavailable)
            emit cameraUnavailable();
        else if (result.status == PhotoPicker::Status::Picked)
            addPhotos(result.photos);
    });
}

void PhotoGrid::pickFromAlbum()
{
    // The album's limit is the room left when it opens.
    PhotoPicker::pickFromAlbum(remaining(), this, [this](const PhotoPicker::Result& result) {
        if (result.status == PhotoPicker::Status::Picked)
            addPhotos(result.photos);
    });
}

Screen* PhotoGrid::viewController() const
{
    // A screen set by the owner wins; otherwise the nearest Screen among the parents is used.
    if (m_viewController)
        return m_viewController;
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* screen = qobject_cast<Screen*>(widget))
            return screen;
    }
    return nullptr;
}

void PhotoGrid::goToDetail(int index)
{
    Screen* screen = viewController();
    NavigationController* navigation = screen ? screen->navigationController() : nullptr;
    // Without a navigation controller a tap does nothing.
    if (!navigation || index < 0 || index >= m_items.size())
        return;
    auto* viewer = new ImageDetailViewController;
    viewer->setImageArray(images());
    // Picked photos show at the page's size once their page comes near; remote ones stay as the grid has
    // them.
    QList<Photo> picked;
    // A remote item adds a null Photo, so picked stays aligned by index with images().
    for (const Item& item : std::as_const(m_items))
        picked.append(item.photo);
    viewer->setPhotos(picked);
    viewer->setCurrentIndex(index);
    QPointer<PhotoGrid> self(this);
    // The index is checked against the items as they are now, and the info is read before removeAt
    // drops the item.
    viewer->setCallBlock([self](int deleted) {
        if (!self || deleted < 0 || deleted >= self->m_items.size())
            return;
        const QJsonObject info = self->m_items.at(deleted).info;
        self->removeAt(deleted);
        emit self->photoDeleted(deleted, info);
    });
    navigation->push(viewer, true);
}
