/*
 * Shows a photo under a square frame that the user drags and resizes, then hands back the cropped
 * square or a null photo. The frame is kept in the photo's own upright pixels, and every drawing
 * and mouse step converts through scale() and photoRect(). At most one layer is recorded as shown.
 * finish() runs once: it hides the layer, schedules its deletion and then calls `done`.
 */
#include "platform/PhotoPickerCropView.h"

#include "platform/MainWindow.h"
#include "platform/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWheelEvent>

namespace {
// Height of the bottom button bar; the photo is fitted into the window minus this strip.
constexpr int kBarHeight = 60;
// The square never gets smaller than this, unless the photo's shorter side is smaller still.
constexpr int kMinimumSide = 16; // in photo pixels

// The most recently opened layer; the QPointer becomes null once that layer is deleted.
QPointer<PhotoPickerCropView>& shownView()
{
    static QPointer<PhotoPickerCropView> view;
    return view;
}

QPushButton* barButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setStyleSheet(Palette::flatButton(Qt::white, Palette::kSizeButton));
    return button;
}
} // namespace

// With no key window the parent is null, and the constructor falls back to a 320×568 size.
PhotoPickerCropView* PhotoPickerCropView::open(const Photo& photo, DoneBlock done)
{
    auto* view = new PhotoPickerCropView(photo, std::move(done), MainWindow::keyWindow());
    shownView() = view;
    view->show();
    view->raise();
    return view;
}

PhotoPickerCropView* PhotoPickerCropView::current()
{
    PhotoPickerCropView* view = shownView();
    // A finished layer counts as closed even before deleteLater has deleted it.
    return view && !view->m_finished ? view : nullptr;
}

PhotoPickerCropView::PhotoPickerCropView(const Photo& photo, DoneBlock done, QWidget* parent)
    : QWidget(parent), m_photo(photo), m_done(std::move(done))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent)
        setGeometry(parent->rect());
    else
        resize(320, 568);
    m_cancel = barButton(QStringLiteral("取消"), this);
    connect(m_cancel, &QPushButton::clicked, this, &PhotoPickerCropView::cancel);
    m_choose = barButton(QStringLiteral("选取"), this);
    connect(m_choose, &QPushButton::clicked, this, &PhotoPickerCropView::choose);
    // Places the buttons before any real resize arrives; resizeEvent never reads its argument.
    resizeEvent(nullptr);

    const QSize size = m_photo.size();
    const int side = qMin(size.width(), size.height());
    // Starts with the largest centred square. For example, a 4000×3000 photo gives side 3000 at
    // (500, 0).
    setSquare(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));

    // The thumbnail shows at once; the photo at the layer's size follows from a worker.
    const QSize bounds = (QSizeF(photoRect().size()) * devicePixelRatioF()).toSize();
    // The size is asked for in device pixels: a 300×225 area at ratio 2.0 asks for 600×450. A null
    // image is ignored, so the thumbnail stays.
    m_photo.loadImage(bounds, this, [this](const QImage& image) {
        if (image.isNull())
            return;
        m_shown = image;
        update();
    });
}

PhotoPickerCropView::~PhotoPickerCropView() = default;

void PhotoPickerCropView::resizeEvent(QResizeEvent*)
{
    const int barTop = height() - kBarHeight;
    // Both buttons are 70×44, 8 px below the bar's top and 10 px in from either side.
    m_cancel->setGeometry(10, barTop + 8, 70, 44);
    m_choose->setGeometry(width() - 80, barTop + 8, 70, 44);
}

