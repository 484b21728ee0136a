#include "app/home/ServiceRequestScreens.h"

#include "app/home/TileScreens.h"
#include "service/complaints/ComplainList2ViewController.h"
#include "service/complaints/ComplainsListViewController.h"
#include "service/complaints/ComplaintsViewController.h"
#include "service/complaints/MyComplainsViewController.h"
#include "service/finance/FinanceRepairListViewController.h"
#include "service/office/RepairReportList2ViewController.h"
#include "service/resident/MyRepairReportViewController.h"
#include "service/worker/QiangDanViewController.h"
#include "service/worker/RepairReportListViewController.h"

#include <QVariantMap>

namespace ServiceRequestScreens {

void registerScreens()
{
    TileScreens::registerScreen(QStringLiteral("MyRepairReportViewController"), [](const QVariantMap& p) {
        auto* list = new MyRepairReportViewController;
        list->setServiceType(p.value(QStringLiteral("serviceType")).toULongLong());
        return list;
    });

    // The office's repair requests ("报修单管理" of the staff service centre).
    TileScreens::registerScreen(QStringLiteral("RepairReportList2ViewController"), [](const QVariantMap& p) {
        auto* list = new RepairReportList2ViewController;
        list->setServiceType(p.value(QStringLiteral("serviceType")).toULongLong());
        return list;
    });

    // The worker's own orders ("我的维修单" of the staff home).
    TileScreens::registerScreen(QStringLiteral("RepairReportListViewController"),
                                [](const QVariantMap&) { return new RepairReportListViewController; });

    // The repairs offered to a worker for grabbing (the "抢单" of the worker's order list).
    TileScreens::registerScreen(QStringLiteral("QiangDanViewController"),
                                [](const QVariantMap&) { return new QiangDanViewController; });

    // Complaints, consultations and other requests.
    TileScreens::registerScreen(QStringLiteral("MyComplainsViewController"), [](const QVariantMap& p) {
        auto* list = new MyComplainsViewController;
        list->setServiceType(p.value(QStringLiteral("serviceType")).toULongLong());
        return list;
    });
    TileScreens::registerScreen(QStringLiteral("ComplainsListViewController"), [](const QVariantMap& p) {
        auto* list = new ComplainsListViewController;
        list->setServiceType(p.value(QStringLiteral("serviceType")).toULongLong());
        list->setCanOperate(p.value(QStringLiteral("canOperate")).toBool());
        return list;
    });
    TileScreens::registerScreen(QStringLiteral("ComplainList2ViewController"),
                                [](const QVariantMap&) { return new ComplainList2ViewController; });
    TileScreens::registerScreen(QStringLiteral("ComplaintsViewController"),
                                [](const QVariantMap&) { return new ComplaintsViewController; });

    // Finance's repair charges ("报修收费" of the staff home).
    TileScreens::registerScreen(QStringLiteral("FinanceRepairListViewController"),
                                [](const QVariantMap&) { return new FinanceRepairListViewController; });
}

} // namespace ServiceRequestScreens
