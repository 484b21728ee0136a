#include "Common/TextBound.h"
#include "Common/net/ReplyReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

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
} // namespace

// Every text of a reply is read within one bound, before it is parsed: a longer one is cut, never inside a
// character, and a value that goes back to the server refuses the reply instead.
class TestTextBound : public QObject
{
    Q_OBJECT

private slots:
    void repliesAreReadWithinTheBound_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("path");
        // The length the text is read with; -1: the reply is refused.
        QTest::addColumn<qsizetype>("length");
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
        QTest::newRow("escapes count as one each")
            << reply("\"Contents\"", QByteArray("\\n").repeated(kBound + 1)) << row << kBound;
        QTest::newRow("a text in a list")
            << QByteArray("{\"Data\":[\"" + over + "\",\"b\"]}") << QStringList{"Data", "0"} << kBound;
        QTest::newRow("the next member is kept")
            << reply("\"Contents\"", over) << QStringList{"Data", "0", "Tail"} << qsizetype(3);
        QTest::newRow("an id") << reply("\"UserID\"", over) << row << qsizetype(-1);
        QTest::newRow("an id at the bound")
            << reply("\"UserID\"", at) << QStringList{"Data", "0", "UserID"} << kBound;
        QTest::newRow("a phone number") << reply("\"UserTel\"", over) << row << qsizetype(-1);
        QTest::newRow("a name sent back") << reply("\"MaintainUserName\"", over) << row << qsizetype(-1);
        QTest::newRow("an id written with escapes")
            << reply("\"\\u0055serID\"", over) << row << qsizetype(-1);
        QTest::newRow("an id in a list of ids")
            << QByteArray("{\"DelIdList\":[\"1\",\"" + over + "\"]}") << row << qsizetype(-1);
        QTest::newRow("the session") << QByteArray("{\"Session\":\"" + over + "\"}") << row << qsizetype(-1);
    }

    void repliesAreReadWithinTheBound()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, path);
        QFETCH(qsizetype, length);
        const std::optional<QJsonObject> reply = ReplyReading::parse(json);
        if (length < 0) {
            QVERIFY(!reply);
            return;
        }
        QVERIFY(reply);
        const QString text = at(*reply, path).toString();
        QCOMPARE(text.size(), length);
        QVERIFY(!text.isEmpty() && !text.back().isHighSurrogate());
        // The kept text is the start of the one sent, as the parser reads it whole.
        const QString whole = at(QJsonDocument::fromJson(json).object(), path).toString();
        QVERIFY(whole.startsWith(text));
        QCOMPARE(reply->value(QStringLiteral("isSuccess")),
                 json.contains("isSuccess") ? QJsonValue(1) : QJsonValue(QJsonValue::Undefined));
    }

    // The same rule on a value made of maps and lists (a push payload).
    void payloadsAreKeptWithinTheBound_data()
    {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<qsizetype>("length"); // of "text"; -1: refused
        const QString over(kBound + 1, QLatin1Char('a'));
        QTest::newRow("short") << QVariant(QVariantMap{{"aps", QVariantMap{{"text", "abc"}}}})
                               << qsizetype(3);
        QTest::newRow("long") << QVariant(QVariantMap{{"aps", QVariantMap{{"text", over}}}}) << kBound;
        QTest::newRow("an id") << QVariant(
                                      QVariantMap{{"aps", QVariantMap{{"text", "a"}, {"ServiceID", over}}}})
                               << qsizetype(-1);
        QTest::newRow("an id in a list") << QVariant(QVariantMap{{"aps", QVariantMap{{"text", "a"}}},
                                                                 {"WorkerIDs", QVariantList{"1", over}}})
                                         << qsizetype(-1);
    }

    void payloadsAreKeptWithinTheBound()
    {
        QFETCH(QVariant, payload);
        QFETCH(qsizetype, length);
        const std::optional<QVariant> kept = TextBound::bounded(payload);
        if (length < 0) {
            QVERIFY(!kept);
            return;
        }
        QVERIFY(kept);
        QCOMPARE(kept->toMap().value("aps").toMap().value("text").toString().size(), length);
    }
};

QTEST_MAIN(TestTextBound)
#include "tst_textbound.moc"
