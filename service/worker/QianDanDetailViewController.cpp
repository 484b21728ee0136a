/*
 * Shows one offered repair request as a table: the request head as the header view, two rows
 * (expected arrival time and remark) and a grab button as the footer. m_arriveTime holds the
 * chosen time. The date panel's changed and confirmed signals set it, scrolling the panel away
 * sets it, and Escape restores it; every change reloads the table so that row 0 shows it.
 * qiangDan() requires a time and sends it with ServiceID and the remark. On an accepted reply it
 * runs the block and pops the screen if the screen is still on top; the reply lambda holds a
 * QPointer, so a screen closed in the meantime ignores the reply.
 */
#include "service/worker/QianDanDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/KeyBoardAutoManager.h"
#include "Common/views/PlaceholderTextView.h"
#include "Common/views/UITableViewCus.h"
#include "Common/views/UIView+Ext.h"
#include "platform/DatePanel.h"
#include "platform/Keyboard.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "platform/TableViewCell.h"
#include "service/worker/QiangDanDetailView.h"

#include <QLabel>
#include <QPushButton>

namespace {
// Row 0 is one line of text; row 1 is 70 px tall so the remark text view can fill it.
constexpr int kTimeRowHeight = 46;
constexpr int kRemarkRowHeight = 70;

// A thin grey line across `parent` at y.
void addLine(QWidget* parent, int y)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("line"));
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Palette::kLine);
    line->setPalette(pal);
    line->setGeometry(0, y, parent->width(), 1);
}
} // namespace

QianDanDetailViewController::QianDanDetailViewController(QWidget* parent) : SuperViewController(parent) {}

void QianDanDetailViewController::viewDidLoad()
{
    SuperViewController::viewDidLoad();
    setTitle(QStringLiteral("报修单详情"));

    auto* table = new UITableViewCus(rect(), TableView::Style::Plain, this);
    table->setSeparatorStyle(TableView::SeparatorStyle::None);
    table->setContentInset(QMargins(0, 5, 0, 50));
    // The remark row's text view shows the row's fill and no frame; named on the list, not on the row.
    table->setStyleSheet(QStringLiteral("PlaceholderTextView { background: transparent; border: none; }"));
    table->setDataSource(this);
    table->setDelegate(this);
    setTableView(table);

    // The head is filled with the request before its height is read. The container is 15 px
    // taller, which leaves a gap above the rows.
    m_headView = new QiangDanDetailView;
    m_headView->resize(::width(table), m_headView->height());
    m_headView->setNavC(navigationController());
    m_headView->updateWithInfo(m_reportInfo);
    auto* container = new QWidget;
    m_headView->setParent(container);
    m_headView->move(0, 0);
    container->resize(m_headView->width(), m_headView->height() + 15);
    table->setTableHeaderView(container);

    auto* footer = new QWidget;
    footer->resize(::width(table), 60);
    m_grabButton = new QPushButton(QStringLiteral("我要接单"), footer);
    m_grabButton->setGeometry(10, 13, ::width(table) - 20, 44);
    m_grabButton->setFont(Palette::font(17, true));
    m_grabButton->setCursor(Qt::PointingHandCursor);
    m_grabButton->setStyleSheet(Palette::sheet(QStringLiteral(
        "QPushButton { background: @orange; color: white; border: none; border-radius: 4px; }")));
    connect(m_grabButton, &QPushButton::clicked, this, &QianDanDetailViewController::qiangDan);
    table->setTableFooterView(footer);
}

void QianDanDetailViewController::viewDidAppear(bool animated)
{
    SuperViewController::viewDidAppear(animated);
    // The stack is certain only once the screen is on it.
    if (m_headView)
        m_headView->setNavC(navigationController());
    KeyBoardAutoManager::keyboardManager()->startListen();
}

void QianDanDetailViewController::viewWillDisappear(bool animated)
{
    SuperViewController::viewWillDisappear(animated);
    KeyBoardAutoManager::keyboardManager()->stopListen();
}

int QianDanDetailViewController::numberOfRowsInSection(TableView*, int)
{
    return 2;
}

qreal QianDanDetailViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return indexPath.row == 0 ? kTimeRowHeight : kRemarkRowHeight;
}

