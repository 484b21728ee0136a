#include "service/shared/PhotoRow.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/views/ImageDetailViewController.h"
#include "Common/views/ImageListViewController.h"
#include "Common/views/PhotoGridGeometry.h"
#include "platform/Alert.h"
#include "platform/ImageLoader.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "service/codes/ServiceCodes.h"

#include <QPalette>
#include <QPushButton>
#include <QtMath>

QRectF PhotoRow::slotFrame(int index, int viewWidth, float top, int side)
{
    return PhotoGridGeometry{viewWidth, side, top}.slotRect(index);
}

PhotoRow::PhotoRow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PhotoRow::setPaths(const QStringList& paths, int width)
{
    // A detail fills its head first from the list row and again from the reply, which mostly names the
    // same photos: the squares stay, and a square whose path is unchanged keeps its picture or its load.
    // Only squares whose path changed load anew, and only a longer list makes new ones.
    while (m_imageArray.size() > paths.size())
        delete m_imageArray.takeLast();
    const qsizetype kept = m_imageArray.size();
    // The squares' grey comes from a palette, not a style sheet (on them or on the row): a detail can hold
    // hundreds of photos, and a sheet costs every square a style pass of its own before the first frame.
    QPalette grey;
    if (paths.size() > kept) {
        grey = palette();
        grey.setColor(QPalette::Button, Palette::kTextFaint);
        grey.setColor(QPalette::Window, Palette::kTextFaint);
    }
    int bottom = 0;
    for (int i = 0; i < paths.size(); ++i) {
        const QRectF frame = slotFrame(i, width, 5);
        QPushButton* button = i < kept ? m_imageArray.at(i) : makeSquare(grey);
        button->setGeometry(frame.toRect());
        if (i >= kept || m_paths.at(i) != paths.at(i))
            ImageLoader::shared().setImage(button, QUrl(FunctionManager::fullPathWithUrl(paths.at(i))),
                                           QStringLiteral("defaultImg"));
        if (i >= kept) {
            button->show();
            m_imageArray << button;
        }
        bottom = int(qFloor(frame.bottom()));
    }
    m_paths = paths;
    resize(width, bottom);
}

QPushButton* PhotoRow::makeSquare(const QPalette& grey)
{
    auto* button = new QPushButton(this);
    // Flat: no frame or bevel, only the grey and the photo over it.
    button->setFlat(true);
    button->setPalette(grey);
    button->setAutoFillBackground(true);
    connect(button, &QPushButton::clicked, this, [this, button] { goToDetail(button); });
    return button;
}

QList<QImage> PhotoRow::shownImages() const
{
    QList<QImage> images;
    for (QPushButton* button : m_imageArray)
        images << button->icon().pixmap(button->size()).toImage();
    return images;
}

int PhotoRow::layIn(QWidget* head, QPointer<PhotoRow>& row, const QJsonValue& servicePic, int viewHeight,
                    NavigationController* nav)
{
    const QStringList paths = ServiceCodes::photoPaths(servicePic);
    if (paths.isEmpty()) {
        delete row.data();
        row = nullptr;
        return viewHeight;
    }
    if (!row)
        row = new PhotoRow(head);
    row->setNavC(nav);
    row->move(0, viewHeight - 5);
    row->setPaths(paths, head->width());
    row->show();
    return row->y() + row->height() + 10;
}

void PhotoRow::goToDetail(QPushButton* sender)
{
    if (!m_navC)
        return;
    auto* viewer = new ImageDetailViewController;
    viewer->setNotDel(true);
    viewer->setImageArray(shownImages());
    QList<QUrl> addresses;
    for (const QString& path : std::as_const(m_paths))
        addresses << QUrl(FunctionManager::fullPathWithUrl(path));
    viewer->setImageAddresses(addresses);
    viewer->setCurrentIndex(qMax(0, int(m_imageArray.indexOf(sender))));
    m_navC->push(viewer, true);
}

void PhotoRow::showStepPhotos(NavigationController* nav, const QJsonValue& pathList)
{
    const QStringList paths = ServiceCodes::photoPaths(pathList);
    if (paths.isEmpty()) {
        ProgressHud::showError(QStringLiteral("维修人员未添加图片"));
        return;
    }
    if (!nav)
        return;
    auto* viewer = new ImageListViewController;
    viewer->setImageArray(paths);
    nav->push(viewer, true);
}

void PhotoRow::showRemark(const QJsonObject& info)
{
    const QString remark = textOf(info.value(QLatin1String("Remarks")));
    Alert::showAlert(QString(), remark.isEmpty() ? QStringLiteral("无备注") : remark, QStringLiteral("好的"),
                     {});
}

void PhotoRow::callResident(const QJsonObject& info)
{
    FunctionManager::makeCall(textOf(info.value(QLatin1String("UserTel"))));
}
