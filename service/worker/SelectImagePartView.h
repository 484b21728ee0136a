#pragma once

#include "Common/views/PhotoGrid.h"
#include "platform/Photo.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class Screen;

// The photo strip on top of the completion form: the hint "提示：请拍照签到", the photos taken so far as
// 70-point squares four to a row, and the camera button in the next free place (8 photos at most). It
// grows and shrinks by whole rows and calls its update block after every re-layout so that its owner can
// lay its list out again. Photos come from the camera only; without a camera it adds nothing (the picker
// says so).
class SelectImagePartView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int hintHeight = 28;

    explicit SelectImagePartView(const QRect& frame, QWidget* parent = nullptr);

    Screen* vc() const { return m_vc; }
    void setVc(Screen* vc);
    void setUpdateFrameBlock(std::function<void()> block) { m_updateFrameBlock = std::move(block); }

    // The photo buttons in the order taken, and the photos behind them.
    QList<QPushButton*> imageArray() const { return m_grid->photoButtons(); }
    QList<Photo> photos() const { return m_grid->photos(); }
    void addPhotos(const QList<Photo>& photos) { m_grid->addPhotos(photos); }

    PhotoGrid* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_grid->addButton(); }
    QLabel* hintLabel() const { return m_hintLabel; }
    QWidget* separator() const { return m_separator; }

    // The camera button's action.
    void showImageSelect() { m_grid->showImageSelect(); }

private:
    void updateImageArray();

    PhotoGrid* m_grid;
    QLabel* m_hintLabel;
    QWidget* m_separator;
    QPointer<Screen> m_vc;
    std::function<void()> m_updateFrameBlock;
};
