/*
 * Runs the worker's order detail on top of RequestDetailScreen. The tab status set by the opener
 * picks the bar button. "到达" opens a SelectImageView over a DimmingLayer, and "完成" pushes a
 * WriteInfoViewController. Both finish blocks go to the NetDataManager call for that step, and the
 * reply comes back to requestDataBack. That method clears the kept drafts on success and returns
 * to the list. A failed send keeps the draft for the next try.
 */
#include "service/worker/WXRepairDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/CallbackRequest.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/TextBarButton.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/worker/DimmingLayer.h"
#include "service/worker/WXDetailHeadView.h"

WXRepairDetailViewController::WXRepairDetailViewController(QWidget* parent) : RequestDetailScreen(parent) {}

void WXRepairDetailViewController::viewDidLoad()
{
    setTitle(QStringLiteral("报修单详情"));
    // The list row is taken before the base setup runs, so detailDidArrive can show it.
    m_listRow = reportInfo();
    // The button follows the tab the order was opened from, not the order's state.
    if (m_status == Accepted || m_status == Repairing) {
        QPushButton* button =
            makeTextBarButton(m_status == Accepted ? QStringLiteral("到达") : QStringLiteral("完成"), 70);
        connect(button, &QPushButton::clicked, this,
                m_status == Accepted ? &WXRepairDetailViewController::arriveAction
                                     : &WXRepairDetailViewController::finishAction);
        navigationItem()->setRightBarButton(button);
        m_actionButton = button;
    }
    // The base setup runs after the bar button is in place.
    RequestDetailScreen::viewDidLoad();
}

RequestHeadView* WXRepairDetailViewController::createHeadView()
{
    return new WXDetailHeadView;
}

void WXRepairDetailViewController::detailDidArrive()
{
    // The head keeps showing the row the list handed over.
    contentView()->updateWithInfo(m_listRow);
    refreshHeader();
}

void WXRepairDetailViewController::arriveAction()
{
    // Only one arrival panel at a time; a second tap does nothing while one is open.
    if (m_selectImageView)
        return;
    // The dimming layer hosts the panel; tapping the layer dismisses both.
    m_dimmingLayer = new DimmingLayer(this);
    connect(m_dimmingLayer, &DimmingLayer::tapped, this,
            &WXRepairDetailViewController::hiddenSelectImageView);
    // The panel starts just below the layer's bottom, so show() slides it up into view.
    auto* panel = new SelectImageView(
        QRect(0, m_dimmingLayer->height(), m_dimmingLayer->width(), SelectImageView::panelHeight),
        m_dimmingLayer);
    panel->setVc(this);
    if (m_arrivalDraft)
        panel->restore(*m_arrivalDraft);
    // The QPointer guards against the screen being gone when the panel reports.
    panel->setFinishBlock([self = QPointer(this)](const SelectImageView::Record& record) {
        if (self)
            self->submitActionWithImage(record);
    });
    m_selectImageView = panel;
    panel->show();
}

void WXRepairDetailViewController::closeArrivalPanel()
{
    // The panel is a child of the layer, so fading the layer takes the panel with it; the pointers
    // are dropped at once so a new "到达" can open.
    if (m_dimmingLayer)
        m_dimmingLayer->fadeOut();
    m_dimmingLayer = nullptr;
    m_selectImageView = nullptr;
}

void WXRepairDetailViewController::hiddenSelectImageView()
{
    if (m_selectImageView)
        m_selectImageView->hidden();
    closeArrivalPanel();
}

void WXRepairDetailViewController::submitActionWithImage(const SelectImageView::Record& record)
{
    // The panel slides itself away after the finish block. Here only the layer and the pointers
    // are released.
    closeArrivalPanel();
    // Kept until the server took it, so a failed send can be tried again without entering it anew.
    m_arrivalDraft = record;
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->startRepairWithServiceId(
        serviceId(), record.images, record.time, record.remark,
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestDataBack(reply);
        });
}

void WXRepairDetailViewController::finishAction()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* form = new WriteInfoViewController;
    if (m_completionDraft)
        form->setDraft(*m_completionDraft);
    form->setFinishBlock([self = QPointer(this)](const WriteInfoViewController::Record& record) {
        if (self)
            self->submitData(record);
    });
    nav->push(form, true);
}

void WXRepairDetailViewController::submitData(const WriteInfoViewController::Record& record)
{
    // Kept until requestDataBack sees a good reply, so a failed send reopens "完成" with this
    // record.
    m_completionDraft = record;
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->finishRepairWithServiceId(
        serviceId(), record.images, record.materials, record.money,
        [self = QPointer(this)](const QJsonObject& reply) {
            if (self)
                self->requestDataBack(reply);
        });
}

void WXRepairDetailViewController::requestDataBack(const QJsonObject& reply)
{
    // On a failed reply the drafts stay and the screen stays open.
    if (!FunctionManager::checkReply(reply, navigationController()))
        return;
    m_arrivalDraft.reset();
    m_completionDraft.reset();
    ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    // Back to the list, which asks for its tab again as it reappears.
    if (nav->topViewController() != this)
        nav->popTo(this, false);
    // If the completion form is still on top, popTo removes it without animation. The animated pop
    // then leaves this screen.
    nav->pop(true);
}
