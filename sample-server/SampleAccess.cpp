/*
 * Builds the action access table once and answers three questions from it: an action's rule,
 * whether an account satisfies a rule, and whether a request must be refused. refusal() is the
 * entry point. It looks up the rule, reads the session's account only when the rule is not Anyone,
 * and then applies allows().
 */
#include "sample-server/SampleAccess.h"

#include <QHash>

namespace {
using Who = SampleAccess::Who;
using M = SampleAccount::Module;

const QHash<QString, SampleAccess::Rule>& rules()
{
    // A function-local static, so the table is built on first use and then shared by every caller
    // and thread.
    static const QHash<QString, SampleAccess::Rule> table = [] {
        QHash<QString, SampleAccess::Rule> t;
        const auto add = [&t](std::initializer_list<const char*> actions, Who who, QList<int> modules = {}) {
            for (const char* action : actions)
                t.insert(QStringLiteral("services/%1.ashx").arg(QLatin1String(action)), {who, modules});
        };
        add({"RegistUser", "GetUser", "AdminGetUser", "ResetUserPwd", "GetUpdateInfo", "GetAllSpecialty",
             "GetAdvertising"},
            Who::Anyone);
        // A resident's own houses, co-owners, fees, requests and complaints.
        add({"GetMyFamilyList", "AddMyFamily", "UpdateMyFamily", "DeleteMyFamily", "AddQuestionnaire",
             "UpdateUserInterest", "GetPayList", "AddUserService", "GetSelfServiceList", "AddUserView",
             "UserGetUserView", "UserEvaluateServer", "GetNotification", "AddUserRepair",
             "UserGetRepairRecord", "UpdateRepair", "DelRepairRecord"},
            Who::Resident);
        // No modules are listed, so any staff account may call it.
        add({"GetVillageAccess"}, Who::Staff);
        // The office's service desk: the estate's requests and their dispatch and check.
        add({"GetUserServiceListCount", "BillingRepairService", "CheckRepairService"}, Who::Staff,
            {M::ServiceDesk});
        // Holding either listed module is enough.
        add({"GetUserServiceList", "GetServicesRepairMan", "BillingGeneralService", "GetUserView",
             "AddUserViewReply", "DelView"},
            Who::Staff, {M::ServiceDesk, M::Complaints});
        // Repair workers.
        add({"GetRepairManAcceptList", "AcceptedServiceRepair", "GetRepairManServiceList",
             "StartServiceRepair", "CompleteRepairService"},
            Who::Staff, {M::RepairOrders});
        // Settlement.
        add({"FinanceGetUserRepairList", "PaymentRepairService", "GetRepairRecord"}, Who::Staff,
            {M::RepairFees});
        add({"AdminGetNotification", "DelNotification"}, Who::Staff, {M::Notices});
        // Devices: the office changes them, maintainers record their maintenance.
        add({"AddEquipment", "UpdateMaintenance", "DelEquipment", "GetEquipmentStaff", "GetEquipmentType"},
            Who::Staff, {M::DeviceOffice});
        add({"GetEquipment", "GetMaintainRecord"}, Who::Staff, {M::DeviceOffice, M::MyMaintenance});
        add({"MaintainEquipment"}, Who::Staff, {M::MyMaintenance});
        // Approvals: applicants file theirs, approvers decide.
        add({"AddApproval", "RestartApproval", "UpdateApprovalPic", "GetFLOWList", "DelApproval"}, Who::Staff,
            {M::MyApprovals});
        add({"UserApprovalAffairs"}, Who::Staff, {M::ManageApprovals});
        add({"GetUserApproval", "GetApprovalInfo", "GetApprovalMesList", "UserApprovalMsg"}, Who::Staff,
            {M::MyApprovals, M::ManageApprovals});
        return t;
    }();
    return table;
}
} // namespace

namespace SampleAccess {

Rule ruleOf(const QString& path)
{
    // An unlisted path gets the default Rule: SignedIn with no modules.
    return rules().value(path, Rule{});
}

bool allows(const Rule& rule, const SampleAccount& account)
{
    switch (rule.who) {
    case Who::Anyone:
        return true;
    case Who::SignedIn:
        return account.isValid();
    case Who::Resident:
        return account.isResident();
    case Who::Staff:
        if (!account.staff)
            return false;
        if (rule.modules.isEmpty())
            return true;
        // The account needs only one of the listed modules; they are tried in order until one
        // matches.
        for (const int module : rule.modules) {
            if (account.has(module))
                return true;
        }
        return false;
    }
    // Reached only for a value outside the four enumerators, which is refused.
    return false;
}

std::optional<FixtureReply> refusal(const FixtureRequest& request, const SampleContext& context)
{
    const Rule rule = ruleOf(request.path);
    // Open actions skip the session lookup, so they pass even with an unknown or absent session.
    if (rule.who == Who::Anyone)
        return std::nullopt;
    const SampleAccount account = context.signedIn(request);
    // The sign-in check comes before the rule, so an unknown session gets the not-signed-in reply
    // rather than the no-permission one, whatever the action needs.
    if (!account.isValid())
        return SampleContext::notSignedIn();
    if (!allows(rule, account))
        return SampleContext::notAllowed();
    return std::nullopt;
}

} // namespace SampleAccess
