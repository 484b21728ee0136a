#include "Common/FunctionManager.h"
#include "Common/TextBound.h"
#include "Common/net/NetActionTable.h"
#include "Common/net/NetDataManager.h"
#include "Common/net/ReplyReading.h"
#include "app/start/AppDelegate.h"
#include "platform/Application.h"
#include "platform/BuildSettings.h"
#include "platform/ProgressHud.h"
#include "platform/PushClient.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/RequestRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {
constexpr qsizetype kBound = TextBound::kMostChars;

// The value at `path` (keys, and list indexes as numbers) of a parsed reply.
QJsonValue at(const QJsonObject& reply, const QStringList& path)
{
    QJsonValue value = reply;
    for (const QString& step : path) {
        bool index = false;
        const int i = step.toInt(&index);
        value = index ? value.toArray().at(i) : value.toObject().value(step);
    }
    return value;
}

// `levels` lists one inside another around a 1, under "Data".
QByteArray nested(int levels)
{
    return "{\"Data\":" + QByteArray(levels, '[') + "1" + QByteArray(levels, ']') + "}";
}

// A reply whose list "Data" holds `count` values.
QByteArray withValues(qsizetype count)
{
    QByteArray list;
    list.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        list += i ? ",0" : "0";
    return "{\"Data\":[" + list + "]}";
}

// A key of `units` UTF-16 units, the first written as an escape.
// A list reply of `rows` request rows as a server writes them.
QByteArray requestList(int rows)
{
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(requestRow(i));
    return QJsonDocument(QJsonObject{{"isSuccess", 1}, {"Data", list}}).toJson(QJsonDocument::Compact);
}

QByteArray key(qsizetype units)
{
    return "\\u0055" + QByteArray(units - 1, 'k');
}
} // namespace

