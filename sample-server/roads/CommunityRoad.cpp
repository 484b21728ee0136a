/*
 * Answers the community service requests from state held in the road object for as long as it
 * lives: co-owner lists, questionnaire submissions and profiles are kept per account, and the
 * interest list is read once from the road's data file. reply matches the path and hands the
 * parsed fields and the caller's account to one handler. Any other path, or any method but POST,
 * yields no reply. Owner lists and profiles are created the first time an account touches them, so
 * each handler always works on an entry that already exists.
 */
#include "sample-server/roads/CommunityRoad.h"

#include "sample-server/SampleData.h"
#include "sample-server/UploadStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

KESTRUNE_SAMPLE_ROAD(CommunityRoad);

namespace {
// Builds one co-owner row in the shape the list returns; the picture is always empty.
QJsonObject owner(const QString& id, const QString& name, const QString& phone)
{
    return QJsonObject{{"OwnerID", id}, {"OwnerName", name}, {"OwnerCellPhone", phone}, {"OwnerPic", ""}};
}

QJsonObject question(const QString& title, int type, const QString& items)
{
    return QJsonObject{{"QueTitle", title}, {"QueType", type}, {"QueItem", items}};
}

// Reads a field as text whatever JSON type the client sent: a whole number 42 becomes "42", and a
// missing field or any type other than number or string becomes an empty string.
QString textField(const QJsonObject& fields, const QString& key)
{
    const QJsonValue value = fields.value(key);
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}
} // namespace

std::optional<FixtureReply> CommunityRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    const QString path = request.path;
    // Only POST is handled; the same paths under another method fall through as no reply.
    if (request.method != QLatin1String("POST"))
        return std::nullopt;
    // Fields and account are worked out before the path is matched, so they are computed even for
    // paths this road then declines.
    const QJsonObject fields = SampleContext::fields(request);
    const QString account = context.account(request);
    if (path == QLatin1String("services/GetAllSpecialty.ashx"))
        return SampleContext::success(interestFields(context), QString());
    if (path == QLatin1String("services/GetMyFamilyList.ashx"))
        return SampleContext::success(ownersOf(account), QString());
    if (path == QLatin1String("services/AddMyFamily.ashx"))
        return addOwner(account, fields);
    if (path == QLatin1String("services/UpdateMyFamily.ashx"))
        return renameOwner(account, fields);
    if (path == QLatin1String("services/DeleteMyFamily.ashx"))
        return deleteOwner(account, fields);
    if (path == QLatin1String("services/GetQuestionList.ashx"))
        return questions(fields);
    if (path == QLatin1String("services/AddQuestionnaire.ashx"))
        return answers(account, fields);
    if (path == QLatin1String("services/UpdateUserInfo.ashx"))
        return updateProfile(account, fields, context);
    if (path == QLatin1String("services/ModifyUserImg.ashx"))
        return uploadPhoto(account, request, context);
    return std::nullopt;
}

// Loads on the first call and caches whatever results, including failure: an empty name from
// fileInside, a file that fails to open, or unparsable JSON each leave an empty array, and the
// file is not read again while the road lives.
const QJsonArray& CommunityRoad::interestFields(const SampleContext& context)
{
    if (!m_interestFields) {
        QFile in(SampleData::fileInside(context.dataDirectory(), QStringLiteral("roads/CommunityRoad.json")));
        m_interestFields =
            in.fileName().isEmpty() || !in.open(QIODevice::ReadOnly)
                ? QJsonArray()
                : QJsonDocument::fromJson(in.readAll()).object().value("interestFields").toArray();
    }
    return *m_interestFields;
}

// Returns a reference into m_owners and creates the account's entry on first lookup. Two fixed
// accounts start with seeded owners (ids 301 and 302, and 303); any other account starts empty.
// Callers edit the returned array in place and should not hold it across another insert into
// m_owners.
QJsonArray& CommunityRoad::ownersOf(const QString& account)
{
    auto it = m_owners.find(account);
    if (it == m_owners.end()) {
        QJsonArray seed;
        if (account == QLatin1String("13800000001"))
            seed = {owner("301", "李秀英", "13800000011"), owner("302", "王小明", "13800000012")};
        else if (account == QLatin1String("13800000003"))
            seed = {owner("303", "陈芳", "13800000031")};
        it = m_owners.insert(account, seed);
    }
    return *it;
}

