#include "sample-server/roads/CommunityRoad.h"

#include <QJsonObject>

KESTRUNE_SAMPLE_ROAD(CommunityRoad);

namespace {
QJsonObject owner(const QString& id, const QString& name, const QString& phone)
{
    return QJsonObject{{"OwnerID", id}, {"OwnerName", name}, {"OwnerCellPhone", phone}, {"OwnerPic", ""}};
}

QJsonObject question(const QString& title, int type, const QString& items)
{
    return QJsonObject{{"QueTitle", title}, {"QueType", type}, {"QueItem", items}};
}

QString textField(const QJsonObject& fields, const QString& key)
{
    const QJsonValue value = fields.value(key);
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}
} // namespace

std::optional<FixtureReply> CommunityRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    const QString path = request.path;
    const QJsonObject fields = SampleContext::fields(request);
    const QString account = context.account(request);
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
    return std::nullopt;
}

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
    if (name.trimmed().isEmpty())
        return SampleContext::failure("请输入姓名");
    QJsonArray& owners = ownersOf(account);
    for (const QJsonValue& row : owners)
        if (row.toObject().value("OwnerCellPhone").toString() == phone)
            return SampleContext::failure("该手机号已是房主");
    owners.append(owner(QString::number(m_nextOwnerId++), name, phone));
    return SampleContext::success(QString(), "添加成功");
}

FixtureReply CommunityRoad::renameOwner(const QString& account, const QJsonObject& fields)
{
    const QString id = textField(fields, "OwnerID");
    const QString name = textField(fields, "OwnerName");
    if (name.trimmed().isEmpty())
        return SampleContext::failure("请输入姓名");
    QJsonArray& owners = ownersOf(account);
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
    const QString kind = textField(fields, "ExamType");
    QJsonArray list;
    if (kind == QLatin1String("1")) {
        list = {question("您对社区医疗服务满意吗？", 1, "非常满意#满意#一般#不满意"),
                question("您最关心哪些健康服务？（可多选）", 4, "慢病管理#家庭医生#体检#中医理疗#康复护理#心理咨询"),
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
    const QJsonArray list = fields.value("AsList").toArray();
    if (list.isEmpty())
        return SampleContext::failure("请完成问卷");
    const QString key = account + QLatin1Char('#') + textField(fields, "ExamTypeID");
    if (m_answered.contains(key))
        return SampleContext::failure("您已答过题");
    m_answered.insert(key);
    return SampleContext::success(QString(), "提交成功，感谢您的参与");
}
