/*
 * Offers the two approval lists as tabs, "未处理" and "已处理", in a strip above the list. A tab choice
 * stores its status and asks for the rows again. A tapped approval opens in the detail screen,
 * pushed on the navigation stack.
 */
#include "office/approvals/ApproveListViewController.h"

#include "Common/net/JsonReading.h"
#include "Common/views/TypeItemView.h"
#include "office/approvals/ApprovalCodes.h"
#include "office/approvals/ApproveDetailViewController.h"
#include "platform/NavigationController.h"

#include <QJsonObject>

ApproveListViewController::ApproveListViewController(QWidget* parent) : ApproveListScreen(parent)
{
    // The strip's tab index is an index into this array, and each entry pairs a title with its
    // status.
    m_statusArray = QJsonArray{
        QJsonObject{{QStringLiteral("title"), QStringLiteral("未处理")},
                    {QStringLiteral("statusId"), ApprovalCodes::kListWaiting}},
        QJsonObject{{QStringLiteral("title"), QStringLiteral("已处理")},
                    {QStringLiteral("statusId"), ApprovalCodes::kListHandled}},
    };
}

void ApproveListViewController::viewDidLoad()
{
    ApproveListScreen::viewDidLoad();
    setTitle(QStringLiteral("审批列表"));
    // Waiting is the status until a tab is chosen.
    m_currentStatus = ApprovalCodes::kListWaiting;

    constexpr int stripHeight = 40;
    // The strip is 40 high across the top, and the list fills the rest below it.
    m_typeItemView = new TypeItemView(QRect(0, 0, width(), stripHeight), this);
    m_typeItemView->setDelegate(this);
    m_typeItemView->show();
    createApproveTable(QRect(0, stripHeight, width(), height() - stripHeight));
    // Laying out the tabs chooses the first one, which asks for its rows.
    m_typeItemView->udpateWithBtnList(m_statusArray, QStringLiteral("title"));
}

void ApproveListViewController::typeItemSelectBack(int index)
{
    if (index < 0 || index >= m_statusArray.size())
        return;
    // An index outside the tabs leaves the status as it is.
    m_currentStatus = intOf(m_statusArray.at(index).toObject().value(QStringLiteral("statusId")));
    // The rows of the other tab stay until this tab's rows arrive.
    showBusyWhenEmpty();
    reRequestData();
}

// With no navigation controller the detail is deleted later instead of being left without an
// owner.
void ApproveListViewController::openApprove(qint64 approveId)
{
    auto* detail = new ApproveDetailViewController;
    detail->setApproveId(approveId);
    if (NavigationController* nav = navigationController())
        nav->push(detail, true);
    else
        detail->deleteLater();
}
