#pragma once

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include "platform/NavigationController.h"

class QPushButton;

// The photos of a request under a head view's description: squares of 74 points, four to a row, with
// equal gaps; a tap opens the photo viewer at that photo. It also holds the actions that every head view
// shares: the worker's arrival and completion photos and the worker's remark.
class PhotoRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int imageWidth = 74;
    static constexpr int perRow = 4;

    // Slot `index` of the rows of four squares that the forms' photo grids use too (PhotoGridGeometry):
    // column i mod 4, row i div 4, the gap (viewWidth − 4 × side) / 5 before each; `top` is added to y.
    static QRectF slotFrame(int index, int viewWidth, float top = 0, int side = imageWidth);

    explicit PhotoRow(QWidget* parent = nullptr);

    NavigationController* navC() const { return m_navC; }
    void setNavC(NavigationController* nav) { m_navC = nav; }

    // Shows one thumbnail per path (full addresses through fullPathWithUrl, "defaultImg" while loading or on
    // failure) and takes the height of the last one's bottom, in whole points. Width: `width`. A square whose
    // path is the same as before is kept as it is, with its picture or the load still under way.
    void setPaths(const QStringList& paths, int width);
    QStringList paths() const { return m_paths; }
    QList<QPushButton*> imageArray() const { return m_imageArray; }
    // What the thumbnails show now (a placeholder while a photo loads).
    QList<QImage> shownImages() const;

    // Lays a row under a head view: nothing without paths; otherwise the row starts 5 points above
    // `viewHeight` and the head ends 10 points below the row. Returns the head's new height. A row of an
    // earlier fill (`row`) is moved and given the new paths; it is deleted and set to nullptr when there are
    // no paths.
    static int layIn(QWidget* head, QPointer<PhotoRow>& row, const QJsonValue& servicePic, int viewHeight,
                     NavigationController* nav);

    // The viewer at the tapped thumbnail, without deletion.
    void goToDetail(QPushButton* sender);

    // The worker's photos of a step ("ActualReachPic", "CompletePic"): the server photo viewer, or the error
    // "维修人员未添加图片" when there are none.
    static void showStepPhotos(NavigationController* nav, const QJsonValue& pathList);
    // The worker's remark in an alert ("无备注" when empty) with the one button "好的".
    static void showRemark(const QJsonObject& info);
    // Dials "UserTel" of the record (filtered; an empty number calls nothing).
    static void callResident(const QJsonObject& info);

private:
    // A new square in the grey of `grey`, opening the viewer when tapped.
    QPushButton* makeSquare(const QPalette& grey);

    QPointer<NavigationController> m_navC;
    QStringList m_paths;
    QList<QPushButton*> m_imageArray;
};
