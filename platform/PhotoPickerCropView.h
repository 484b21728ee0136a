#pragma once

#include "platform/Photo.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

// The square crop step of the pickers: a full-window layer over the key window showing the photo with a
// square frame that the user drags into place (the wheel makes it larger or smaller), "取消" and "选取".
// `done` gets the chosen square as a photo (Photo::cropped), or a null photo when cancelled, after the layer
// has closed. Main thread only.
class PhotoPickerCropView : public QWidget
{
    Q_OBJECT
public:
    using DoneBlock = std::function<void(const Photo& square)>;

    static PhotoPickerCropView* open(const Photo& photo, DoneBlock done);
    static PhotoPickerCropView* current();
    ~PhotoPickerCropView() override;

    // The square in upright pixels of the photo; kept inside it. It starts as the largest centred square.
    QRect square() const { return m_square; }
    void setSquare(const QRect& square);

    void choose();
    void cancel();

    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Where the photo is drawn, in this layer's coordinates.
    QRect photoRect() const;
    // The square as drawn.
    QRect squareOnScreen() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PhotoPickerCropView(const Photo& photo, DoneBlock done, QWidget* parent);
    void finish(const Photo& result);
    double scale() const;

    Photo m_photo;
    QImage m_shown; // the photo at the size drawn, once decoded
    DoneBlock m_done;
    QRect m_square;
    QPoint m_dragStart;
    QPoint m_squareAtDragStart;
    QPushButton* m_choose = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_finished = false;
};
