#pragma once

#include "sample-server/SampleRoad.h"

#include <QHash>
#include <QString>

// Accounts while the sample server runs: sign-in, registration (action 0), the password change (action 4)
// and the password reset (action 58); registration and reset need the number's SMS code verified just
// before. Every sign-in checks the password (the canned reply's until one is set here) and issues a session
// of its own; a change ends the account's other sessions, a reset all of them. A registered number signs in
// as a resident with one demo house.
class AccountsRoad : public SampleRoad
{
public:
    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;

private:
    std::optional<FixtureReply> registe(const QJsonObject& fields, SampleContext& context);
    std::optional<FixtureReply> signIn(const QString& path, const QJsonObject& fields,
                                       SampleContext& context);
    FixtureReply changePassword(const FixtureRequest& request, const QJsonObject& fields,
                                SampleContext& context);
    FixtureReply resetPassword(const QJsonObject& fields, SampleContext& context);

    // A canned resident or staff account, or one registered here.
    bool exists(const QString& phone, const SampleContext& context) const;
    // The password that signs the account in now: the one set here, else the canned reply's.
    QString passwordOf(const QString& phone, const SampleContext& context) const;
    QJsonObject registeredSignIn(const QString& phone) const;

    QHash<QString, QString> m_passwords; // account -> password set through this road
    QHash<QString, int> m_registered;    // account -> its row id
};
