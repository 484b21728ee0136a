/*
 * Maps client action numbers to server paths and marks which actions change server state.
 * pathByAct looks the number up in a fixed table indexed by action, with null entries for numbers
 * that have no path, and builds the relative path from it; changesServer is a separate switch over
 * the same numbers, so an action added to one is not known to the other until it is listed there
 * too.
 */
#include "Common/net/NetActionTable.h"

#include <array>

namespace {
// Index = action number. Several numbers share a path (69/81, 70/82, 72/77) but stay separate actions, so
// the same-action cancel keeps them apart.
constexpr std::array<const char*, NetActionTable::kLastAct + 1> kPaths = {
    "RegistUser",               // 0
    "GetUser",                  // 1
    "AdminGetUser",             // 2
    "UpdateUserInfo",           // 3
    "UpdateUserPwd",            // 4
    nullptr,                    // 5
    nullptr,                    // 6
    nullptr,                    // 7
    nullptr,                    // 8
    "GetAllSpecialty",          // 9
    "UpdateUserInterest",       // 10
    "GetUserOwnInfo",           // 11
    "AddUserRepair",            // 12
    "UserGetRepairRecord",      // 13
    nullptr,                    // 14
    "UpdateRepair",             // 15
    "DelRepairRecord",          // 16
    "GetRepairType",            // 17
    "DelNotification",          // 18
    "GetNotification",          // 19
    "AdminGetNotification",     // 20
    "ModifyUserImg",            // 21
    "AddUserView",              // 22
    "UserGetUserView",          // 23
    "GetRepairRecord",          // 24
    "GetUserView",              // 25
    "AddRepairReview",          // 26
    "AddUserViewReply",         // 27
    "GetRepairReview",          // 28
    "GetViewReply",             // 29
    "GetViewType",              // 30
    "DelView",                  // 31
    "GetEquipment",             // 32
    "AddEquipment",             // 33
    "GetEquipmentStaff",        // 34
    nullptr,                    // 35
    "GetEquipmentType",         // 36
    "GetVillageAccess",         // 37
    "GetMaintainRecord",        // 38
    "MaintainEquipment",        // 39
    "UpdateMaintenance",        // 40
    "DelEquipment",             // 41
    "GetUserApproval",          // 42
    "UserApprovalAffairs",      // 43
    "AddApproval",              // 44
    "RestartApproval",          // 45
    "GetFLOWList",              // 46
    "GetApprovalInfo",          // 47
    "UserApprovalMsg",          // 48
    "GetApprovalMesList",       // 49
    "UpdateApprovalPic",        // 50
    "DelApproval",              // 51
    "GetAdvertising",           // 52
    "UpdateUserChannelID",      // 53
    "GetQuestionList",          // 54
    "AddQuestionnaire",         // 55
    "GetPayList",               // 56
    "GetServiceList",           // 57
    "ResetUserPwd",             // 58
    "GetMyFamilyList",          // 59
    "UpdateMyFamily",           // 60
    "AddMyFamily",              // 61
    "DeleteMyFamily",           // 62
    "AddUserService",           // 63
    "GetUserServiceList",       // 64
    "GetSelfServiceList",       // 65
    "BillingRepairService",     // 66
    "GetServicesRepairMan",     // 67
    "BillingGeneralService",    // 68
    "CheckRepairService",       // 69
    "UserEvaluateServer",       // 70
    "PaymentRepairService",     // 71
    "AddServiceReply",          // 72
    "GetServiceRepairDetail",   // 73
    "GetRepairManAcceptList",   // 74
    "AcceptedServiceRepair",    // 75
    "GetRepairManServiceList",  // 76
    "AddServiceReply",          // 77
    "GetServiceReply",          // 78
    "StartServiceRepair",       // 79
    "CompleteRepairService",    // 80
    "CheckRepairService",       // 81
    "UserEvaluateServer",       // 82
    "FinanceGetUserRepairList", // 83
    "GetNotReadAmount",         // 84
    "gettel",                   // 85
    "GetUpdateInfo",            // 86
    "GetUserServiceListCount",  // 87
    "GetServiceRepairType",     // 88
};
} // namespace

namespace NetActionTable {

// The result is relative and urlByAct puts the server base URL in front; for act 1 the table gives
// "GetUser", so the result is "services/GetUser.ashx".
QString pathByAct(int act)
{
    // The range check comes before the table is read, so a negative number or one above 88 never
    // indexes past the array's 89 entries; a null entry (5 to 8, 14, 35) also returns an empty
    // text, which urlByAct turns into the bare base URL.
    if (act < kFirstAct || act > kLastAct || !kPaths[act])
        return {};
    // Shared paths give equal texts for different numbers: 69 and 81 both give
    // "services/CheckRepairService.ashx".
    return QStringLiteral("services/") + QLatin1String(kPaths[act]) + QStringLiteral(".ashx");
}

} // namespace NetActionTable

// Decided by number alone, so the table's path text plays no part.
bool NetActionTable::changesServer(int act)
{
    // Each pair of numbers that shares a path (69/81, 70/82, 72/77) is listed on both sides, so
    // both get the same overlay and send-once handling; no action whose path starts with Get is
    // listed.
    switch (act) {
    case 0:  // RegistUser
    case 3:  // UpdateUserInfo
    case 4:  // UpdateUserPwd
    case 10: // UpdateUserInterest
    case 12: // AddUserRepair
    case 15: // UpdateRepair
    case 16: // DelRepairRecord
    case 18: // DelNotification
    case 21: // ModifyUserImg
    case 22: // AddUserView
    case 26: // AddRepairReview
    case 27: // AddUserViewReply
    case 31: // DelView
    case 33: // AddEquipment
    case 39: // MaintainEquipment
    case 40: // UpdateMaintenance
    case 41: // DelEquipment
    case 43: // UserApprovalAffairs
    case 44: // AddApproval
    case 45: // RestartApproval
    case 48: // UserApprovalMsg
    case 50: // UpdateApprovalPic
    case 51: // DelApproval
    case 55: // AddQuestionnaire
    case 58: // ResetUserPwd
    case 60: // UpdateMyFamily
    case 61: // AddMyFamily
    case 62: // DeleteMyFamily
    case 63: // AddUserService
    case 66: // BillingRepairService
    case 68: // BillingGeneralService
    case 69: // CheckRepairService
    case 70: // UserEvaluateServer
    case 71: // PaymentRepairService
    case 72: // AddServiceReply
    case 75: // AcceptedServiceRepair
    case 77: // AddServiceReply
    case 79: // StartServiceRepair
    case 80: // CompleteRepairService
    case 81: // CheckRepairService
    case 82: // UserEvaluateServer
        return true;
    // Reads, the push-id upload 53, numbers without a path and numbers outside 0 to 88 all fall
    // here, so they go out without the blocking overlay or the send-once flag.
    default:
        return false;
    }
}
