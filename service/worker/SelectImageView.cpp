/*
 * Builds the arrival panel and slides it in and out of its parent. The panel is a time button
 * backed by a lazily made DatePanel, a remark box, a camera photo grid below a hint, and "提交"
 * pinned 60 points above the bottom. When the grid's layoutChanged fires, the panel recomputes its
 * height and keeps "提交" and the date panel at the bottom. "提交" needs a chosen time, passes a
 * Record to the finish block and then slides the panel away for deletion.
 */
#include "service/worker/SelectImageView.h"

#include "Common/views/PlaceholderTextView.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/Screen.h"
#include "service/worker/SelectImagePartView.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

namespace {
// Draws a thin divider. Any height under one pixel is drawn as one pixel, and fractional positions
// are cut off, so the line at 47.5 lands at 47.
QWidget* line(QWidget* parent, const QRectF& frame)
{
    auto* view = new QWidget(parent);
    view->setAttribute(Qt::WA_StyledBackground);
    view->setStyleSheet(Palette::sheet(QStringLiteral("background: @line;")));
    view->setGeometry(int(frame.x()), int(frame.y()), int(frame.width()), qMax(1, int(frame.height())));
    return view;
}

QString timeTitle(const QString& time)
{
    // The two leading spaces indent the text inside the left-aligned button. With no time yet, the
    // button shows the tap prompt.
    return time.isEmpty() ? QStringLiteral("  预计完成时间：点击选择")
                          : QStringLiteral("  预计完成时间：%1").arg(time);
}
} // namespace

SelectImageView::SelectImageView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("SelectImageView { background: white; }"));
    const int width = frame.width();
    line(this, QRectF(0, 0, width, 1));

    m_timeButton = new QPushButton(timeTitle(QString()), this);
    m_timeButton->setGeometry(0, 0, width, 48);
    m_timeButton->setFlat(true);
    m_timeButton->setStyleSheet(Palette::sheet(
        QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; color: @text;"
                       " font-size: 15px; }")));
    connect(m_timeButton, &QPushButton::clicked, this, &SelectImageView::selectTime);
    line(this, QRectF(0, 47.5, width, 0.5));

    m_textView = new PlaceholderTextView(QRect(8, 56, width - 16, 60), this);
    m_textView->setPlaceholder(QStringLiteral("点击输入备注"));
    m_textView->setStyleSheet(
        Palette::sheet(QStringLiteral("PlaceholderTextView { border: 1px solid @lineSoft; }")));
    m_textView->setReturnEndsEditing(true);
    line(this, QRectF(0, 124, width, 0.5));

    m_hintLabel = new Label(QStringLiteral("提示：请拍照签到"), this);
    QFont font;
    font.setPixelSize(13);
    m_hintLabel->setFont(font);
    Palette::setTextColor(m_hintLabel, Palette::kHint);
    m_hintLabel->setGeometry(8, 127, width - 16, 20);
    // Photos start 5 points below the hint: 127 + 20 + 5 = 152.
    m_imgY = m_hintLabel->y() + m_hintLabel->height() + 5;

    m_grid = new PhotoGrid(PhotoGrid::Config::arrivalPanel(), width, this);
    m_grid->move(0, m_imgY);
    connect(m_grid, &PhotoGrid::layoutChanged, this, &SelectImageView::updateImageArray);

    m_submitButton = new QPushButton(QStringLiteral("提交"), this);
    m_submitButton->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @blueAction; color: white; border: none; border-radius: 4px;"
        " font-size: 17px; }")));
    connect(m_submitButton, &QPushButton::clicked, this, &SelectImageView::submit);
    // Called once the submit button exists. It is called again on every height change, so the
    // button stays 60 points above the bottom.
    placeBottom();
}

void SelectImageView::setVc(Screen* vc)
{
    m_vc = vc;
    m_grid->setViewController(vc);
}

void SelectImageView::restore(const Record& record)
{
    if (!record.time.isEmpty()) {
        m_arriveTime = record.time;
        m_timeButton->setText(timeTitle(m_arriveTime));
    }
    m_textView->setPlainText(record.remark);
    m_grid->addPhotos(record.images);
}