QRect PhotoPickerCropView::photoRect() const
{
    const QRect area(0, 0, width(), height() - kBarHeight);
    // A 4000×3000 photo in a 320×508 area becomes 320×240, centred at y = 134.
    const QSize size = m_photo.size().scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

double PhotoPickerCropView::scale() const
{
    const QSize size = m_photo.size();
    // Screen pixels per photo pixel, e.g. 320 / 4000 = 0.08. An empty photo gives 1.0 so nothing
    // divides by zero.
    return size.isEmpty() ? 1.0 : double(photoRect().width()) / size.width();
}

QRect PhotoPickerCropView::squareOnScreen() const
{
    const double s = scale();
    const QRect area = photoRect();
    // With scale 0.08, the square (500, 0, 3000) draws at (40, 134), 240 px wide.
    return QRect(area.x() + qRound(m_square.x() * s), area.y() + qRound(m_square.y() * s),
                 qRound(m_square.width() * s), qRound(m_square.height() * s));
}

void PhotoPickerCropView::setSquare(const QRect& square)
{
    const QSize size = m_photo.size();
    const int limit = qMin(size.width(), size.height());
    // Clamps the side to between min(16, shorter side) and the shorter side. On a 4000×3000 photo
    // a 5000 side becomes 3000.
    const int side = qBound(qMin(kMinimumSide, limit), qMin(square.width(), square.height()), limit);
    // The position is clamped after the side, so a square at x = 1500 with side 3000 moves back to
    // x = 1000.
    const int x = qBound(0, square.x(), size.width() - side);
    const int y = qBound(0, square.y(), size.height() - side);
    m_square = QRect(x, y, side, side);
    update();
}

void PhotoPickerCropView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The thumbnail is drawn until the decoded image arrives.
    painter.drawImage(photoRect(), m_shown.isNull() ? m_photo.thumbnail() : m_shown);
    // Dim everything but the square.
    QPainterPath outside;
    outside.addRect(photoRect());
    QPainterPath inside;
    inside.addRect(squareOnScreen());
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 140));
    painter.setPen(QPen(Qt::white, 1));
    // The inset of one pixel keeps the white border inside the square's own pixels.
    painter.drawRect(squareOnScreen().adjusted(0, 0, -1, -1));
}

void PhotoPickerCropView::mousePressEvent(QMouseEvent* event)
{
    m_dragStart = event->position().toPoint();
    // Each move is measured from the press, so rounding never adds up over a drag.
    m_squareAtDragStart = m_square.topLeft();
}

void PhotoPickerCropView::mouseMoveEvent(QMouseEvent* event)
{
    const double s = scale();
    if (s <= 0)
        return;
    // Screen distance is turned into photo pixels: 8 px at scale 0.08 is 100 photo pixels. The s
    // <= 0 check avoids dividing by zero when the photo area has no width.
    const QPoint moved = event->position().toPoint() - m_dragStart;
    setSquare(
        QRect(m_squareAtDragStart + QPoint(qRound(moved.x() / s), qRound(moved.y() / s)), m_square.size()));
}

void PhotoPickerCropView::wheelEvent(QWheelEvent* event)
{
    // One notch grows or shrinks the square by a tenth, around its centre.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    // A notch of 120 units counts as one step, and partial deltas are dropped. On a side of 3000,
    // one step up gives 2700, and one step down gives 3300, which setSquare cuts back to 3000.
    const int side = qMax(1, qRound(m_square.width() * (1.0 - 0.1 * steps)));
    const QPoint centre = m_square.center();
    // Keeps the centre, but setSquare may still shift the square to keep it inside the photo.
    setSquare(QRect(centre.x() - side / 2, centre.y() - side / 2, side, side));
}

void PhotoPickerCropView::choose()
{
    finish(m_photo.cropped(m_square));
}

void PhotoPickerCropView::cancel()
{
    // A null photo is what tells `done` the user cancelled.
    finish(Photo());
}

void PhotoPickerCropView::finish(const Photo& result)
{
    // Repeat calls (both buttons, or choose after cancel) do nothing.
    if (m_finished)
        return;
    m_finished = true;
    hide();
    // `done` is moved out first and deletion is only scheduled, so the callback runs with the
    // layer hidden but still alive, and current() already returns null.
    DoneBlock done = std::move(m_done);
    deleteLater();
    if (done)
        done(result);
}
