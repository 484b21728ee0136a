/*
 * Keeps approvals in memory for the sample server. The constructor builds three flows and four
 * starting approvals. reply() checks the path and requires a signed-in account. It then lists
 * flows or approvals, creates an approval, or finds one by AuditID and, if the caller is involved,
 * shows, decides, restarts, rephotos or comments on it. Flows store no approvers; nodesFor assigns
 * them per approval from its creator. state is 1 while waiting, 2 when approved and 3 when
 * refused; nodeIndex points at the deciding node, and decisions holds one account-to-result hash
 * per node.
 */
#include "sample-server/roads/ApprovalsRoad.h"

#include "sample-server/UploadStore.h"

#include <QDateTime>

KESTRUNE_SAMPLE_ROAD(ApprovalsRoad);

namespace {
const QString kList = QStringLiteral("services/GetUserApproval.ashx");
const QString kDecide = QStringLiteral("services/UserApprovalAffairs.ashx");
const QString kAdd = QStringLiteral("services/AddApproval.ashx");
const QString kRestart = QStringLiteral("services/RestartApproval.ashx");
const QString kFlows = QStringLiteral("services/GetFLOWList.ashx");
const QString kDetail = QStringLiteral("services/GetApprovalInfo.ashx");
const QString kMessage = QStringLiteral("services/UserApprovalMsg.ashx");
const QString kMessages = QStringLiteral("services/GetApprovalMesList.ashx");
const QString kPhotos = QStringLiteral("services/UpdateApprovalPic.ashx");

// These two accounts decide every approval; see partnerOf and nodesFor.
const QString kWorker = QStringLiteral("13900000001");
const QString kManager = QStringLiteral("13900000003");

int number(const QJsonObject& fields, const QString& key)
{
    // Going through QVariant and a string lets JSON numbers and numeric strings both parse. A
    // missing or non-numeric value gives 0, which matches no flow (ids 1 to 3) and no approval
    // (ids start at 101).
    return fields.value(key).toVariant().toString().trimmed().toInt();
}

QString text(const QJsonObject& fields, const QString& key)
{
    return fields.value(key).toVariant().toString();
}

// The one who decides an account's approvals at its first node.
QString partnerOf(const QString& account)
{
    // Any account other than kManager sends its first node to kManager, and kManager's own
    // approvals go to kWorker.
    return account == kManager ? kWorker : kManager;
}

QString staffField(const SampleContext& context, const QString& account, const QString& key)
{
    // The field is read from the canned staff sign-in reply. For an account with no such reply the
    // account itself is returned, so the name shown is the number. A canned reply without the key
    // gives an empty string.
    const auto canned = context.canned(QStringLiteral("services/AdminGetUser.ashx"), account);
    if (!canned)
        return account;
    return canned->value(QStringLiteral("Data")).toObject().value(key).toVariant().toString();
}
} // namespace

