/*
 * Builds the fee search bar: two month buttons and a search button, laid out from the bar's width.
 * Each month button carries a "tag" property that is 0 while it shows its placeholder and 1 once
 * setMonth or restoreMonth gives it a month; isChosen reads only that tag. setMonth writes into
 * m_currentBtn, which the owner must set first through setCurrentBtn. initView styles the buttons,
 * adds the arrow icons and lays them out, and resizeEvent keeps that layout in step with the width
 * afterwards.
 */
#include "office/fees/ConView.h"

#include "platform/Images.h"
#include "platform/Label.h"
#include "platform/Palette.h"

#include <QLabel>
#include <QPushButton>

namespace {
const char* kTag = "tag";
const QString kBeginPlaceholder = QStringLiteral("开始月份");
const QString kEndPlaceholder = QStringLiteral("结束月份");

QPushButton* monthButton(const QString& placeholder, QWidget* parent)
{
    auto* button = new QPushButton(placeholder, parent);
    // Each month button starts unchosen, with tag 0 and its placeholder text.
    button->setProperty(kTag, 0);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    return button;
}
} // namespace

ConView::ConView(QWidget* parent)
    : QWidget(parent), m_beginBtn(monthButton(kBeginPlaceholder, this)),
      m_endBtn(monthButton(kEndPlaceholder, this)), m_searchBtn(new QPushButton(QStringLiteral("查询"), this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // This is the default width until the owner resizes the bar.
    resize(320, viewHeight);
    QFont font = m_searchBtn->font();
    font.setPixelSize(15);
    m_searchBtn->setFont(font);
}

bool ConView::isChosen(const QPushButton* button)
{
    return button && button->property(kTag).toInt() == 1;
}

void ConView::setMonth(const QString& month)
{
    // Empty text or no current button changes nothing, and the tag stays as it was.
    if (month.isEmpty() || !m_currentBtn)
        return;
    m_monthTime = month;
    m_currentBtn->setProperty(kTag, 1);
    m_currentBtn->setText(month);
}

void ConView::restoreMonth(QPushButton* button, const QString& month)
{
    if (!button)
        return;
    // The tag follows the month: empty text puts back 0 and the placeholder that belongs to
    // whichever of the two buttons this is.
    button->setProperty(kTag, month.isEmpty() ? 0 : 1);
    button->setText(!month.isEmpty() ? month : button == m_beginBtn ? kBeginPlaceholder : kEndPlaceholder);
}

void ConView::initView()
{
    m_searchBtn->setStyleSheet(
        Palette::sheet(QStringLiteral("QPushButton { color: white; background: @blue; border: none; "
                                      "border-radius: 4px; }")));
    for (QPushButton* button : {m_beginBtn, m_endBtn}) {
        button->setStyleSheet(
            Palette::sheet(QStringLiteral("QPushButton { color: @text; background: white; text-align: left; "
                                          "padding-left: 8px; border: 1px solid @fieldBorder; }")));
        auto* arrow = new Label(button);
        arrow->setObjectName(QStringLiteral("downIcon"));
        arrow->setPixmap(imageNamed(QStringLiteral("downIcon")));
        arrow->setScaledContents(true);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Lays out once now with no event, so the arrows added above get their places without waiting
    // for a resize.
    resizeEvent(nullptr);
}

void ConView::resizeEvent(QResizeEvent* event)
{
    // The null event from initView is not passed on to QWidget.
    if (event)
        QWidget::resizeEvent(event);
    const int w = width();
    const int searchWidth = 60;
    // For w = 320, (320 - 60 - 40) / 2 = 110, so begin spans 10–120, end 130–240 and search
    // 250–310.
    const int monthWidth = (w - searchWidth - 40) / 2;
    m_beginBtn->setGeometry(10, 8, monthWidth, 32);
    m_endBtn->setGeometry(20 + monthWidth, 8, monthWidth, 32);
    m_searchBtn->setGeometry(w - 10 - searchWidth, 8, searchWidth, 32);
    // Arrows are looked up by object name on every resize, so a resize before initView finds none
    // and places nothing.
    for (QPushButton* button : {m_beginBtn, m_endBtn}) {
        // The arrow sits 20 points in from the button's right edge, centred.
        if (auto* arrow = button->findChild<QLabel*>(QStringLiteral("downIcon")))
            arrow->setGeometry(button->width() - 20 - 16, (button->height() - 16) / 2, 16, 16);
    }
}
