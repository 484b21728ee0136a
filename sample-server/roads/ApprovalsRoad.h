#pragma once

#include "sample-server/SampleRoad.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

// Approvals while the sample server runs (actions 42 to 50): the flows of the demo organisation, approvals
// started, resubmitted and decided node by node, their photos and message threads. 13900000001 and
// 13900000003 approve each other's approvals; any other staff account's approvals go to 13900000003.
class ApprovalsRoad : public SampleRoad
{
public:
    ApprovalsRoad();
    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;
    // The clock that stamps what is sent (messages, new approvals): the system's, unless a test sets it.
    void setNow(const QDateTime& now) { m_now = now; }

private:
    struct Node
    {
        int id;
        QString name;
        QStringList approvers;
    };
    struct Flow
    {
        int id;
        QString name;
        QString description;
        QList<Node> nodes; // approvers filled per approval
    };
    struct Message
    {
        QString account;
        QString time;
        QString text;
    };
    struct Approval
    {
        int id = 0;
        int flowId = 0;
        QString title;
        QString content;
        QString creator;
        QString createTime;
        int state = 1;
        int nodeIndex = 0;
        QList<QPair<int, QString>> pics;      // id, path
        QList<QHash<QString, int>> decisions; // per node: account -> 1 agreed, 2 refused
        QStringList handledBy;
        QList<Message> messages;
    };

    QDateTime now() const;
    // The time now as the replies write it ("2026-12-14 09:05").
    QString stamp() const;
    const Flow* flow(int id) const;
    QList<Node> nodesFor(const Approval& approval) const;
    Approval* find(int id);
    bool waitsFor(const Approval& approval, const QString& account) const;
    QJsonObject row(const Approval& approval) const;
    QJsonObject detail(const Approval& approval, const QString& account, const SampleContext& context) const;
    // The applicant or an approver of any node.
    bool involves(const Approval& approval, const QString& account) const;
    // Keeps the request's photos for the approval; false when one could not be kept.
    bool addPhotos(Approval& approval, const FixtureRequest& request, SampleContext& context);

    FixtureReply list(const QJsonObject& fields, const QString& account);
    FixtureReply decide(const QJsonObject& fields, const QString& account);
    FixtureReply add(const FixtureRequest& request, const QJsonObject& fields, const QString& account,
                     SampleContext& context);
    FixtureReply restart(const QJsonObject& fields, const QString& account);
    FixtureReply changePhotos(const FixtureRequest& request, const QJsonObject& fields,
                              const QString& account, SampleContext& context);
    FixtureReply addMessage(const QJsonObject& fields, const QString& account);

    QList<Flow> m_flows;
    QList<Approval> m_approvals;
    int m_nextApproval = 101;
    int m_nextPic = 501;
    QDateTime m_now;
};