TableViewCell* QianDanDetailViewController::cellForRowAtIndexPath(TableView* tableView,
                                                                  const IndexPath& indexPath)
{
    // Each row has its own identifier ("0" or "1"), so the remark cell and its text view are built
    // once and reused. m_textView therefore keeps pointing at the one field.
    const QString identifier = QString::number(indexPath.row);
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Default, identifier);
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        // Sized from the row height (46 or 70), so the content view and the text view below match
        // the row.
        cell->resize(::width(tableView), int(heightForRowAtIndexPath(tableView, indexPath)));
        cell->contentView()->resize(cell->size());
        cell->setAutoFillBackground(true);
        QPalette pal = cell->palette();
        pal.setColor(QPalette::Window, Palette::kFieldFill);
        cell->setPalette(pal);
        cell->textLabel()->setFont(Palette::font(15));
        addLine(cell->contentView(), 0);
        if (indexPath.row == 1) {
            m_textView = new PlaceholderTextView(QRect(0, 0, ::width(tableView), kRemarkRowHeight),
                                                 cell->contentView());
            m_textView->setFont(Palette::font(15));
            m_textView->setPlaceholderFont(Palette::font(15));
            m_textView->setPlaceholderColor(Qt::gray);
            m_textView->setPlaceholder(QStringLiteral("点击输入备注"));
            m_textView->setReturnEndsEditing(true);
            // Placed at y 69, the bottom pixel of the 70 px field.
            addLine(m_textView, kRemarkRowHeight - 1);
        }
    }
    // Set on every call, even for a reused cell, so reloadData shows the latest m_arriveTime. An
    // empty time reads "点击选择".
    if (indexPath.row == 0) {
        cell->textLabel()->setText(
            QStringLiteral("预计到达时间：%1")
                .arg(m_arriveTime.isEmpty() ? QStringLiteral("点击选择") : m_arriveTime));
    }
    return cell;
}

void QianDanDetailViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    if (indexPath.row == 0)
        selectTime();
}

void QianDanDetailViewController::scrollViewDidScroll(TableView*)
{
    // Any scroll ends editing and, if the panel is up, keeps the panel's time and slides it away.
    Keyboard::endEditing();
    hiddenTimePicker();
}

void QianDanDetailViewController::selectTime()
{
    Keyboard::endEditing();
    // The panel is created on first use only; later openings reuse it, with its wheels where they
    // were left.
    if (!m_datePanel) {
        m_datePanel = new DatePanel(DatePanel::Mode::DateTime, this);
        // Preset to now, before listening: only a turn of the wheels or "确定" chooses a time.
        m_datePanel->setDateTime(DatePanel::now());
        connect(m_datePanel, &DatePanel::changed, this, &QianDanDetailViewController::datePickerChange);
        // "确定" without turning the wheels still chooses the time shown.
        connect(m_datePanel, &DatePanel::confirmed, this, &QianDanDetailViewController::datePickerChange);
    }
    m_datePanel->raise();
    // Escape puts back the time shown before, or none.
    m_datePanel->showPanel([this, shown = m_arriveTime] {
        m_arriveTime = shown;
        if (tableView())
            tableView()->reloadData();
    });
}

void QianDanDetailViewController::datePickerChange(const QDateTime& dateTime)
{
    // This is the text shown in row 0 and sent by qiangDan().
    m_arriveTime = dateTime.toString(DatePanel::format(DatePanel::Mode::DateTime));
    if (tableView())
        tableView()->reloadData();
}

void QianDanDetailViewController::hiddenTimePicker()
{
    // When the panel was never built or is already down, no time is taken, so a scroll alone never
    // picks one.
    if (!m_datePanel || !m_datePanel->isShown())
        return;
    datePickerChange(m_datePanel->dateTime());
    m_datePanel->hidePanel();
}

void QianDanDetailViewController::qiangDan()
{
    Keyboard::endEditing();
    // Nothing is sent without a time; the remark is optional.
    if (m_arriveTime.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请选择预计到达时间"));
        return;
    }
    // An empty remark still goes, as the empty text; without the remark row there is none to send.
    QString remark;
    // Until row 1 has been built, remark stays a null QString.
    if (m_textView) {
        remark = m_textView->toPlainText();
        if (remark.isEmpty())
            remark = QStringLiteral("");
    }
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->qiangDanWithTime(
        m_arriveTime, intOf(m_reportInfo.value(QLatin1String("ServiceID"))), remark,
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->qiangDanBack(reply);
        });
}

void QianDanDetailViewController::qiangDanBack(const QJsonObject& reply)
{
    // When checkReply rejects the reply, the method stops here and the screen keeps its time and
    // remark.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
    // The block lets the list that opened this screen reload.
    if (m_block)
        m_block();
    NavigationController* nav = navigationController();
    // Pops only when this screen is still on top, so a screen pushed over it in the meantime is
    // not the one popped.
    if (nav && nav->topViewController() == this)
        nav->pop(true);
}