FixtureReply CommunityRoad::addOwner(const QString& account, const QJsonObject& fields)
{
    const QString name = textField(fields, "FamilyUserName");
    const QString phone = textField(fields, "FamilyUserTel");
    // A name of only spaces counts as empty. The phone is not checked, so an empty phone is
    // accepted once and then counts as a duplicate for a second empty phone.
    if (name.trimmed().isEmpty())
        return SampleContext::failure("请输入姓名");
    QJsonArray& owners = ownersOf(account);
    // A phone already in this account's list refuses the add; the same phone under another account
    // is allowed.
    for (const QJsonValue& row : owners)
        if (row.toObject().value("OwnerCellPhone").toString() == phone)
            return SampleContext::failure("该手机号已是房主");
    // Ids come from one counter shared by all accounts, starting at 500, so they never meet the
    // seeded 301 to 303. The name is stored untrimmed.
    owners.append(owner(QString::number(m_nextOwnerId++), name, phone));
    return SampleContext::success(QString(), "添加成功");
}

FixtureReply CommunityRoad::renameOwner(const QString& account, const QJsonObject& fields)
{
    // Ids are compared as text; textField turns a numeric OwnerID 301 into "301" so it matches the
    // stored id.
    const QString id = textField(fields, "OwnerID");
    const QString name = textField(fields, "OwnerName");
    // The name is checked before the id, so a blank name fails even for an unknown owner.
    if (name.trimmed().isEmpty())
        return SampleContext::failure("请输入姓名");
    QJsonArray& owners = ownersOf(account);
    // QJsonArray hands out copies, so the row is edited and written back with replace; changing
    // row alone would leave the list as it was.
    for (qsizetype i = 0; i < owners.size(); ++i) {
        QJsonObject row = owners.at(i).toObject();
        if (row.value("OwnerID").toString() == id) {
            row.insert("OwnerName", name);
            owners.replace(i, row);
            return SampleContext::success(QString(), "修改成功");
        }
    }
    return SampleContext::failure("房主不存在");
}

FixtureReply CommunityRoad::deleteOwner(const QString& account, const QJsonObject& fields)
{
    const QString id = textField(fields, "OwnerID");
    QJsonArray& owners = ownersOf(account);
    // Removes the first row with the id; ids from the seed and the counter are distinct, so at
    // most one row matches.
    for (qsizetype i = 0; i < owners.size(); ++i) {
        if (owners.at(i).toObject().value("OwnerID").toString() == id) {
            owners.removeAt(i);
            return SampleContext::success(QString(), "删除成功");
        }
    }
    return SampleContext::failure("房主不存在");
}

FixtureReply CommunityRoad::questions(const QJsonObject& fields)
{
    // ExamType "1" gives four questions and "2" three. Any other value, including a missing one,
    // succeeds with an empty list. Choices are packed into one string separated by '#', and the
    // number is stored as QueType unchanged.
    const QString kind = textField(fields, "ExamType");
    QJsonArray list;
    if (kind == QLatin1String("1")) {
        list = {question("您对社区医疗服务满意吗？", 1, "非常满意#满意#一般#不满意"),
                question("您最关心哪些健康服务？（可多选）", 4,
                         "慢病管理#家庭医生#体检#中医理疗#康复护理#心理咨询"),
                question("您平时就诊的医院是？", 3, "社区卫生服务中心#市人民医院#中医院"),
                question("您对社区健康讲座有什么建议？", 2, "建议")};
    } else if (kind == QLatin1String("2")) {
        list = {question("您常去哪家银行办理业务？", 1, "工商银行#建设银行#农业银行#其他"),
                question("您希望线上预约哪些业务？（可多选）", 5, "取号#开户#理财咨询#外汇"),
                question("您对银行取票服务的其它意见", 2, "意见")};
    }
    return SampleContext::success(list, QString());
}

FixtureReply CommunityRoad::answers(const QString& account, const QJsonObject& fields)
{
    // An empty or missing AsList is refused before anything is recorded. The answers themselves
    // are not kept, only the fact that the account answered this kind.
    const QJsonArray list = fields.value("AsList").toArray();
    if (list.isEmpty())
        return SampleContext::failure("请完成问卷");
    // The key joins account and ExamTypeID, so account A answering type 2 gives "A#2". A second
    // submission for the same pair is refused, while another kind or another account is accepted.
    const QString key = account + QLatin1Char('#') + textField(fields, "ExamTypeID");
    if (m_answered.contains(key))
        return SampleContext::failure("您已答过题");
    m_answered.insert(key);
    return SampleContext::success(QString(), "提交成功，感谢您的参与");
}

