#pragma once

#include "sample-server/SampleRoad.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

// The residents' co-owners (kept per account while the server runs) and the questionnaires of both kinds.
class CommunityRoad : public SampleRoad
{
public:
    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;

private:
    QJsonArray& ownersOf(const QString& account);
    FixtureReply addOwner(const QString& account, const QJsonObject& fields);
    FixtureReply renameOwner(const QString& account, const QJsonObject& fields);
    FixtureReply deleteOwner(const QString& account, const QJsonObject& fields);
    static FixtureReply questions(const QJsonObject& fields);
    FixtureReply answers(const QString& account, const QJsonObject& fields);

    QHash<QString, QJsonArray> m_owners;
    QSet<QString> m_answered; // "<account>#<kind>"
    int m_nextOwnerId = 500;
};