ApprovalsRoad::ApprovalsRoad()
{
    // Flow 2 has two nodes, so a leave request needs two agreements. Flows 1 and 3 finish on one.
    m_flows = {
        {1,
         QStringLiteral("费用报销"),
         QStringLiteral("报销日常办公与维修材料费用，由部门负责人审批。"),
         {{11, QStringLiteral("部门审批"), {}}}},
        {2,
         QStringLiteral("请假申请"),
         QStringLiteral("员工请假，先由部门负责人审批，再由物业经理审批。"),
         {{21, QStringLiteral("部门审批"), {}}, {22, QStringLiteral("经理审批"), {}}}},
        {3, QStringLiteral("采购申请"), QString(), {{31, QStringLiteral("采购审批"), {}}}},
    };

    // What the demo opens with: one waiting for each of the two approvers, one approved with a thread,
    // one refused that its applicant may start again.
    Approval waiting;
    waiting.flowId = 3;
    waiting.title = QStringLiteral("采购小区监控摄像头");
    waiting.content = QStringLiteral("东门与地下车库各加装两台摄像头。");
    waiting.creator = kWorker;
    waiting.createTime = QStringLiteral("2026-12-10 09:12");
    Approval leave;
    leave.flowId = 2;
    leave.title = QStringLiteral("年假三天");
    leave.content = QStringLiteral("12月21日至23日休年假，工作已交接。");
    leave.creator = kManager;
    leave.createTime = QStringLiteral("2026-12-11 14:30");
    Approval approved;
    approved.flowId = 1;
    approved.title = QStringLiteral("水泵维修材料报销");
    approved.content = QStringLiteral("更换二号楼水泵密封圈及轴承，共计420元。");
    approved.creator = kWorker;
    approved.createTime = QStringLiteral("2026-12-05 10:02");
    approved.state = 2;
    // Preloaded pictures draw ids from m_nextPic as well, so the first uploaded photo takes the
    // next free id.
    approved.pics = {{m_nextPic++, QStringLiteral("upload/approval/receipt-1.png")}};
    approved.handledBy = {kManager};
    approved.messages = {
        {kManager, QStringLiteral("2026-12-05 16:40"), QStringLiteral("发票已核对，同意报销。")}};
    Approval refused;
    refused.flowId = 1;
    refused.title = QStringLiteral("会议茶歇费用");
    refused.content = QStringLiteral("业主座谈会茶歇费用 260 元。");
    refused.creator = kWorker;
    refused.createTime = QStringLiteral("2026-12-08 11:20");
    refused.state = 3;
    refused.handledBy = {kManager};
    refused.messages = {
        {kManager, QStringLiteral("2026-12-08 15:05"), QStringLiteral("请补上发票照片后重新发起。")}};

    // Ids are given out in this order, 101 to 104, and decisions gets one empty hash per node of
    // the flow. This must run before the decisions[0] inserts below, which index into that list.
    for (Approval* a : {&waiting, &leave, &approved, &refused}) {
        a->id = m_nextApproval++;
        a->decisions.resize(flow(a->flowId)->nodes.size());
    }
    approved.decisions[0].insert(kManager, 1);
    refused.decisions[0].insert(kManager, 2);
    m_approvals = {waiting, leave, approved, refused};
}

