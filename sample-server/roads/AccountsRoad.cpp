/*
 * Serves the account actions of the sample server. reply() matches the request path against five
 * service paths and passes the decoded fields to registration, sign-in, password change or
 * password reset; any other path gets nullopt. m_registered (number to row id) and m_passwords
 * (passwords set here) hold what this road adds while it runs, and a password in m_passwords
 * overrides the password in the context's canned sign-in replies. Registration and reset need a
 * verification already recorded in the context for the number. Each sign-in opens a session
 * through the context, and both password actions end sessions.
 */
#include "sample-server/roads/AccountsRoad.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

KESTRUNE_SAMPLE_ROAD(AccountsRoad);

namespace {
const QString kRegister = QStringLiteral("services/RegistUser.ashx");
// The two sign-in paths also key the canned replies that exists() and passwordOf() read.
const QString kResidentSignIn = QStringLiteral("services/GetUser.ashx");
const QString kStaffSignIn = QStringLiteral("services/AdminGetUser.ashx");
const QString kChange = QStringLiteral("services/UpdateUserPwd.ashx");
const QString kReset = QStringLiteral("services/ResetUserPwd.ashx");

bool isPhone(const QString& text)
{
    // Digits only, 5 to 20 of them: "12345" matches, but "1234" and "138-0000" do not. The pattern
    // is static, so it is compiled once and reused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{5,20}$"));
    return digits.match(text).hasMatch();
}

bool isPassword(const QString& text)
{
    // ASCII letters and digits, 6 to 20 long: "abc123" passes, "abc12" (five characters) and "abc
    // 123" (a space) fail. Registration, change and reset all apply it.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9]{6,20}$"));
    return rule.match(text).hasMatch();
}

FixtureReply answer(const QJsonObject& reply)
{
    // Only sign-in replies go through here. contentType is set after FixtureReply::json builds the
    // reply, so it replaces whatever type json() gave it.
    FixtureReply r = FixtureReply::json(reply);
    r.contentType = "application/json; charset=utf-8";
    return r;
}
} // namespace

std::optional<FixtureReply> AccountsRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    // The fields are decoded for every request, including one this road then declines with
    // nullopt.
    const QJsonObject fields = SampleContext::fields(request);
    if (request.path == kRegister)
        return registe(fields, context);
    if (request.path == kResidentSignIn || request.path == kStaffSignIn)
        return signIn(request.path, fields, context);
    if (request.path == kChange)
        return changePassword(request, fields, context);
    if (request.path == kReset)
        return resetPassword(fields, context);
    // nullopt means this road does not handle the path, unlike failure(), which is a reply.
    return std::nullopt;
}

bool AccountsRoad::exists(const QString& phone, const SampleContext& context) const
{
    // A number registered here counts at once, without a look at canned data.
    if (m_registered.contains(phone))
        return true;
    for (const QString& path : {kResidentSignIn, kStaffSignIn}) {
        const std::optional<QJsonObject> canned = context.canned(path, phone);
        // Only a canned reply with isSuccess equal to 1 marks an account as existing; a canned
        // refusal for the number does not.
        if (canned && canned->value(QStringLiteral("isSuccess")).toInt() == 1)
            return true;
    }
    return false;
}

QString AccountsRoad::passwordOf(const QString& phone, const SampleContext& context) const
{
    // A password set here by registration, change or reset wins over the canned one, so after a
    // change the canned UserPwd no longer signs in.
    if (const auto it = m_passwords.constFind(phone); it != m_passwords.cend())
        return *it;
    for (const QString& path : {kResidentSignIn, kStaffSignIn}) {
        const std::optional<QJsonObject> canned = context.canned(path, phone);
        // The resident path is tried before the staff path, and the first successful canned reply
        // supplies Data.UserPwd.
        if (canned && canned->value(QStringLiteral("isSuccess")).toInt() == 1)
            return canned->value(QStringLiteral("Data"))
                .toObject()
                .value(QStringLiteral("UserPwd"))
                .toString();
    }
    // Empty for an unknown account. Callers compare against it only after exists() or a successful
    // canned reply.
    return {};
}

std::optional<FixtureReply> AccountsRoad::registe(const QJsonObject& fields, SampleContext& context)
{
    const QString phone = fields.value(QStringLiteral("UserTel")).toString();
    const QString password = fields.value(QStringLiteral("UserPwd")).toString();
    // The checks run in this order: a malformed number is reported before a bad password, and both
    // before the duplicate check.
    if (!isPhone(phone))
        return SampleContext::failure(QStringLiteral("手机号不正确"));
    if (!isPassword(password))
        return SampleContext::failure(QStringLiteral("密码须为6到20位字母或数字"));
    if (exists(phone, context))
        return SampleContext::failure(QStringLiteral("该手机号已注册"));
    // Reached only after every other check passes, so a rejected request never gets this far.
    if (!context.takeVerified(phone))
        return SampleContext::failure(QStringLiteral("请先验证手机号"));
    // Row ids count up from 900 in registration order: the first number gets 900 and the second
    // 901. registeredSignIn sends the id back as RowID.
    m_registered.insert(phone, 900 + int(m_registered.size()));
    m_passwords.insert(phone, password);
    return SampleContext::success(QString(), QStringLiteral("注册成功"));
}

