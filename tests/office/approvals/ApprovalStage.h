/*
 * Shared setup for the approval screen tests. signInStaff fills the shared ModelsManager's worker
 * record so that screens find a signed-in member. ok and failed build replies in the server's
 * isSuccess / Result / Data envelope for a fixture server to return. overlay reads the progress
 * overlay's text. awaitingDetail builds a detail reply whose current node is always the last one.
 */
#pragma once

// Common ground of the approval screen tests: a signed-in staff member and a fixture server.

#include "tests/app/SignInFixture.h"

#include <QJsonArray>
#include <QLabel>

namespace ApprovalStage {

inline const QString kListPath = QStringLiteral("services/GetUserApproval.ashx");
inline const QString kDecidePath = QStringLiteral("services/UserApprovalAffairs.ashx");
inline const QString kFlowsPath = QStringLiteral("services/GetFLOWList.ashx");
inline const QString kDetailPath = QStringLiteral("services/GetApprovalInfo.ashx");
inline const QString kMessagePath = QStringLiteral("services/UserApprovalMsg.ashx");
inline const QString kMessagesPath = QStringLiteral("services/GetApprovalMesList.ashx");

inline void signInStaff(const QString& workerId = QStringLiteral("7"))
{
    ModelsManager* models = ModelsManager::sharedInstance();
    models->setUserType(2);
    models->workerInfo().workerId = workerId;
    models->workerInfo().name = QStringLiteral("赵师傅");
    models->workerInfo().isLogin = true;
    models->workerInfo().organizationId = 1;
}

inline QJsonObject ok(const QJsonValue& data, const QString& result = QStringLiteral("操作成功"))
{
    return {{"isSuccess", 1}, {"Result", result}, {"Data", data}};
}

// Any code can be put in isSuccess; the tests pass -2 for an expired session, which the screens
// answer by going to login. Unlike ok, this reply has no Data key.
inline QJsonObject failed(const QString& result, int code = 0)
{
    return {{"isSuccess", code}, {"Result", result}};
}

// Returns an empty string while the overlay is hidden, so a test compares against QString() to
// mean no message is showing.
inline QString overlay()
{
    return ProgressHud::isVisible() ? ProgressHud::text() : QString();
}

// An approval (请假申请 "年假三天" of 孙经理) waiting at node 22 for 赵师傅 (7), who may decide;
// `earlierNodes` come before that node.
inline QJsonObject awaitingDetail(const QJsonArray& earlierNodes = {})
{
    // The earlier nodes are copied first and node 22 is appended after them, so the current node
    // is always last and matches NowFLOWNodeID.
    QJsonArray nodes = earlierNodes;
    nodes.append(QJsonObject{
        {"FLOWNodeID", 22},
        {"FLOWNodeName", "经理审批"},
        {"FlowNodeUserIDs",
         QJsonArray{QJsonObject{{"UserID", 7}, {"UserName", "赵师傅"}, {"UserApprovalState", 0}}}}});
    return {{"AuditID", 101},
            {"FLOWID", 2},
            {"FLOWName", "请假申请"},
            {"AuditName", "年假三天"},
            {"AuditDes", "休年假。"},
            {"AuditState", 1},
            {"CreateUserName", "孙经理"},
            {"PicList", QJsonArray{}},
            {"FLOWNodeList", nodes},
            {"NowFLOWNodeID", 22},
            {"CanOperate", 1}};
}

} // namespace ApprovalStage
