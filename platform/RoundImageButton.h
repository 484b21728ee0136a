#pragma once

#include <QColor>
#include <QPushButton>

// A tappable avatar: a button whose icon is drawn as RoundImageLabel draws its picture (inside the largest
// circle that fits, smooth edge), with an optional ring along the edge. The icon is set as on any button
// (ImageLoader sets it too); the button draws no frame or background of its own.
class RoundImageButton : public QPushButton
{
    Q_OBJECT
public:
    explicit RoundImageButton(QWidget* parent = nullptr);

    void setRing(const QColor& color, qreal width);

    // The circle, in the button's coordinates.
    QRectF circleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_ring = Qt::transparent;
    qreal m_ringWidth = 0;
};
