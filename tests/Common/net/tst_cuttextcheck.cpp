#include "Common/TextBound.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/session/ModelsManager.h"
#include "platform/BuildSettings.h"
#include "platform/Photo.h"
#include "platform/ProgressHud.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestImages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// A request never carries back a text the reply door may have cut (one of the bound's length, or one unit
// less where the cut would have split a pair): over real HTTP, whatever builds its body and however deep the
// text stands, it is not sent; the user is told the server's data is wrong, a screen waiting on it learns it
// ended without a reply, input is no longer held, and the log names the action and the place, not the text.
namespace {
constexpr int kWaitMs = TestWaits::kLimitMs;

using Send = std::function<CallbackRequest*(const QString& text, NetDataManager::CallbackBlock done)>;

struct Outcome
{
    int replies = 0;
    int noReplies = 0;

    NetDataManager::CallbackBlock callback()
    {
        return [this](const QJsonObject&) {
            ++replies;
        };
    }
    void watch(CallbackRequest* request)
    {
        QVERIFY(request);
        request->setNoReplyBlock([this] { ++noReplies; });
    }
};

NetDataManager* net()
{
    return NetDataManager::sharedInstance();
}

QString textOf(qsizetype length)
{
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += QStringLiteral("长文本 ");
    text.truncate(length);
    return text;
}

// What the door leaves of a longer text whose last kept unit would have been the first of a pair.
QString cutBeforeAPair()
{
    return TextBound::cut(textOf(TextBound::kMostChars - 1) + QStringLiteral("\U0001F600") + textOf(100));
}

QByteArray jpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return TestImages::encoded(image, "JPEG");
}

// The text the server received where the request put it: a member of the JSON body (a place with dots and
// list indexes), a form field, or the whole body.
QString receivedAt(const FixtureRequest& request, const QString& place)
{
    if (place == QLatin1String("body"))
        return QString::fromUtf8(request.body);
    if (!request.isJson)
        return request.field(place);
    QJsonValue value = request.json;
    for (const QString& step : place.split(QLatin1Char('.'))) {
        const qsizetype bracket = step.indexOf(QLatin1Char('['));
        value = value.toObject().value(bracket < 0 ? step : step.left(bracket));
        if (bracket >= 0)
            value = value.toArray().at(step.mid(bracket + 1).chopped(1).toInt());
    }
    return value.toString();
}
} // namespace

Q_DECLARE_METATYPE(Send)

class TestCutTextCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    QTemporaryDir m_dir;
    // The app's log while the tests run: whether it refused to send a request.
    std::optional<LogCapture> m_log;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ProgressHud::setMessageDuration(60000);
        m_log.emplace();
    }

    void cleanupTestCase() { m_log.reset(); }

    void init()
    {
        m_server = std::make_unique<FixtureServer>();
        QVERIFY(m_server->isListening());
        m_server->setDefaultReply(FixtureReply::json({{"isSuccess", 1}, {"Result", "ok"}}));
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), m_server->baseUrl());
        ModelsManager::destroyInstance();
        UserInfo user;
        user.userId = QStringLiteral("13800000001");
        user.phone = user.userId;
        user.session = QStringLiteral("S-res");
        user.userType = 10;
        ModelsManager::sharedInstance()->setUserInfo(user);
        ModelsManager::sharedInstance()->setUserType(10);
        ProgressHud::dismiss();
        m_log->clear();
    }

    void cleanup()
    {
        NetDataManager::destroyInstance();
        ModelsManager::destroyInstance();
        m_server.reset();
        BuildSettings::clearOverrides();
        ProgressHud::dismiss();
    }

    void aTextThatMayHaveBeenCutIsNeverSent_data()
    {
        QTest::addColumn<Send>("send");
        QTest::addColumn<int>("act");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");

        const QString photoFile = m_dir.filePath(QStringLiteral("photo.jpg"));
        {
            QFile file(photoFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpeg());
        }
        QObject* holder = this;
        const QList<std::tuple<const char*, int, QString, Send>> roads{
            {"a member of a JSON body", 60, QStringLiteral("OwnerName"),
             [](const QString& text, auto done) {
                 return net()->modifyHouseOwnerWithName(text, QStringLiteral("7"), std::move(done));
             }},
            {"a member of a list in a JSON body", 55, QStringLiteral("AsList[1].DataStr"),
             [](const QString& text, auto done) {
                 const QJsonArray answers{QJsonObject{{"DataStr", "A"}}, QJsonObject{{"DataStr", text}}};
                 return net()->submitAnswerWith(1, answers, std::move(done));
             }},
            {"a multipart form field", 63, QStringLiteral("ServiceContent"),
             [](const QString& text, auto done) {
                 return net()->submitRepairWithContentAndServiceType(text, 1, {jpeg()}, std::move(done));
             }},
            {"a form field while its photo is being made", 63, QStringLiteral("ServiceContent"),
             [photoFile](const QString& text, auto done) {
                 return net()->submitRepairWithContentAndServiceType(
                     text, 1, QList<Photo>{Photo::fromFile(photoFile)}, std::move(done));
             }},
            {"a raw JSON body, deep", 1, QStringLiteral("a.b[0].c"),
             [](const QString& text, auto done) {
                 const QJsonObject body{{"a", QJsonObject{{"b", QJsonArray{QJsonObject{{"c", text}}}}}}};
                 return net()->postData(QJsonDocument(body).toJson(), 1, {}, std::move(done));
             }},
            {"a raw body that is not JSON", 1, QStringLiteral("body"),
             [](const QString& text, auto done) {
                 return net()->postData(text.toUtf8(), 1, {}, std::move(done));
             }},
            {"the session put in as held requests go", 84, QStringLiteral("Session"),
             [holder](const QString& text, auto done) {
                 net()->holdRequests(holder);
                 CallbackRequest* request = net()->fetchNotReadNumWithCallBack(std::move(done));
                 net()->releaseHeldRequests(text);
                 return request;
             }},
        };
        const QList<std::tuple<const char*, QString, bool>> texts{
            {"two under the bound", textOf(TextBound::kMostChars - 2), true},
            {"one under the bound", textOf(TextBound::kMostChars - 1), false},
            {"at the bound", textOf(TextBound::kMostChars), false},
            {"cut before a pair", cutBeforeAPair(), false},
            {"over the bound", textOf(TextBound::kMostChars + 100), false},
        };
        for (const auto& [road, act, place, send] : roads) {
            for (const auto& [length, text, sent] : texts)
                QTest::addRow("%s, %s", road, length) << send << act << place << text << sent;
        }
    }

    void aTextThatMayHaveBeenCutIsNeverSent()
    {
        QFETCH(Send, send);
        QFETCH(int, act);
        QFETCH(QString, place);
        QFETCH(QString, text);
        QFETCH(bool, sent);
        QCOMPARE(TextBound::mayBeCut(text), !sent);
        const QString path = NetActionTable::pathByAct(act);

        Outcome outcome;
        CallbackRequest* request = send(text, outcome.callback());
        outcome.watch(request);
        // A screen shows its busy state after the call; the refusal comes after it.
        ProgressHud::showBlocking(QStringLiteral("请稍候..."));
        QTRY_COMPARE_WITH_TIMEOUT(outcome.replies + outcome.noReplies, 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(net()->runningCount() + net()->waitingCount(), 0, kWaitMs);
        QVERIFY(!ProgressHud::isInputHeld());

        if (sent) {
            QCOMPARE(outcome.replies, 1);
            QCOMPARE(m_server->requestCount(path), 1);
            QCOMPARE(receivedAt(m_server->lastRequestTo(path), place), text);
            return;
        }
        QCOMPARE(outcome.noReplies, 1);
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
        const QString logged = m_log->all();
        QVERIFY2(
            logged.contains(QStringLiteral("refused to send act %1 /%2 - %3 ").arg(act).arg(path, place)),
            qPrintable(logged.left(2000)));
        QVERIFY(!logged.contains(text.left(64)));
    }

    // The same action sent again (or the screen leaving) before the refusal is told drops it: nothing is
    // shown and no block runs, as for any cancelled request.
    void aRefusedRequestCancelledBeforeItEndsEndsSilently()
    {
        Outcome outcome;
        outcome.watch(net()->modifyHouseOwnerWithName(textOf(TextBound::kMostChars), QStringLiteral("7"),
                                                      outcome.callback()));
        QVERIFY(ProgressHud::isInputHeld());
        net()->stopRequestByAct(60);
        QVERIFY(!ProgressHud::isInputHeld());
        Outcome again;
        again.watch(
            net()->modifyHouseOwnerWithName(QStringLiteral("李四"), QStringLiteral("7"), again.callback()));
        QTRY_COMPARE_WITH_TIMEOUT(again.replies, 1, kWaitMs);
        QCOMPARE(outcome.replies + outcome.noReplies, 0);
        QCOMPARE(m_server->requestCount(NetActionTable::pathByAct(60)), 1);
        QCOMPARE(m_server->lastRequestTo(NetActionTable::pathByAct(60)).json.value("OwnerName").toString(),
                 QStringLiteral("李四"));
        QVERIFY(ProgressHud::state() != ProgressHud::State::Error);
    }
};

QTEST_MAIN(TestCutTextCheck)
#include "tst_cuttextcheck.moc"