QJsonObject& CommunityRoad::profileOf(const QString& account, SampleContext& context)
{
    // Built on first use from the Data object of the account's canned GetUser reply; without a
    // canned reply the profile starts empty.
    auto it = m_profiles.find(account);
    if (it == m_profiles.end()) {
        // Starts from what the account's sign-in says.
        const QJsonObject signIn = context.canned("services/GetUser.ashx", account).value_or(QJsonObject());
        const QJsonObject data = signIn.value("Data").toObject();
        QJsonObject profile;
        // Keys absent from the sign-in data insert an undefined value, which QJsonObject treats as
        // removal, so those keys stay absent rather than null.
        for (const char* key :
             {"UserSex", "UserAge", "UserQQ", "UserWeChat", "UserJob", "Specialty", "UserWage", "UserPic"})
            profile.insert(key, data.value(key));
        // Stored even when the sign-in data was missing, so the canned reply is consulted only
        // once per account.
        it = m_profiles.insert(account, profile);
    }
    return *it;
}

FixtureReply CommunityRoad::updateProfile(const QString& account, const QJsonObject& fields,
                                          SampleContext& context)
{
    // Every character must be a digit, and QChar::isDigit accepts any Unicode decimal digit. An
    // empty QQ passes and is stored empty.
    const QString qq = textField(fields, "UserQQ");
    for (const QChar c : qq)
        if (!c.isDigit())
            return SampleContext::failure("QQ号格式不正确");
    QJsonObject& profile = profileOf(account, context);
    // These five keys are always overwritten, so one left out of the request becomes an empty
    // string. Only UserWeChat keeps its old value when absent.
    profile.insert("UserSex", textField(fields, "UserSex"));
    profile.insert("UserAge", textField(fields, "UserAge"));
    profile.insert("UserJob", textField(fields, "UserJob"));
    profile.insert("UserQQ", qq);
    profile.insert("UserWage", textField(fields, "UserWage"));
    if (fields.contains("UserWeChat"))
        profile.insert("UserWeChat", textField(fields, "UserWeChat"));
    // The interest ids become the fields' entries, named as the interest list names them.
    const QJsonArray& all = interestFields(context);
    QJsonArray chosen;
    // UserArea holds ids joined by '#'. "2#5" picks the entries whose SpecialtyID is "2" and then
    // "5", in request order. Unknown ids are dropped, and a repeated id is appended twice.
    for (const QString& id : textField(fields, "UserArea").split('#', Qt::SkipEmptyParts))
        for (const QJsonValue& entry : all)
            if (entry.toObject().value("SpecialtyID").toString() == id)
                chosen.append(entry);
    // Specialty becomes an array of full interest entries, whatever form the sign-in data gave it.
    profile.insert("Specialty", chosen);
    return SampleContext::success(profile, "个人信息修改成功");
}

FixtureReply CommunityRoad::uploadPhoto(const QString& account, const FixtureRequest& request,
                                        SampleContext& context)
{
    if (request.files.isEmpty())
        return SampleContext::failure("请选择头像");
    // Only the first file part is used; any further parts are ignored.
    const FixtureFilePart& photo = request.files.first();
    // The first two bytes are checked before the counter or a path is touched, so a refused upload
    // uses no number.
    if (!photo.head(2).startsWith("\xFF\xD8"))
        return SampleContext::failure("头像格式不正确");
    // Accounts of 1 to 64 letters, digits, '_' or '-' name the file themselves. Any other account,
    // including an empty one, is saved as "guest", which keeps separators out of the path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString owner = plain.match(account).hasMatch() ? account : QStringLiteral("guest");
    // The counter is shared by all accounts and advances before saving, so a failed keep still
    // uses a number. The first upload of account A becomes uploads/A-1.jpg, and the next upload by
    // anyone ends in -2.jpg.
    const QString path = QStringLiteral("uploads/%1-%2.jpg").arg(owner).arg(++m_photoCount);
    if (!context.uploads().keep(path, photo))
        return SampleContext::failure("头像保存失败");
    // The path is recorded under the real account even when the file was named "guest".
    profileOf(account, context).insert("UserPic", path);
    return SampleContext::success(QJsonObject{{"UserPic", path}}, "头像上传成功");
}
