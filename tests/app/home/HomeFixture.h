#pragma once

// What the tests of the two home screens share: the paths of a home's start requests, reply envelopes, a
// store of the program's own, a fixture server answering the start requests, and stand-in screens for
// the tiles.

#include "Common/FunctionManager.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "Common/session/SQLiteManager.h"
#include "app/accounts/LoginViewController.h"
#include "app/home/HomeGridViewController.h"
#include "app/home/TileScreens.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/TestImages.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace HomeFixture {

inline constexpr int kWaitMs = TestWaits::kLimitMs;

inline QString adPath()
{
    return NetActionTable::pathByAct(52);
}
inline QString pushPath()
{
    return NetActionTable::pathByAct(53);
}
inline QString pollPath()
{
    return NetActionTable::pathByAct(84);
}

inline ModelsManager* models()
{
    return ModelsManager::sharedInstance();
}

inline QJsonObject envelope(int isSuccess, const QJsonValue& data, const QString& result = QString())
{
    return {{"isSuccess", isSuccess}, {"Result", result}, {"Data", data}};
}

inline QJsonObject ad(int type, const QString& image, const QString& link)
{
    return {{"ADType", type}, {"ADImg", image}, {"ADLink", link}};
}

// An advertisement picture of one colour, as the server sends it.
inline QByteArray pngBytes(const QColor& color)
{
    return TestImages::filledPng(QSize(640, 102), color);
}

// Every request sent so far has been answered and its callback has run.
inline bool networkIdle()
{
    return NetDataManager::sharedInstance()->runningCount() == 0 &&
           NetDataManager::sharedInstance()->waitingCount() == 0;
}

// Once per program: the store in `dir`, web screens without the browser engine (what they were given is
// what is checked), overlay messages that stay until dismissed, and the login screen of expired sessions.
inline void setUpProgram(const QTemporaryDir& dir)
{
    qputenv("KESTRUNE_WEB_MODULE", QFile::encodeName(dir.filePath("no-web-module")));
    SQLiteManager::sharedInstance()->closeDB();
    SQLiteManager::sharedInstance()->setDatabasePath(dir.filePath("Base.sqlite"));
    SQLiteManager::sharedInstance()->initDatabase();
    ProgressHud::setMessageDuration(60000);
    FunctionManager::sharedInstance()->registerLoginScreen<LoginViewController>();
}

// Before each test: a server that answers the home's start requests with empty successes, and the tile
// screens `names` provided by `make`.
inline std::unique_ptr<FixtureServer>
startHomeServer(const QStringList& names,
                const std::function<Screen*(const QString&, const QVariantMap&)>& make)
{
    auto server = std::make_unique<FixtureServer>();
    server->setJsonReply(adPath(), envelope(1, QJsonArray()));
    server->setJsonReply(pollPath(), envelope(1, QJsonObject()));
    server->setJsonReply(pushPath(), envelope(1, QString()));
    for (const QString& name : names) {
        TileScreens::registerScreen(
            name, [name, make](const QVariantMap& properties) -> Screen* { return make(name, properties); });
    }
    ProgressHud::dismiss();
    return server;
}

// After each test: the tile screens gone, and nothing of this test left to answer into the next one.
inline void stopHomeServer(std::unique_ptr<FixtureServer>& server, const QStringList& names)
{
    for (const QString& name : names)
        TileScreens::unregisterScreen(name);
    server->releaseHung();
    QTRY_VERIFY(networkIdle());
    ProgressHud::dismiss();
    server.reset();
}

// The data row's advertisement reply ("reply") to a home that `push` opens shows no carousel: the
// overlay's error ("message", none when empty), and the login screen on top ("login") or else the home.
inline void checkReplyShowsNoCarousel(FixtureServer& server,
                                      const std::function<HomeGridViewController*(ScreenTest&)>& push)
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, message);
    QFETCH(bool, login);
    server.setJsonReply(adPath(), reply);
    ScreenTest t;
    t.useServer(server);
    HomeGridViewController* home = push(t);
    QVERIFY(server.waitForRequestsTo(adPath(), 1, kWaitMs));
    QTRY_VERIFY(networkIdle());
    if (message.isEmpty()) {
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
    } else {
        QTRY_COMPARE(ProgressHud::text(), message);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
    }
    QVERIFY(!home->bannerView());
    if (login)
        QTRY_VERIFY(qobject_cast<LoginViewController*>(t.nav()->topViewController()));
    else
        QCOMPARE(t.nav()->topViewController(), home);
}

} // namespace HomeFixture
