#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPixmap>
#include <QString>

class QLabel;

// A tile of the home grids: the tile's picture in the upper part (aspect fit, 30 points kept free below it)
// and its caption along the bottom edge. The caption label is created by the first setTitle() call.
class HomeButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int captionHeight = 20;
    static constexpr int imageBottomInset = 30;

    explicit HomeButton(QWidget* parent = nullptr);

    // The tiles laid directly in a grid's container, and the one of them with a given tag (or nullptr).
    static QList<HomeButton*> buttonsIn(const QWidget* container);
    static HomeButton* withTag(const QWidget* container, int tag);

    // The picture named `icon` (imageNamed) and the caption text `title`.
    void setTitle(const QString& title, const QString& andIcon);

    // The tile's index, which the home screen dispatches on.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The caption as given (the label shows it cut with "…" when it is wider than the tile).
    QString title() const { return m_title; }
    QString iconName() const { return m_iconName; }
    // nullptr before the first setTitle().
    QLabel* captionLabel() const { return m_captionLabel; }
    // Where the picture is drawn, in the button's coordinates (empty without a picture).
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateCaption();

    int m_tag = 0;
    QString m_title;
    QString m_iconName;
    QPixmap m_image;
    QLabel* m_captionLabel = nullptr;
};
