/*
 * Builds the photo strip of the completion form: a white panel holding a camera-only photo grid as
 * wide as the frame, a hint label over its top, and a one-pixel separator along the bottom. Each
 * layoutChanged from the grid runs updateImageArray, which fits the strip to the grid's new height
 * and then tells the owner.
 */
#include "service/worker/SelectImagePartView.h"

#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/Screen.h"

#include <QLabel>

SelectImagePartView::SelectImagePartView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("SelectImagePartView { background: white; }"));
    m_grid = new PhotoGrid(PhotoGrid::Config::workerStrip(), frame.width(), this);
    m_grid->move(0, 0);
    m_hintLabel = new Label(QStringLiteral("提示：请拍照签到"), this);
    QFont font;
    font.setPixelSize(13);
    m_hintLabel->setFont(font);
    Palette::setTextColor(m_hintLabel, Palette::kHint);
    m_hintLabel->setGeometry(8, 4, frame.width() - 16, 20);
    m_separator = new QWidget(this);
    m_separator->setAttribute(Qt::WA_StyledBackground);
    m_separator->setStyleSheet(Palette::sheet(QStringLiteral("background: @line;")));
    m_separator->setGeometry(0, frame.height() - 1, frame.width(), 1);
    connect(m_grid, &PhotoGrid::layoutChanged, this, &SelectImagePartView::updateImageArray);
}

void SelectImagePartView::setVc(Screen* vc)
{
    m_vc = vc;
    m_grid->setViewController(vc);
}

void SelectImagePartView::updateImageArray()
{
    // The strip takes the grid's height, so it grows and shrinks with the grid's rows; the
    // separator has to move with the new bottom.
    resize(width(), m_grid->height());
    m_separator->setGeometry(0, height() - 1, width(), 1);
    // The block runs only after the resize, so the owner reads the strip's new height.
    if (m_updateFrameBlock)
        m_updateFrameBlock();
}