std::optional<FixtureReply> AccountsRoad::signIn(const QString& path, const QJsonObject& fields,
                                                 SampleContext& context)
{
    // Sign-in names the account UserID, while registration and reset read UserTel.
    const QString phone = fields.value(QStringLiteral("UserID")).toString();
    const QString password = fields.value(QStringLiteral("UserPwd")).toString();
    const bool resident = path == kResidentSignIn;
    QJsonObject reply;
    // A number registered here signs in only on the resident path. On the staff path the same
    // number gets the wrong-account-or-password failure.
    if (m_registered.contains(phone)) {
        if (!resident || password != m_passwords.value(phone))
            return SampleContext::failure(QStringLiteral("账号或密码错误"));
        reply = registeredSignIn(phone);
        // Each resident sign-in of a registered number adds an account to the context with house
        // 1501 and estate 7. These match HouseID and VillageID in registeredSignIn.
        SampleAccount account;
        account.id = phone;
        account.houses = {QStringLiteral("1501")};
        account.estates = {7};
        context.addAccount(account);
    } else {
        // An account's own reply names it; the shared reply of the action names no one in particular and
        // answers as it stands (the demo's refuses).
        const std::optional<QJsonObject> canned = context.canned(path, phone);
        const bool succeeds = canned && canned->value(QStringLiteral("isSuccess")).toInt() == 1;
        const bool known =
            succeeds &&
            canned->value(QStringLiteral("Data")).toObject().value(QStringLiteral("UserID")) == phone;
        // The request is passed on with nullopt when the canned reply does not name this UserID
        // and no password was set here. A number with a password set here is answered below
        // instead.
        if (!known && !m_passwords.contains(phone))
            return std::nullopt;
        // If the canned reply refuses, or there is none, the request fails as a wrong password,
        // even for a number whose password was set here.
        if (!succeeds || password != passwordOf(phone, context))
            return SampleContext::failure(QStringLiteral("账号或密码错误"));
        // The canned reply is copied with Data.UserPwd replaced by the password just accepted, so
        // the app sees a changed password.
        reply = *canned;
        QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
        data.insert(QStringLiteral("UserPwd"), password);
        reply.insert(QStringLiteral("Data"), data);
    }
    // The session of this sign-in, which no one can make up from the number.
    reply.insert(QStringLiteral("Session"),
                 context.openSession(phone, reply.value(QStringLiteral("Session")).toString()));
    // The reply object is sent as built, with its isSuccess, Result and Data, plus the new
    // Session.
    return answer(reply);
}

QJsonObject AccountsRoad::registeredSignIn(const QString& phone) const
{
    // The owner's phone is the number signing in. The other values are fixed, so every registered
    // number gets the same house.
    const QJsonObject house{{"OrganizationName", "示例物业"},
                            {"LYID", "12"},
                            {"HXName", "5号楼"},
                            {"HouseID", "1501"},
                            {"HouseNO", "1501"},
                            {"OwnerCellPhone", phone},
                            {"DYID", "32"},
                            {"UnitName", "1单元"},
                            {"OrganizationID", "1"},
                            {"VillageID", "7"},
                            {"VillageName", "翠湖花园"},
                            {"OwnerRole", "1"}};
    // UserName ends with the number's last four digits: "12345678" gives a name ending in "5678".
    const QJsonObject data{{"RowID", m_registered.value(phone)},
                           {"UserID", phone},
                           {"UserPwd", m_passwords.value(phone)},
                           {"UserPic", ""},
                           {"UserSex", "0"},
                           {"UserName", "新业主" + phone.right(4)},
                           {"UserType", "10"},
                           {"UserTel", phone},
                           {"Specialty", QJsonArray()},
                           {"OwnerList", QJsonArray{house}}};
    // Session is empty here; signIn replaces it with the session that openSession returns.
    return QJsonObject{{"isSuccess", 1}, {"Result", "登录成功"}, {"Session", ""}, {"Data", data}};
}

FixtureReply AccountsRoad::changePassword(const FixtureRequest& request, const QJsonObject& fields,
                                          SampleContext& context)
{
    // The account comes from the request's session, not from the fields, so only a signed-in
    // caller can change a password.
    const QString account = context.account(request);
    if (account.isEmpty() || !exists(account, context))
        return SampleContext::failure(QStringLiteral("请先登录"), -2);
    const QString newPassword = fields.value(QStringLiteral("UserPwd")).toString();
    // The old password is checked before the new one's format, so a wrong old password is reported
    // even when the new one is malformed.
    if (fields.value(QStringLiteral("oldPwd")).toString() != passwordOf(account, context))
        return SampleContext::failure(QStringLiteral("原密码错误"));
    if (!isPassword(newPassword))
        return SampleContext::failure(QStringLiteral("密码须为6到20位字母或数字"));
    // The new password is stored even for a canned account, so from now on passwordOf returns it
    // instead of the canned UserPwd.
    m_passwords.insert(account, newPassword);
    // Whoever else holds a session of the account is signed out; the one that changed it goes on.
    context.endSessions(account, SampleContext::sessionOf(request));
    return SampleContext::success(QString(), QStringLiteral("密码修改成功"));
}

FixtureReply AccountsRoad::resetPassword(const QJsonObject& fields, SampleContext& context)
{
    // Unlike a change, a reset needs no session: the number and a verification recorded in the
    // context take the place of the old password.
    const QString phone = fields.value(QStringLiteral("UserTel")).toString();
    const QString password = fields.value(QStringLiteral("UserPwd")).toString();
    if (!exists(phone, context))
        return SampleContext::failure(QStringLiteral("该手机号未注册"));
    if (!isPassword(password))
        return SampleContext::failure(QStringLiteral("密码须为6到20位字母或数字"));
    if (!context.takeVerified(phone))
        return SampleContext::failure(QStringLiteral("请先验证手机号"));
    m_passwords.insert(phone, password);
    // Unlike changePassword, no session is passed here to be kept.
    context.endSessions(phone);
    return SampleContext::success(QString(), QStringLiteral("密码重置成功"));
}
