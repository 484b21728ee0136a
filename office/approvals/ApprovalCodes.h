#pragma once

#include "platform/Label.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The vocabulary of approvals. The approval screens keep the server's dictionaries as they arrive and read
// them through these.
namespace ApprovalCodes {

// "AuditState": 1 under way, 2 approved, 3 rejected (the applicant may start it again).
inline constexpr int kStateUnderWay = 1;
inline constexpr int kStateApproved = 2;
inline constexpr int kStateRejected = 3;

// "State" of a decision.
inline constexpr int kDecisionAgree = 1;
inline constexpr int kDecisionReject = 2;

// "AlreadyWork" of the approval lists.
inline constexpr int kListWaiting = 2; // waiting for the signed-in member ("未处理")
inline constexpr int kListHandled = 1; // handled by the member ("已处理")
inline constexpr int kListMine = 3;    // started by the member ("我的审批")

// The text of an approval state; empty for any code but 1 to 3.
QString stateText(const QJsonValue& auditState);

// Whether a staff id of the server ("UserID" of a node approver, a number or a text) names the member with
// this worker id. Ids are compared as texts; an empty id on either side never matches, so a member whose
// record has no id is never taken for an approver whose id the server left out.
bool isSameId(const QJsonValue& serverId, const QString& workerId);

// The suffix of a node approver's "UserApprovalState": 0 "(未审批)", 1 "(同意)", 2 "(拒绝)"; none for -1 or
// any other code.
QString approverSuffix(const QJsonValue& userApprovalState);

// The approvers of a flow node as shown: each "UserName" with its suffix, joined with ",". `colourFrom` and
// `colourLength` give the first suffix (the part shown in orange), or -1 and 0 when no approver has one; a
// bracket inside a name is never taken for a suffix.
struct ApproverText
{
    QString text;
    int colourFrom = -1;
    int colourLength = 0;
};
ApproverText approverText(const QJsonObject& node);
// The approvers' text as the app's markup for a label, the first suffix in orange; the names stay outside
// text (escaped when put in).
Markup approverMarkup(const ApproverText& approvers);

// Whether the viewer may agree or reject at this node: the detail allows deciding ("CanOperate" non-zero),
// the node is the one awaiting decisions ("NowFLOWNodeID") and the member is among its approvers.
bool mayDecide(qint64 canOperate, qint64 nowNodeId, const QJsonObject& node, const QString& workerId);

} // namespace ApprovalCodes
