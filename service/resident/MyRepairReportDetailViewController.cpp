/*
 * Builds the detail screen for one of the resident's requests on top of RequestDetailScreen, and
 * picks the head view from the signed-in user type. In viewDidLoad a right bar button is added
 * when the handed-over row has no rating yet and its state has reached the ratable state. The
 * button runs rate(), whose three-choice sheet becomes a rating of 1 to 3 for sendRating. A reply
 * that passes checkReply shows the server's Result text and pops the screen.
 */
#include "service/resident/MyRepairReportDetailViewController.h"

#include "Common/FunctionManager.h"
#include "Common/net/JsonReading.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/views/TextBarButton.h"
#include "platform/Alert.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "service/codes/ServiceCodes.h"
#include "service/shared/RepairReportContentView.h"
#include "service/shared/RepairReportHeadView.h"

#include <QPushButton>

MyRepairReportDetailViewController::MyRepairReportDetailViewController(QWidget* parent)
    : RequestDetailScreen(parent)
{
}

void MyRepairReportDetailViewController::viewDidLoad()
{
    setTitle(QStringLiteral("报修详情"));
    // A negative state is clamped to 0 before the unsigned conversion, so a state such as -1
    // compares as 0 instead of wrapping to a huge value that would pass the ratable test.
    m_status = quint64(qMax<qint64>(0, serviceState()));
    // Decided once, from the row the list handed over.
    if (codeOf(reportInfo().value(QLatin1String("Satisfied"))) == 0 &&
        m_status >= ServiceCodes::kStateRatable) {
        auto* button = makeTextBarButton(QStringLiteral("评价"), 70);
        connect(button, &QPushButton::clicked, this, &MyRepairReportDetailViewController::rate);
        navigationItem()->setRightBarButton(button);
        m_rateButton = button;
    }
    // The base setup runs only after m_status and the bar button are in place.
    RequestDetailScreen::viewDidLoad();
}

RequestHeadView* MyRepairReportDetailViewController::createHeadView()
{
    // User type 10 gets the content view. Every other type gets the staff head.
    if (ModelsManager::sharedInstance()->userType() == 10)
        return new RepairReportContentView;
    return new RepairReportHeadView;
}

void MyRepairReportDetailViewController::rate()
{
    Alert::showActionSheet(QStringLiteral("该次维修您是否满意?"), QStringLiteral("取消"),
                           {QStringLiteral("满意"), QStringLiteral("一般"), QStringLiteral("不满意")},
                           [self = QPointer(this)](int index) {
                               // Only the three choices lead anywhere, and each is shifted by one:
                               // index 0 sends rating 1 and index 2 sends rating 3. Cancel or any
                               // other index does nothing, and nothing is sent once the screen is
                               // gone.
                               if (self && index >= 0 && index <= 2)
                                   self->sendRating(index + 1);
                           });
}

void MyRepairReportDetailViewController::sendRating(int satisfied)
{
    ProgressHud::showBlocking(QStringLiteral("请稍候..."));
    NetDataManager::sharedInstance()->checkRepairWithServiceIdAndIsSatisfied(
        serviceId(), satisfied, [self = QPointer(this)](const QJsonObject& reply) {
            // The reply is dropped if the screen was closed while the request ran.
            if (!self)
                return;
            // A reply that fails the check returns here, so the screen stays open.
            if (!FunctionManager::checkReply(reply, self->navigationController()))
                return;
            ProgressHud::showSuccess(textOf(reply.value(QLatin1String("Result"))));
            if (NavigationController* nav = self->navigationController())
                nav->pop(true);
        });
}
