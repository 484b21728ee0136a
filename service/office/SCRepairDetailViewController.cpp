/*
 * Adds the office's actions to the shared request detail. viewDidLoad picks the right bar button
 * from m_status before handing over to RequestDetailScreen, and createHeadView supplies the repair
 * head. "接单" pushes GetOrderViewController with the request's info. "评价" asks through a sheet
 * whether the repair was timely, sends the answer and pops back on success.
 */
#include "service/office/SCRepairDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/views/TextBarButton.h"
#include "platform/Alert.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/office/GetOrderViewController.h"
#include "service/shared/RepairReportHeadView.h"

#include <QPushButton>

namespace {
// The state numbers of the list tabs; only these two states get a bar button.
constexpr quint64 kPendingTab = 1;
constexpr quint64 kPaidTab = 6;
} // namespace

SCRepairDetailViewController::SCRepairDetailViewController(QWidget* parent) : RequestDetailScreen(parent) {}

void SCRepairDetailViewController::viewDidLoad()
{
    setTitle(QStringLiteral("报修单详情"));
    // m_status is read here, so setStatus has to come before the screen loads; any other state
    // leaves m_actionButton null and no right bar button.
    if (m_status == kPendingTab) {
        m_actionButton = makeTextBarButton(QStringLiteral("接单"), 70);
        connect(m_actionButton, &QPushButton::clicked, this, &SCRepairDetailViewController::receiveOrder);
    } else if (m_status == kPaidTab) {
        m_actionButton = makeTextBarButton(QStringLiteral("评价"), 70);
        connect(m_actionButton, &QPushButton::clicked, this, &SCRepairDetailViewController::check);
    }
    if (m_actionButton)
        navigationItem()->setRightBarButton(m_actionButton);
    RequestDetailScreen::viewDidLoad();
}

RequestHeadView* SCRepairDetailViewController::createHeadView()
{
    return new RepairReportHeadView;
}

void SCRepairDetailViewController::receiveOrder()
{
    NavigationController* nav = navigationController();
    if (!nav)
        return;
    auto* form = new GetOrderViewController;
    form->setOrderInfo(reportInfo());
    nav->push(form, true);
}

void SCRepairDetailViewController::check()
{
    Alert::showActionSheet(QStringLiteral("该维修是否及时?"), QStringLiteral("取消"),
                           {QStringLiteral("及时"), QStringLiteral("不及时")},
                           [self = QPointer(this)](int index) {
                               // "及时" sends 1, "不及时" 0; "取消" nothing.
                               if (self && (index == 0 || index == 1))
                                   self->timelyAction(index == 0 ? 1 : 0);
                           });
}

void SCRepairDetailViewController::timelyAction(int isTimely)
{
    // A reply that arrives after the screen is gone is dropped. Otherwise, on success the server's
    // Result is shown and the screen pops back; a failed reply leaves the screen in place.
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->checkRepairWithServiceIdAndIsTimely(
        serviceId(), isTimely, [self = QPointer(this)](const QJsonObject& reply) {
            if (!self)
                return;
            if (!FunctionManager::checkReply(reply, self->navigationController()))
                return;
            ProgressHud::showSuccess(textOf(reply.value(QStringLiteral("Result"))));
            if (NavigationController* nav = self->navigationController())
                nav->pop(true);
        });
}
