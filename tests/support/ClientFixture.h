#pragma once

#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"

#include <memory>

// The server client pointed at a fixture server for a whole test program: made in initTestCase, reset after
// each test (scripted replies cleared, hung ones released, the overlay dismissed) and gone in
// cleanupTestCase with the client and the address override.
//
//     void initTestCase() { m_fixture = std::make_unique<ClientFixture>(); QVERIFY(m_fixture->isListening());
//     } void cleanup() { m_fixture->resetAfterTest(); } void cleanupTestCase() { m_fixture.reset(); }
class ClientFixture
{
public:
    ClientFixture() { BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl()); }
    ~ClientFixture()
    {
        NetDataManager::destroyInstance();
        BuildSettings::clearOverrides();
    }
    ClientFixture(const ClientFixture&) = delete;
    ClientFixture& operator=(const ClientFixture&) = delete;

    bool isListening() const { return server.isListening(); }

    // A resident signed in with `session`, as the requests that need one read it.
    static void signInResident(const QString& userId = QStringLiteral("13800000001"),
                               const QString& session = QStringLiteral("S-R"))
    {
        UserInfo user;
        user.userId = userId;
        user.session = session;
        ModelsManager::sharedInstance()->setUserInfo(user);
        ModelsManager::sharedInstance()->setUserType(10);
    }

    void resetAfterTest()
    {
        server.releaseHung();
        server.clear();
        ProgressHud::dismiss();
    }

    FixtureServer server;
};
