/*
 * Lays out, top to bottom, the shared part of a request head view. addLine places a caption and a
 * value label at m_nextY and moves m_nextY down by lineHeight, while addLineButton sets a button
 * at the right end of the last line and narrows that line's value. addContent places the
 * description caption and label under the lines, and layContentAndPhotos fills and fits that label
 * and lays the photo row beneath it, so addContent has to run first because m_contentLabel is null
 * until then. finishHeight then stretches the white background label over the final height.
 */
#include "service/shared/RequestHeadView.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "service/shared/PhotoRow.h"

#include <QLabel>
#include <QPushButton>
#include <QtMath>

RequestHeadView::RequestHeadView(QWidget* parent) : QWidget(parent)
{
    // The view starts 320 wide and 0 high until finishHeight; each line takes its widths from
    // width() at the time it is added.
    resize(320, 0);
    m_imageView = new Label(this);
    m_imageView->setStyleSheet(QStringLiteral("background: white;"));
    m_imageView->setGeometry(0, 0, 320, 0);
    // Stacked under its siblings, so the white background stays behind every caption, value and
    // button.
    m_imageView->lower();
}

void RequestHeadView::setNavC(NavigationController* nav)
{
    m_navC = nav;
    // The photo row opens its viewers on the same stack, so it follows the change when it exists;
    // a row laid later gets m_navC from layContentAndPhotos.
    if (m_photoRow)
        m_photoRow->setNavC(nav);
}

QList<QPushButton*> RequestHeadView::imageArray() const
{
    return m_photoRow ? m_photoRow->imageArray() : QList<QPushButton*>();
}

QLabel* RequestHeadView::addLine(const QString& caption)
{
    auto* captionLabel = new Label(caption + QStringLiteral("："), this);
    captionLabel->setFont(Palette::font(14));
    Palette::setTextColor(captionLabel, Palette::kTextCaption);
    captionLabel->setGeometry(10, m_nextY, 80, lineHeight);
    auto* value = new Label(this);
    value->setFont(Palette::font(14));
    Palette::setTextColor(value, Palette::kText);
    // The value runs from x 90 to 10 points short of the right edge: 220 wide in a 320-wide view.
    value->setGeometry(90, m_nextY, width() - 100, lineHeight);
    m_lastLine = value;
    m_nextY += lineHeight;
    return value;
}

QPushButton* RequestHeadView::addLineButton(const QString& title)
{
    auto* button = new QPushButton(title, this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Palette::font(13));
    button->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { color: @blueAction; border: 1px solid "
                                      "@blueAction; border-radius: 3px; background: white; }")));
    // One point under the line's top, and lineHeight - 2 (20) high, the button sits centred in the
    // 22-point line.
    const int y = m_lastLine ? m_lastLine->y() + 1 : m_nextY;
    button->setGeometry(width() - 80, y, 70, lineHeight - 2);
    // The value then ends at width() - 85, 5 points before the button at width() - 80: in a
    // 320-wide view it is 145 wide, and the button spans 240 to 310.
    if (m_lastLine)
        m_lastLine->setFixedWidth(width() - 90 - 85);
    return button;
}

void RequestHeadView::addContent(const QString& caption)
{
    auto* captionLabel = new Label(caption + QStringLiteral("："), this);
    captionLabel->setFont(Palette::font(14));
    Palette::setTextColor(captionLabel, Palette::kTextCaption);
    captionLabel->setGeometry(10, m_nextY, 100, lineHeight);
    m_nextY += lineHeight;
    m_contentLabel = new Label(this);
    m_contentLabel->setFont(Palette::font(15));
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Palette::setTextColor(m_contentLabel, Qt::black);
    // The description starts one line below its caption with a placeholder height that
    // layContentAndPhotos replaces with the fitted one.
    m_contentLabel->setGeometry(10, m_nextY, width() - 20, lineHeight);
}

int RequestHeadView::layContentAndPhotos(const QJsonObject& info, int gapBelow)
{
    m_contentLabel->setText(textOf(info.value(QLatin1String("ServiceContent"))));
    m_contentLabel->resize(m_contentLabel->width(),
                           int(FunctionManager::getFitSizeWithLabel(m_contentLabel).height()));
    // The photo row, if any, starts at this y, and PhotoRow::layIn returns the height the view
    // ends with.
    const int height = m_contentLabel->y() + m_contentLabel->height() + gapBelow;
    return PhotoRow::layIn(this, m_photoRow, info.value(QLatin1String("ServicePic")), height, m_navC);
}

void RequestHeadView::finishHeight(int height)
{
    resize(width(), height);
    m_imageView->setGeometry(0, 0, width(), height);
}
