#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPixmap>
#include <QString>

// A tile of the home grids: the tile's picture in the upper part (aspect fit, 30 points kept free below it)
// and its caption along the bottom edge. The tile paints both itself: a home's first frame holds a dozen
// tiles, and a label of its own for each caption would cost a widget, a style pass and a layout apiece.
// A tile is a Tab stop as every button is; the arrow keys move the focus to the next tile that way in the
// grid, and Return, Enter or Space opens the focused one.
class HomeButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int captionHeight = 20;
    static constexpr int captionPixelSize = 15;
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

    // The caption as given, and as shown: cut with "…" when it is wider than the tile.
    QString title() const { return m_title; }
    QString shownCaption() const;
    QString iconName() const { return m_iconName; }
    // Where the caption is drawn (the bottom strip of the tile), in the button's coordinates, and its font.
    QRect captionRect() const;
    QFont captionFont() const;
    // Where the picture is drawn, in the button's coordinates (empty without a picture).
    QRectF imageRect() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The shown caption is fitted when it is first needed (drawn, asked for, or its tooltip shown), not on
    // every change of title, size or font while the screen is being built.
    void captionChanged();
    void fitCaption() const;

    int m_tag = 0;
    QString m_title;
    QString m_iconName;
    QPixmap m_image;
    mutable QString m_shownCaption;
    mutable bool m_captionFitted = false;
};