// Every text of a reply is read within one bound, before it is parsed: a longer one is cut, never inside a
// character, a pair or an escape, whatever its key; a reply over a bound on its shape is refused whole.
class TestTextBound : public QObject
{
    Q_OBJECT

private slots:
    void repliesAreReadWithinTheBound_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<qsizetype>("length"); // the length the text is read with
        const QByteArray over(kBound + 1, 'a');
        const QByteArray at(kBound, 'a');
        const QByteArray pair = "\xF0\x9F\x98\x80"; // one character of two UTF-16 units
        const QByteArray escapedPair = "\\ud83d\\ude00";
        const auto reply = [](const QByteArray& member, const QByteArray& text) {
            return "{\"isSuccess\":1,\"Data\":[{\"Id\":\"7\"," + member + ":\"" + text +
                   "\",\"Tail\":\"end\"}]}";
        };
        const QStringList row{"Data", "0", "Contents"};
        QTest::newRow("short") << reply("\"Contents\"", "abc") << row << qsizetype(3);
        QTest::newRow("at the bound") << reply("\"Contents\"", at) << row << kBound;
        QTest::newRow("one over") << reply("\"Contents\"", over) << row << kBound;
        QTest::newRow("megabytes") << reply("\"Contents\"", QByteArray(8 << 20, 'a')) << row << kBound;
        QTest::newRow("three-byte characters")
            << reply("\"Contents\"", QByteArray("长").repeated(kBound + 5)) << row << kBound;
        QTest::newRow("a pair across the bound")
            << reply("\"Contents\"", QByteArray(kBound - 1, 'a') + pair + pair) << row << kBound - 1;
        QTest::newRow("an escaped pair across the bound")
            << reply("\"Contents\"", QByteArray(kBound - 1, 'a') + escapedPair) << row << kBound - 1;
        QTest::newRow("an escaped pair at the end of the bound")
            << reply("\"Contents\"", QByteArray(kBound - 2, 'a') + escapedPair + "b") << row << kBound;
        QTest::newRow("a lone first half ending the text at the bound")
            << reply("\"Contents\"", QByteArray(kBound - 1, 'a') + "\\ud800") << row << kBound;
        QTest::newRow("a lone first half across the bound")
            << reply("\"Contents\"", QByteArray(kBound - 1, 'a') + "\\ud800\\n") << row << kBound - 1;
        // A first half followed by another escape is one unit, as the parser reads it, not a pair.
        QTest::newRow("first halves before other escapes")
            << reply("\"Contents\"", QByteArray("\\ud800\\nabcd").repeated(kBound / 4)) << row << kBound;
        QTest::newRow("escapes count as one each")
            << reply("\"Contents\"", QByteArray("\\n").repeated(kBound + 1)) << row << kBound;
        QTest::newRow("escapes around the bound")
            << reply("\"Contents\"", QByteArray(kBound - 1, 'a') + "\\u00e9\\t\\\"") << row << kBound;
        QTest::newRow("a text in a list")
            << QByteArray("{\"Data\":[\"" + over + "\",\"b\"]}") << QStringList{"Data", "0"} << kBound;
        QTest::newRow("the next member is kept")
            << reply("\"Contents\"", over) << QStringList{"Data", "0", "Tail"} << qsizetype(3);
        // Whatever the key: what may go back to the server is checked where requests are made.
        QTest::newRow("an id") << reply("\"UserID\"", over) << QStringList{"Data", "0", "UserID"} << kBound;
        QTest::newRow("an id written with escapes")
            << reply("\"\\u0055serID\"", over) << QStringList{"Data", "0", "UserID"} << kBound;
        // Two cuts before a list: the list and its key are read where they stand, not where the cuts moved
        // them.
        QTest::newRow("a list after two cuts")
            << QByteArray("{\"a\":\"" + over + "\",\"UserIDs\":[{\"n\":\"" + over + "\"},\"" + over +
                          "\",\"7\"]}")
            << QStringList{"UserIDs", "2"} << qsizetype(1);
        QTest::newRow("a list's text after two cuts")
            << QByteArray("{\"a\":\"" + over + "\",\"UserIDs\":[{\"n\":\"" + over + "\"},\"" + over +
                          "\",\"7\"]}")
            << QStringList{"UserIDs", "1"} << kBound;
        QTest::newRow("lists in lists") << QByteArray("{\"L\":[[\"" + over + "\"],[[\"" + over + "\"]]]}")
                                        << QStringList{"L", "1", "0", "0"} << kBound;
    }

    void repliesAreReadWithinTheBound()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, path);
        QFETCH(qsizetype, length);
        const std::optional<QJsonObject> reply = ReplyReading::parse(json);
        QVERIFY(reply);
        const QString text = at(*reply, path).toString();
        QCOMPARE(text.size(), length);
        // The kept text is the parsed one as the bound cuts it.
        const QString whole = at(QJsonDocument::fromJson(json).object(), path).toString();
        QCOMPARE(text, TextBound::cut(whole));
        QCOMPARE(reply->value(QStringLiteral("isSuccess")),
                 json.contains("isSuccess") ? QJsonValue(1) : QJsonValue(QJsonValue::Undefined));
    }

    // What is cut away is still read as the parser reads it: an escape the parser refuses there refuses the
    // reply, as it would uncut.
    void whatIsCutAwayMustStillBeJson_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain") << QByteArray("abc") << true;
        QTest::newRow("known escapes") << QByteArray("\\n\\u00e9\\\\\\\"") << true;
        QTest::newRow("an escape of any other character") << QByteArray("\\q") << true;
        QTest::newRow("an escape without its four digits") << QByteArray("\\u12") << false;
        QTest::newRow("an escape with a letter for a digit") << QByteArray("\\u12g4") << false;
        QTest::newRow("an escaped character beyond ASCII") << QByteArray("\\中") << false;
    }
    void whatIsCutAwayMustStillBeJson()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, read);
        const QByteArray json = "{\"Contents\":\"" + QByteArray(kBound + 10, 'a') + tail + "\"}";
        QCOMPARE(ReplyReading::parse(json).has_value(), read);
        QCOMPARE(QJsonDocument::fromJson(json).isObject(), read);
    }

    // A reply's shape is bounded with its texts: up to each bound it is read, past it refused.
    void shapesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::newRow("nesting at the bound") << nested(TextBound::kMostDepth - 1) << true;
        QTest::newRow("nesting one over") << nested(TextBound::kMostDepth) << false;
        QTest::newRow("32 MiB of lists") << QByteArray(32 << 20, '[') << false;
        QTest::newRow("nesting in a text") << QByteArray("{\"a\":\"" + QByteArray(100, '[') + "\"}") << true;
        // The object and the list weigh as containers do.
        const qsizetype room = TextBound::kMostValues - 2 * TextBound::kContainerValues;
        QTest::newRow("values at the bound") << withValues(room) << true;
        QTest::newRow("values one over") << withValues(room + 1) << false;
        // The bound is far above any real list: 20 000 request rows (10 MiB) are read.
        QTest::newRow("a list of 20 000 request rows") << requestList(20000) << true;
        QTest::newRow("millions of tiny texts")
            << "{\"Data\":[" + QByteArray("\"\",").repeated(3 << 20) + "\"\"]}" << false;
        QTest::newRow("a number at the bound")
            << "{\"n\":" + QByteArray(TextBound::kMostNumberChars, '7') + "}" << true;
        QTest::newRow("a number one over")
            << "{\"n\":" + QByteArray(TextBound::kMostNumberChars + 1, '7') + "}" << false;
        QTest::newRow("30 MiB of digits") << "{\"n\":" + QByteArray(30 << 20, '7') + "}" << false;
        QTest::newRow("a key at the bound") << "{\"" + key(TextBound::kMostKeyChars) + "\":1}" << true;
        QTest::newRow("a key one over") << "{\"" + key(TextBound::kMostKeyChars + 1) + "\":1}" << false;
        QTest::newRow("a key over the bound after a list")
            << "{\"L\":[1,2],\"" + key(TextBound::kMostKeyChars + 1) + "\":1}" << false;
        QTest::newRow("a long text in a list is no key")
            << "{\"L\":[1,\"" + key(TextBound::kMostKeyChars + 1) + "\"]}" << true;
    }
    void shapesAreBounded()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        QCOMPARE(ReplyReading::parse(json).has_value(), read);
    }

    // A reply over a bound on its shape reaches the callback as an unreadable one, over real HTTP: the
    // screen's usual failure path shows the ordinary message.
    void aReplyOverAShapeBoundShowsTheMessage_data()
    {
        QTest::addColumn<QByteArray>("data"); // the reply's "Data"
        QTest::addColumn<bool>("read");
        QTest::newRow("within") << QByteArray("[[1]]") << true;
        QTest::newRow("deep") << QByteArray(TextBound::kMostDepth, '[') +
                                     QByteArray(TextBound::kMostDepth, ']')
                              << false;
        QTest::newRow("a long number") << QByteArray(TextBound::kMostNumberChars + 1, '1') << false;
    }
    void aReplyOverAShapeBoundShowsTheMessage()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, read);
        FixtureServer server;
        BuildSettings::setOverride(QStringLiteral("ServerBaseURL"), server.baseUrl());
        const QString path = NetActionTable::pathByAct(85);
        server.setReply(path, FixtureReply::bytes("{\"isSuccess\":1,\"Result\":\"\",\"Data\":" + data + "}",
                                                  "application/json"));
        std::optional<QJsonObject> reply;
        NetDataManager::sharedInstance()->fetchPhoneListWithCallBack([&reply](const QJsonObject& r) {
            reply = r;
            FunctionManager::checkReply(r, nullptr);
        });
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), TestWaits::kLimitMs);
        if (read) {
            QCOMPARE(reply->value("isSuccess").toInt(), 1);
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Hidden);
        } else {
            QCOMPARE(*reply, QJsonObject());
            QCOMPARE(ProgressHud::state(), ProgressHud::State::Error);
            QCOMPARE(ProgressHud::text(), QStringLiteral("数据返回有误"));
        }
        NetDataManager::destroyInstance();
        ProgressHud::dismiss();
        BuildSettings::clearOverrides();
    }

    // A push payload goes through the same door as a reply, as JSON: lists of texts, hashes and byte arrays
    // are cut like any text, and a payload over a bound on its shape is not kept.
    void pushPayloadsAreReadThroughTheDoor()
    {
        AppDelegate delegate;
        Application* app = Application::sharedApplication();
        app->setDelegate(&delegate);
        PushClient* push = PushClient::sharedClient();
        push->reset();
        const QString over(kBound + 1, QLatin1Char('a'));
        push->deliverRemoteNotification({{"aps", QVariantMap{{"alert", "新通知"}}},
                                         {"ServiceID", over},
                                         {"WorkerIDs", QStringList{"1", over}},
                                         {"Extra", QVariantHash{{"Note", over}, {"n", 2}}},
                                         {"Raw", QByteArray(kBound + 1, 'b')}});
        QCOMPARE(push->handledNotifications().size(), 1);
        const QVariantMap kept = push->handledNotifications().first();
        QCOMPARE(kept.value("aps").toMap().value("alert").toString(), QStringLiteral("新通知"));
        QCOMPARE(kept.value("ServiceID").toString(), over.left(kBound));
        QCOMPARE(kept.value("WorkerIDs").toList(), QVariantList({"1", over.left(kBound)}));
        QCOMPARE(kept.value("Extra").toMap().value("Note").toString(), over.left(kBound));
        QCOMPARE(kept.value("Extra").toMap().value("n").toInt(), 2);
        QCOMPARE(kept.value("Raw").toString(), QString(kBound, QLatin1Char('b')));

        QVariant deep = QVariantList{1};
        for (int i = 0; i < TextBound::kMostDepth; ++i)
            deep = QVariantList{deep};
        push->deliverRemoteNotification({{"type", "5"}, {"Deep", deep}});
        QCOMPARE(push->handledNotifications().size(), 1);
        app->setDelegate(nullptr);
        push->reset();
    }
};

QTEST_MAIN(TestTextBound)
#include "tst_textbound.moc"
