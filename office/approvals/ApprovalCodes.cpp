/*
 * Turns the approval fields of the server's dictionaries into texts and decisions for the approval
 * screens. approverText builds the joined approver line and records where its first suffix begins;
 * approverMarkup then cuts that text at those offsets so that only the suffix is coloured.
 * mayDecide uses isSameId to decide whether the viewer sees the agree and reject buttons.
 */
#include "office/approvals/ApprovalCodes.h"

#include "Common/net/JsonReading.h"
#include "platform/Palette.h"

#include <QJsonArray>

namespace ApprovalCodes {

QString stateText(const QJsonValue& auditState)
{
    // A value that is not a whole number is no state at all.
    switch (codeOf(auditState).value_or(0)) {
    case kStateUnderWay:
        return QStringLiteral("审批中");
    case kStateApproved:
        return QStringLiteral("审批通过");
    case kStateRejected:
        return QStringLiteral("审批不通过");
    default:
        return QString();
    }
}

bool isSameId(const QJsonValue& serverId, const QString& workerId)
{
    // Both sides are compared as text, so a server number 42 matches a worker id "42".
    const QString id = textOf(serverId);
    return !id.isEmpty() && !workerId.isEmpty() && id == workerId;
}

QString approverSuffix(const QJsonValue& userApprovalState)
{
    // An approver without a state has no suffix (not the one of 0).
    if (userApprovalState.isNull() || userApprovalState.isUndefined())
        return QString();
    // A value that is present but not a whole number, such as a text, also has no suffix.
    const std::optional<int> code = codeOf(userApprovalState);
    if (!code)
        return QString();
    switch (*code) {
    case 0:
        return QStringLiteral("(未审批)");
    case 1:
        return QStringLiteral("(同意)");
    case 2:
        return QStringLiteral("(拒绝)");
    default:
        return QString();
    }
}

ApproverText approverText(const QJsonObject& node)
{
    ApproverText result;
    const QJsonArray approvers =
        arrayOf(node.value(QStringLiteral("FlowNodeUserIDs"))).value_or(QJsonArray());
    for (qsizetype i = 0; i < approvers.size(); ++i) {
        const QJsonObject approver = objectOf(approvers.at(i)).value_or(QJsonObject());
        // The comma goes before every name but the first.
        if (i > 0)
            result.text += QLatin1Char(',');
        // A run of its own: marks in one name never reach the suffixes and names after it.
        result.text += isolated(textOf(approver.value(QStringLiteral("UserName"))));
        const QString suffix = approverSuffix(approver.value(QStringLiteral("UserApprovalState")));
        // colourFrom is taken before the suffix is appended, so it points at the suffix's first
        // character. Only the first suffix is kept: for "Li(同意),Wang(拒绝)", colourFrom is the
        // length of the isolated "Li" and colourLength is 4. The offsets count whatever isolated
        // adds around a name.
        if (!suffix.isEmpty() && result.colourFrom < 0) {
            result.colourFrom = int(result.text.size());
            result.colourLength = int(suffix.size());
        }
        result.text += suffix;
    }
    return result;
}

Markup approverMarkup(const ApproverText& approvers)
{
    // Without a suffix, the whole text goes in as a single argument.
    if (approvers.colourFrom < 0)
        return {QStringLiteral("%1"), {approvers.text}};
    // Three arguments: the text before the suffix, the suffix, and the rest; for a single "Li(同意)"
    // the rest is empty.
    return {QStringLiteral("%1<span style=\"color:") + Palette::kOrangeDeep.name() +
                QStringLiteral("\">%2</span>%3"),
            {approvers.text.left(approvers.colourFrom),
             approvers.text.mid(approvers.colourFrom, approvers.colourLength),
             approvers.text.mid(approvers.colourFrom + approvers.colourLength)}};
}

bool mayDecide(qint64 canOperate, qint64 nowNodeId, const QJsonObject& node, const QString& workerId)
{
    // The node's "FLOWNodeID" has to equal nowNodeId; the loop below stops at the first approver
    // whose "UserID" matches.
    if (canOperate == 0 || nowNodeId != intOf(node.value(QStringLiteral("FLOWNodeID"))))
        return false;
    const QJsonArray approvers =
        arrayOf(node.value(QStringLiteral("FlowNodeUserIDs"))).value_or(QJsonArray());
    for (const QJsonValue& value : approvers) {
        if (isSameId(objectOf(value).value_or(QJsonObject()).value(QStringLiteral("UserID")), workerId))
            return true;
    }
    return false;
}

} // namespace ApprovalCodes
