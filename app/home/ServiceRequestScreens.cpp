#include "app/home/ServiceRequestScreens.h"

#include "app/home/TileScreens.h"
#include "service/resident/MyRepairReportViewController.h"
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
    TileScreens::registerScreen(QStringLiteral("RepairReportListViewController"),
                                [](const QVariantMap&) { return new RepairReportListViewController; });
}

} // namespace ServiceRequestScreens
