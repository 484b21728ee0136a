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

inline QJsonObject failed(const QString& result, int code = 0)
{
    return {{"isSuccess", code}, {"Result", result}};
}

inline QString overlay()
{
    return ProgressHud::isVisible() ? ProgressHud::text() : QString();
}

} // namespace ApprovalStage