void SelectImageView::placeBottom()
{
    m_submitButton->setGeometry(20, height() - 60, width() - 40, 50);
    if (m_datePanel)
        m_datePanel->move(0, m_datePanel->isShown() ? height() - DatePanel::panelHeight : height());
}

void SelectImageView::updateImageArray()
{
    // A third row would run under "提交": the panel grows upward by as much.
    const int needed = qMax(panelHeight, m_grid->y() + m_grid->height() + 10 + 60);
    if (needed != height()) {
        const int bottom = y() + height();
        // While shown, the bottom edge stays put and the panel grows upward; while hidden, the top
        // stays put.
        setGeometry(x(), m_shown ? bottom - needed : y(), width(), needed);
        placeBottom();
    }
}

void SelectImageView::slideTo(int top, bool removeAtEnd)
{
    // Stops any slide still running so two animations never drive "pos" at once.
    if (m_animation)
        m_animation->stop();
    const int duration = DatePanel::animationDuration();
    // With no animation time, the panel jumps to its place and, if asked, is removed at once.
    if (duration <= 0) {
        move(x(), top);
        if (removeAtEnd) {
            hide();
            // Taking the panel off its parent removes it from the host's children at once, before
            // the deferred delete runs.
            setParent(nullptr);
            deleteLater();
        }
        return;
    }
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(duration);
    animation->setEndValue(QPoint(x(), top));
    if (removeAtEnd)
        connect(animation, &QPropertyAnimation::finished, this, [this] {
            hide();
            setParent(nullptr);
            deleteLater();
        });
    m_animation = animation;
    // The animation deletes itself when it stops; m_animation is a QPointer, so it then reads
    // null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SelectImageView::show()
{
    QWidget* host = parentWidget();
    // Without a parent there is nowhere to slide to, so the panel stays as it is.
    if (!host)
        return;
    m_shown = true;
    QWidget::show();
    raise();
    // The slide starts from the panel's current position; the caller places it below the host.
    slideTo(host->height() - height(), false);
}

void SelectImageView::hidden()
{
    QWidget* host = parentWidget();
    m_shown = false;
    Keyboard::endEditing();
    // Without a host to slide inside, the panel is just deleted.
    if (!host) {
        deleteLater();
        return;
    }
    // The target y equals the host's height, which puts the panel just below the host's bottom; it
    // is deleted when the slide ends.
    slideTo(host->height(), true);
}

void SelectImageView::selectTime()
{
    Keyboard::endEditing();
    // The date panel is made once and starts at the current time. Both changed and confirmed set
    // the time, so the button follows the wheels as they turn.
    if (!m_datePanel) {
        m_datePanel = new DatePanel(DatePanel::Mode::DateTime, this);
        m_datePanel->setDateTime(DatePanel::now());
        connect(m_datePanel, &DatePanel::changed, this, &SelectImageView::setTime);
        connect(m_datePanel, &DatePanel::confirmed, this, &SelectImageView::setTime);
    }
    m_datePanel->raise();
    // Escape puts back the time shown before, or none.
    m_datePanel->showPanel([this, shown = m_arriveTime] {
        m_arriveTime = shown;
        m_timeButton->setText(timeTitle(m_arriveTime));
    });
}

void SelectImageView::setTime(const QDateTime& dateTime)
{
    m_arriveTime = dateTime.toString(DatePanel::format(DatePanel::Mode::DateTime));
    m_timeButton->setText(timeTitle(m_arriveTime));
}

void SelectImageView::submit()
{
    Keyboard::endEditing();
    // Only the time is required. Remark and photos may be empty.
    if (m_arriveTime.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请选择完成时间"));
        return;
    }
    const Record record{m_arriveTime, m_textView->toPlainText(), m_grid->photos()};
    if (m_finishBlock)
        m_finishBlock(record);
    // The finish block runs before the slide-out, so the record is handed over even though the
    // panel then deletes itself.
    hidden();
}
