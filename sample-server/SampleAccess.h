#pragma once

#include "sample-server/SampleRoad.h"

#include <QList>
#include <QString>

#include <optional>

// Who may call each action of the property-service server, checked before any road or canned file answers.
// The account comes from the request's "Session" alone. An action not in the table needs a signed-in
// account of either kind. Finer checks that need the object asked about (the estate of a request, the
// maintainer of a device, the approvers of an approval, the owner of a house) are the roads' own.
namespace SampleAccess {

enum class Who {
    Anyone,   // signing in, registering, recovering a password, and what the app reads before any of it
    SignedIn, // any account with a known session
    Resident, // a resident account
    Staff,    // a staff account holding one of the rule's modules (any staff account when none is listed)
};

struct Rule
{
    Who who = Who::SignedIn;
    QList<int> modules;
};

// The rule of an action path ("services/PaymentRepairService.ashx").
Rule ruleOf(const QString& path);
// True when the account may call the action under its rule.
bool allows(const Rule& rule, const SampleAccount& account);
// The refusal to answer instead of the action, or nothing when the request may go on: "请先登录" (-2) without
// a known session, "没有操作权限" for an account of the wrong kind or without the module.
std::optional<FixtureReply> refusal(const FixtureRequest& request, const SampleContext& context);

} // namespace SampleAccess