QDateTime ApprovalsRoad::now() const
{
    // The default, invalid m_now means the system clock.
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

QString ApprovalsRoad::stamp() const
{
    return now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

const ApprovalsRoad::Flow* ApprovalsRoad::flow(int id) const
{
    // m_flows is assigned only in the constructor, so the returned pointer stays valid.
    for (const Flow& f : m_flows) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

QList<ApprovalsRoad::Node> ApprovalsRoad::nodesFor(const Approval& approval) const
{
    // No null check: every stored approval has a flowId checked by add() or set by the
    // constructor.
    QList<Node> nodes = flow(approval.flowId)->nodes;
    for (qsizetype i = 0; i < nodes.size(); ++i)
        nodes[i].approvers = {i == 0 ? partnerOf(approval.creator) : kManager};
    // The manager's own leave goes to the worker at both nodes.
    if (approval.creator == kManager) {
        for (Node& node : nodes)
            node.approvers = {kWorker};
    }
    return nodes;
}

ApprovalsRoad::Approval* ApprovalsRoad::find(int id)
{
    // Returns a pointer into m_approvals. An append in add() can move the elements, so the pointer
    // must not be held across one.
    for (Approval& a : m_approvals) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

bool ApprovalsRoad::waitsFor(const Approval& approval, const QString& account) const
{
    // Only a waiting approval (state 1) can wait for anyone.
    if (approval.state != 1)
        return false;
    const QList<Node> nodes = nodesFor(approval);
    // True when the account approves at the current node and has not decided there yet. The size
    // check guards a nodeIndex past the last node.
    return approval.nodeIndex < nodes.size() && nodes.at(approval.nodeIndex).approvers.contains(account) &&
           !approval.decisions.value(approval.nodeIndex).contains(account);
}

QJsonObject ApprovalsRoad::row(const Approval& approval) const
{
    return {{QStringLiteral("AuditID"), approval.id},
            {QStringLiteral("FLOWName"), flow(approval.flowId)->name},
            {QStringLiteral("AuditName"), approval.title},
            {QStringLiteral("AuditState"), approval.state},
            {QStringLiteral("CreateTime"), approval.createTime}};
}

QJsonObject ApprovalsRoad::detail(const Approval& approval, const QString& account,
                                  const SampleContext& context) const
{
    const QList<Node> nodes = nodesFor(approval);
    QJsonArray nodeList;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        QJsonArray approvers;
        for (const QString& approver : nodes.at(i).approvers) {
            // -1 means no decision. It becomes 0 only at the current node of a waiting approval,
            // so nodes not yet reached stay -1.
            int state = approval.decisions.value(i).value(approver, -1);
            if (state < 0 && approval.state == 1 && i == approval.nodeIndex)
                state = 0;
            approvers.append(
                QJsonObject{{QStringLiteral("UserID"), approver},
                            {QStringLiteral("UserName"), staffField(context, approver, "UserName")},
                            {QStringLiteral("UserApprovalState"), state}});
        }
        nodeList.append(QJsonObject{{QStringLiteral("FLOWNodeID"), nodes.at(i).id},
                                    {QStringLiteral("FLOWNodeName"), nodes.at(i).name},
                                    {QStringLiteral("FlowNodeUserIDs"), approvers}});
    }
    QJsonArray pics;
    for (const auto& [id, path] : approval.pics)
        pics.append(QJsonObject{{QStringLiteral("PicID"), id}, {QStringLiteral("Pic"), path}});
    QJsonObject d = row(approval);
    d.insert(QStringLiteral("FLOWID"), approval.flowId);
    d.insert(QStringLiteral("AuditDes"), approval.content);
    d.insert(QStringLiteral("CreateUserName"), staffField(context, approval.creator, "UserName"));
    d.insert(QStringLiteral("CreateUserTel"), staffField(context, approval.creator, "UserTel"));
    d.insert(QStringLiteral("PicList"), pics);
    d.insert(QStringLiteral("FLOWNodeList"), nodeList);
    d.insert(QStringLiteral("NowFLOWNodeID"), nodes.value(approval.nodeIndex).id);
    // CanOperate depends on the caller: the same approval shows 1 to the approver it waits for and
    // 0 to its applicant.
    d.insert(QStringLiteral("CanOperate"), waitsFor(approval, account) ? 1 : 0);
    return d;
}

std::optional<FixtureReply> ApprovalsRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    // Paths outside this list return nullopt before the session check, so other roads still get
    // them.
    static const QStringList paths{kList,   kDecide,  kAdd,      kRestart, kFlows,
                                   kDetail, kMessage, kMessages, kPhotos};
    if (!paths.contains(request.path))
        return std::nullopt;
    const QJsonObject fields = SampleContext::fields(request);
    const QString account = context.account(request);
    if (account.isEmpty())
        return SampleContext::failure(QStringLiteral("请先登录"), -2);

    if (request.path == kFlows) {
        QJsonArray flows;
        for (const Flow& f : m_flows)
            flows.append(QJsonObject{{QStringLiteral("FLOWID"), f.id},
                                     {QStringLiteral("FLOWName"), f.name},
                                     {QStringLiteral("FLOWDes"), f.description}});
        return SampleContext::success(flows);
    }
    if (request.path == kList)
        return list(fields, account);
    if (request.path == kAdd)
        return add(request, fields, account, context);

    // Every path from here on needs an existing approval, so decide, restart, changePhotos and
    // addMessage can use find() without a null check.
    Approval* approval = find(number(fields, QStringLiteral("AuditID")));
    if (!approval)
        return SampleContext::failure(QStringLiteral("审批不存在"));
    // An approval is read and discussed by its applicant and its approvers only.
    if (!involves(*approval, account))
        return SampleContext::notAllowed();
    if (request.path == kDetail)
        return SampleContext::success(detail(*approval, account, context));
    if (request.path == kMessages) {
        QJsonArray messages;
        for (const Message& m : approval->messages) {
            // The author's avatar when the server keeps one; otherwise no path, which the app does not fetch.
            const QString avatar = QStringLiteral("upload/head/%1.png").arg(m.account);
            messages.append(QJsonObject{
                {QStringLiteral("UserPic"), context.uploads().contains(avatar) ? avatar : QString()},
                {QStringLiteral("MesUserName"), staffField(context, m.account, "UserName")},
                {QStringLiteral("MesTime"), m.time},
                {QStringLiteral("AuditMes"), m.text}});
        }
        return SampleContext::success(messages);
    }
    if (request.path == kDecide)
        return decide(fields, account);
    if (request.path == kRestart)
        return restart(fields, account);
    if (request.path == kPhotos)
        return changePhotos(request, fields, account, context);
    // The only path left here is kMessage.
    return addMessage(fields, account);
}

FixtureReply ApprovalsRoad::list(const QJsonObject& fields, const QString& account)
{
    // AlreadyWork picks the list: 2 for approvals waiting on the caller, 1 for those the caller
    // has decided, 3 for those the caller created. Any other value lists nothing.
    const int kind = number(fields, QStringLiteral("AlreadyWork"));
    QJsonArray rows;
    // Newest first.
    for (auto it = m_approvals.crbegin(); it != m_approvals.crend(); ++it) {
        const bool shown = (kind == 2 && waitsFor(*it, account)) ||
                           (kind == 1 && it->handledBy.contains(account)) ||
                           (kind == 3 && it->creator == account);
        if (shown)
            rows.append(row(*it));
    }
    return SampleContext::success(rows);
}

FixtureReply ApprovalsRoad::decide(const QJsonObject& fields, const QString& account)
{
    Approval* approval = find(number(fields, QStringLiteral("AuditID")));
    const QList<Node> nodes = nodesFor(*approval);
    const int state = number(fields, QStringLiteral("State"));
    // NowFLOWNodeID must equal the current node's id. A decision sent for a node the approval has
    // already left is refused rather than applied to the next node.
    if (!waitsFor(*approval, account) ||
        number(fields, QStringLiteral("NowFLOWNodeID")) != nodes.at(approval->nodeIndex).id)
        return SampleContext::failure(QStringLiteral("您不能审批此节点"));
    if (state != 1 && state != 2)
        return SampleContext::failure(QStringLiteral("审批结果有误"));
    // The decision is recorded only after both checks pass, and before the state changes.
    approval->decisions[approval->nodeIndex].insert(account, state);
    if (!approval->handledBy.contains(account))
        approval->handledBy.append(account);
    // A decision's text joins the message thread under the approver's account.
    if (fields.contains(QStringLiteral("AuditMes")) && !text(fields, QStringLiteral("AuditMes")).isEmpty())
        approval->messages.append({account, stamp(), text(fields, QStringLiteral("AuditMes"))});
    // A refusal at any node ends the approval (state 3). An agreement moves it to the next node,
    // or approves it (state 2) at the last node. Example for flow 2: agree at node 0 gives
    // nodeIndex 1; agree again gives state 2.
    if (state == 2) {
        approval->state = 3;
    } else if (approval->nodeIndex + 1 < nodes.size()) {
        ++approval->nodeIndex;
    } else {
        approval->state = 2;
    }
    return SampleContext::success(QString(),
                                  state == 1 ? QStringLiteral("已同意") : QStringLiteral("已拒绝"));
}

bool ApprovalsRoad::involves(const Approval& approval, const QString& account) const
{
    if (approval.creator == account)
        return true;
    // Every node is checked, so an approver of a later node can read the approval before it
    // reaches them.
    for (const Node& node : nodesFor(approval)) {
        if (node.approvers.contains(account))
            return true;
    }
    return false;
}

bool ApprovalsRoad::addPhotos(Approval& approval, const FixtureRequest& request, SampleContext& context)
{
    for (const FixtureFilePart& part : request.files) {
        // A file part is kept only if its name starts with File and it is not empty; other parts
        // are skipped.
        if (!part.name.startsWith(QStringLiteral("File")) || part.size() == 0)
            continue;
        // m_nextPic advances only after keep() succeeds, so a failed save uses up no id.
        const int id = m_nextPic;
        // The bytes are kept and served at the path the approval names.
        const QString path = QStringLiteral("upload/approval/%1.jpg").arg(id);
        // On the first failed save this returns at once; photos kept earlier in this request are
        // already in approval.pics.
        if (!context.uploads().keep(path, part))
            return false;
        ++m_nextPic;
        approval.pics.append({id, path});
    }
    return true;
}

FixtureReply ApprovalsRoad::add(const FixtureRequest& request, const QJsonObject& fields,
                                const QString& account, SampleContext& context)
{
    const int flowId = number(fields, QStringLiteral("FLOWID"));
    const QString title = text(fields, QStringLiteral("AuditName"));
    if (!flow(flowId))
        return SampleContext::failure(QStringLiteral("请选择审批类型"));
    if (title.isEmpty())
        return SampleContext::failure(QStringLiteral("请填写标题"));
    // The approval is built apart from m_approvals and appended only after its photos are saved,
    // so a failed upload leaves no approval, though its id stays used.
    Approval approval;
    approval.id = m_nextApproval++;
    approval.flowId = flowId;
    approval.title = title;
    approval.content = text(fields, QStringLiteral("AuditDes"));
    approval.creator = account;
    approval.createTime = stamp();
    approval.decisions.resize(flow(flowId)->nodes.size());
    if (!addPhotos(approval, request, context))
        return SampleContext::failure(QStringLiteral("图片保存失败"));
    m_approvals.append(approval);
    return SampleContext::success(QString(), QStringLiteral("提交成功"));
}

FixtureReply ApprovalsRoad::restart(const QJsonObject& fields, const QString& account)
{
    Approval* approval = find(number(fields, QStringLiteral("AuditID")));
    // Only the applicant of a refused approval (state 3) can restart it.
    if (approval->creator != account || approval->state != 3)
        return SampleContext::failure(QStringLiteral("该审批不能重新发起"));
    // AuditDes is replaced only when it is sent: an empty string clears the text, while a missing
    // field keeps it.
    if (fields.contains(QStringLiteral("AuditDes")))
        approval->content = text(fields, QStringLiteral("AuditDes"));
    approval->state = 1;
    // The approval goes back to node 0 with every node's decisions cleared. handledBy and the
    // messages are kept, so earlier approvers still see it when listing with AlreadyWork 1.
    approval->nodeIndex = 0;
    for (auto& decisions : approval->decisions)
        decisions.clear();
    return SampleContext::success(QString(), QStringLiteral("已重新发起"));
}

FixtureReply ApprovalsRoad::changePhotos(const FixtureRequest& request, const QJsonObject& fields,
                                         const QString& account, SampleContext& context)
{
    Approval* approval = find(number(fields, QStringLiteral("AuditID")));
    if (approval->creator != account)
        return SampleContext::failure(QStringLiteral("只能修改自己的审批"));
    const QStringList deleted =
        text(fields, QStringLiteral("DelPicList")).split(QLatin1Char('#'), Qt::SkipEmptyParts);
    // The change is made on a copy, so a failed upload leaves the approval's pictures as they
    // were.
    Approval changed = *approval;
    changed.pics.removeIf(
        [&deleted](const QPair<int, QString>& pic) { return deleted.contains(QString::number(pic.first)); });
    if (!addPhotos(changed, request, context))
        return SampleContext::failure(QStringLiteral("图片保存失败"));
    *approval = changed;
    return SampleContext::success(QString(), QStringLiteral("修改成功"));
}

FixtureReply ApprovalsRoad::addMessage(const QJsonObject& fields, const QString& account)
{
    Approval* approval = find(number(fields, QStringLiteral("AuditID")));
    const QString message = text(fields, QStringLiteral("AuditMes"));
    // Any involved account may leave a message, whatever the approval's state.
    if (message.isEmpty())
        return SampleContext::failure(QStringLiteral("留言内容不能为空"));
    approval->messages.append({account, stamp(), message});
    return SampleContext::success(QString(), QStringLiteral("留言成功"));
}
