/*
 * Shows a repair request to finance, with the finance head, the cost items and the total strip in
 * a shaded footer. An unsettled request gets "结单", which opens a month panel that is built once
 * and then reused. The panel's changes record the shown month in m_timeString, and "确定" calls
 * submit. Submit sends the service id with that month. Success emits settled and pops the screen
 * if it is still on top.
 */
#include "service/finance/FinanceRepairDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/TextBarButton.h"
#include "Common/views/UIView+Ext.h"
#include "platform/DatePanel.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Palette.h"
#include "platform/ProgressHud.h"
#include "service/finance/FinanceRepairHeadView.h"

#include <QLabel>

FinanceRepairDetailViewController::FinanceRepairDetailViewController(QWidget* parent)
    : RequestDetailScreen(parent)
{
}

FinanceRepairHeadView* FinanceRepairDetailViewController::financeHead() const
{
    // Returns nullptr if the content view is not a FinanceRepairHeadView.
    return qobject_cast<FinanceRepairHeadView*>(contentView());
}

RequestHeadView* FinanceRepairDetailViewController::createHeadView()
{
    return new FinanceRepairHeadView;
}

void FinanceRepairDetailViewController::viewDidLoad()
{
    setTitle(QStringLiteral("报修单详情"));
    // The choice is made once, at load; a request marked finished never gets the "结单" button.
    if (!m_isFinished) {
        QPushButton* button = makeTextBarButton(QStringLiteral("结单"), 70);
        connect(button, &QPushButton::clicked, this, &FinanceRepairDetailViewController::check);
        navigationItem()->setRightBarButton(button);
        m_checkButton = button;
    }
    // The table is adjusted only after the base setup, since everything below works through
    // tableView().
    RequestDetailScreen::viewDidLoad();
    // Room under the list for the total strip.
    tableView()->resize(::width(this), ::height(this) - 50);
    // The 50-point bottom inset matches the height taken off the table, so the last rows can
    // scroll clear of the strip.
    tableView()->setContentInset(QMargins(0, 5, 0, 50));
    // Called here and again in detailDidArrive, because the footer may be replaced when the detail
    // arrives.
    darkenFooter();
}

void FinanceRepairDetailViewController::detailDidArrive()
{
    darkenFooter();
}

void FinanceRepairDetailViewController::darkenFooter()
{
    QWidget* footer = tableView()->tableFooterView();
    // A missing footer or a zero-height one is replaced with a bare 30-point footer, so the shade
    // shows at once.
    if (!footer || footer->height() == 0) {
        // Before the detail arrives the strip is there, still without a total.
        footer = new QWidget;
        footer->resize(::width(tableView()), 30);
        tableView()->setTableFooterView(footer);
    }
    footer->setAttribute(Qt::WA_StyledBackground);
    // The shade is the footer's alone; its total stays clear over it.
    footer->setStyleSheet(
        Palette::sheet(QStringLiteral("* { background: @dimmed; } QLabel { background: transparent; }")));
    // If there is no total label yet, only the footer is shaded.
    if (QLabel* total = totalLabel())
        Palette::setTextColor(total, Qt::white);
}

void FinanceRepairDetailViewController::check()
{
    selectTime();
}

void FinanceRepairDetailViewController::selectTime()
{
    // The panel and its connections are made once; later calls only show it again.
    if (!m_datePickerContentView) {
        auto* panel = new DatePanel(DatePanel::Mode::Month, this);
        panel->setStyleSheet(Palette::sheet(QStringLiteral("DatePanel { background: @panelDeep; }")));
        auto* caption = new Label(QStringLiteral("请选择收款时间"), panel);
        caption->setGeometry(8, 0, ::width(this) - 76, 40);
        caption->setStyleSheet(
            Palette::sheet(QStringLiteral("color: @fieldBorder; font-size: 13px; background: transparent;")));
        // The panel opens on the current month, which is the value recorded if "确定" is pressed
        // untouched.
        panel->setDateTime(DatePanel::now());
        connect(panel, &DatePanel::changed, this, &FinanceRepairDetailViewController::datePickerChange);
        // "确定" records the month shown (untouched: the current one) as the panel goes down.
        connect(panel, &DatePanel::confirmed, this, &FinanceRepairDetailViewController::submit);
        m_datePickerContentView = panel;
    }
    // Escape keeps the month chosen before, or none.
    m_datePickerContentView->showPanel([this, chosen = m_timeString] { m_timeString = chosen; });
}

void FinanceRepairDetailViewController::datePickerChange()
{
    // Records the panel's text as shown, with no check of its form.
    if (m_datePickerContentView)
        m_timeString = m_datePickerContentView->text();
}

void FinanceRepairDetailViewController::hiddenTimePicker()
{
    // Does nothing when the panel was never built or is already hidden.
    if (!m_datePickerContentView || !m_datePickerContentView->isShown())
        return;
    datePickerChange();
    m_datePickerContentView->hidePanel();
}

void FinanceRepairDetailViewController::submit()
{
    // The panel's own "确定" has already started it down; record the month it shows either way.
    datePickerChange();
    hiddenTimePicker();
    // With no month recorded, only an error shows and nothing is sent.
    if (m_timeString.isEmpty()) {
        ProgressHud::showError(QStringLiteral("请先选择结款时间"));
        return;
    }
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    // The service id and the recorded month go out together; the reply is dropped once the screen
    // is gone.
    NetDataManager::sharedInstance()->payOrderWithServiceId(
        serviceId(), m_timeString, [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->submitBack(reply);
        });
}

void FinanceRepairDetailViewController::submitBack(const QJsonObject& reply)
{
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
    // The signal goes out before the pop, so the list is flagged to reload by the time it appears
    // again.
    emit settled(serviceId());
    // The screen pops only while it is on top, so a screen pushed over it stays where it is.
    if (NavigationController* nav = navigationController(); nav && nav->topViewController() == this)
        nav->pop(true);
}
