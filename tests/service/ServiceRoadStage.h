#pragma once

#include "app/home/ServiceRequestScreens.h"
#include "platform/BuildSettings.h"
#include "tests/app/SignInFixture.h"
#include "tests/service/ServiceFixture.h"
#include "tests/support/SampleServerProcess.h"

#include <QTemporaryDir>

// What every end-to-end road of the service requests stands on: the program set up for signing in (its
// own keychain service and settings), the service screens registered, and the sample server process that
// the app talks to for the whole test.
//     void initTestCase() { QVERIFY2(m_road.start("Kestrune-test-x"), qPrintable(m_road.errorString())); }
//     void cleanupTestCase() { m_road.stop(); }
class ServiceRoadStage
{
public:
    bool start(const QString& keychainService)
    {
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        if (!SignIn::setUpProgram(keychainService, m_dir.filePath(QStringLiteral("settings"))))
            return fail(QStringLiteral("the program could not be set up for signing in"));
        ServiceFixture::setUpProgram();
        ServiceRequestScreens::registerScreens();
        if (!m_server.start())
            return fail(m_server.errorString());
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server.baseUrl());
        return true;
    }

    void stop()
    {
        m_server.stop();
        BuildSettings::clearOverride(QStringLiteral("ServerBaseURL"));
    }

    QString errorString() const { return m_error; }
    SampleServerProcess& server() { return m_server; }

private:
    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }

    QTemporaryDir m_dir;
    SampleServerProcess m_server;
    QString m_error;
};
