#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// Shows one image, drawn at the view's current size, so that a view scaled by a zooming scroll view shows
// the image sharper rather than a stretched copy of a small one.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    enum class ContentMode {
        ScaleToFill, // the image fills the view
        AspectFit,   // the whole image inside the view, kept in proportion, centred
    };

    explicit ImageView(QWidget* parent = nullptr);
    ImageView(const QRect& frame, QWidget* parent);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);

    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    void setBackgroundColor(const QColor& color);

    // Where the image is drawn, in the view's coordinates (empty without an image).
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    QColor m_background = Qt::transparent;
};
