#include "app/home/WYServiceCenterViewController.h"

#include "Common/views/UITableViewCus.h"

#include <QJsonObject>

namespace {
QJsonObject typeRow(const QString& title, int typeId)
{
    return QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("typeId"), typeId}};
}
} // namespace

WYServiceCenterViewController::WYServiceCenterViewController(QWidget* parent)
    : ServiceCenterViewController(parent)
{
}

void WYServiceCenterViewController::viewDidLoad()
{
    ServiceCenterViewController::viewDidLoad();
    setTitle(QStringLiteral("服务中心"));
    // The phone list is the residents'.
    navigationItem()->setRightBarButton(nullptr);
    setTypeArray(QJsonArray{typeRow(QStringLiteral("报修单管理"), 1), typeRow(QStringLiteral("投诉管理"), 2),
                            typeRow(QStringLiteral("咨询管理"), 3), typeRow(QStringLiteral("其他"), 4)});
    if (UITableViewCus* table = tableView())
        table->reloadData();
}

void WYServiceCenterViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    const qint64 typeId = rowTypeId(row);
    const bool opened = typeId == 1 ? openListScreen(QStringLiteral("RepairReportList2ViewController"),
                                                     {{QStringLiteral("serviceType"), quint64(typeId)}}, row)
                                    : openListScreen(QStringLiteral("ComplainsListViewController"),
                                                     {{QStringLiteral("serviceType"), quint64(typeId)},
                                                      {QStringLiteral("canOperate"), true}},
                                                     row);
    if (opened)
        clearCounterOfRow(row);
}
