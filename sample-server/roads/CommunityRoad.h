#pragma once

#include "sample-server/SampleRoad.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <optional>

// The residents' co-owners and profiles with their uploaded photos (kept per account while the server runs,
// the photos kept in the upload store and served back under "uploads/"), the questionnaires of both kinds,
// and the interest fields.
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
    QJsonObject& profileOf(const QString& account, SampleContext& context);
    FixtureReply updateProfile(const QString& account, const QJsonObject& fields, SampleContext& context);
    FixtureReply uploadPhoto(const QString& account, const FixtureRequest& request, SampleContext& context);
    // The interest fields residents choose from, read once from the road's data file.
    const QJsonArray& interestFields(const SampleContext& context);

    QHash<QString, QJsonArray> m_owners;
    QSet<QString> m_answered; // "<account>#<kind>"
    QHash<QString, QJsonObject> m_profiles;
    int m_photoCount = 0; // kept in the upload store, "uploads/<account>-<n>.jpg"
    int m_nextOwnerId = 500;
    std::optional<QJsonArray> m_interestFields;
};
