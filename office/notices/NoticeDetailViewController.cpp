/*
 * Lays out one notice from m_noticeInfo as labels inside a scroll view. The Title, AuthorName,
 * CreateTime and Contents values are read only in viewDidLoad, so setNoticeInfo has to be called
 * before the view loads. The three header labels sit at fixed offsets. The content label is sized
 * to its text, a white background is matched to it, and the scroll content ends at that label's
 * bottom. resizeEvent resizes only the scroll view.
 */
#include "office/notices/NoticeDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/views/UIView+Ext.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"

#include <QLabel>

namespace {
// This is the side margin. Labels are the view's width minus twice this value, so a 375-wide view
// gives 345.
constexpr int kMargin = 15;

// The size is set in pixels, the colour through the WindowText palette role, and wrapping is
// turned on.
QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color)
{
    auto* label = new Label(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setWordWrap(true);
    return label;
}
} // namespace

NoticeDetailViewController::NoticeDetailViewController(QWidget* parent) : SuperViewController(parent) {}

void NoticeDetailViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("通知详情"));

    // The scroll view starts at the view's rect at load time, and resizeEvent keeps it matching
    // afterwards.
    m_scrollView = new ScrollView(rect(), this);
    QWidget* content = m_scrollView->contentView();
    // The width is computed once, so the labels do not follow later resizes.
    const int width = ::width(this) - 2 * kMargin;

    m_titleLabel = makeLabel(content, 17, Qt::black);
    m_titleLabel->setGeometry(kMargin, 12, width, 24);
    m_authorLabel = makeLabel(content, 13, QColor(128, 128, 128));
    m_authorLabel->setGeometry(kMargin, 40, width, 18);
    m_timeLabel = makeLabel(content, 13, QColor(128, 128, 128));
    m_timeLabel->setGeometry(kMargin, 60, width, 18);

    m_contentBgView = new QWidget(content);
    m_contentBgView->setAutoFillBackground(true);
    QPalette bg = m_contentBgView->palette();
    bg.setColor(QPalette::Window, Qt::white);
    m_contentBgView->setPalette(bg);
    m_contentLabel = makeLabel(content, 15, Qt::black);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_titleLabel->setText(
        QStringLiteral("标题：%1").arg(textOf(m_noticeInfo.value(QStringLiteral("Title")))));
    m_authorLabel->setText(
        QStringLiteral("发布人：%1").arg(textOf(m_noticeInfo.value(QStringLiteral("AuthorName")))));
    m_timeLabel->setText(
        QStringLiteral("时间：%1").arg(textOf(m_noticeInfo.value(QStringLiteral("CreateTime")))));
    // The notice's own text, whatever its length.
    m_contentLabel->setText(textOf(m_noticeInfo.value(QStringLiteral("Contents"))));
    // The label gets its final width before it is measured, then gets the measured height at the
    // same position.
    m_contentLabel->setGeometry(kMargin, 90, width, 20);
    const int contentHeight = int(FunctionManager::getFitSizeWithLabel(m_contentLabel).height());
    m_contentLabel->setGeometry(kMargin, 90, width, contentHeight);
    // The background spans the full view width at the label's y and height, so it also fills the
    // margins.
    m_contentBgView->setGeometry(0, 90, ::width(this), contentHeight);
    // This keeps the background beneath every label in the content view.
    m_contentBgView->lower();

    // The content height stops at the bottom of the notice text, so a text measured at 200 gives
    // 90 + 200 = 290.
    m_scrollView->setContentSize(QSize(::width(m_scrollView), int(bottom(m_contentLabel))));
    m_scrollView->show();
}

void NoticeDetailViewController::resizeEvent(QResizeEvent* event)
{
    SuperViewController::resizeEvent(event);
    if (m_scrollView)
        m_scrollView->setGeometry(rect());
}
