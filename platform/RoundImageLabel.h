#pragma once

#include "platform/Label.h"
#include <QColor>

// An avatar: a label whose picture is drawn inside the largest circle that fits it (centred), covering the
// circle in proportion, with an antialiased edge. A fill colour, when set, shows in the circle while there
// is no picture. The picture is set as on any label (ImageLoader sets it too).
class RoundImageLabel : public Label
{
    Q_OBJECT
public:
    explicit RoundImageLabel(QWidget* parent = nullptr);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);

    // The circle, in the label's coordinates.
    QRectF circleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
};
