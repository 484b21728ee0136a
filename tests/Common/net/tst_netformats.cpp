/*
 * Checks the client's text formats without a network: JsonTextWriter's request text, parseReply's
 * null rewrite, JsonNullRewrite on trees, TextBound's in-place rewrite, FormFields' encoding and
 * order, and NetLog's redaction. Several tests compare two routes to one result, such as the text
 * rewrite against the tree rewrite, or the written text parsed back against its source. sharesData
 * compares raw container handles to tell a shared tree from an equal copy, which lets the tests
 * see which containers a rewrite copied.
 */
#include "Common/TextBound.h"
#include "Common/net/FormFields.h"
#include "Common/net/JsonNullRewrite.h"
#include "Common/net/JsonTextWriter.h"
#include "Common/net/NetLog.h"
#include "Common/net/NetResponseManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstring>

namespace {
// Whether two JSON containers hold the same data (not equal copies): a QJsonObject or QJsonArray is one
// shared data pointer.
template <class Container> bool sharesData(const Container& a, const Container& b)
{
    // The assert stops the byte compare from compiling if the container ever holds more than one
    // pointer; equal bytes then mean both point at the same data.
    static_assert(sizeof(Container) == sizeof(void*));
    return std::memcmp(&a, &b, sizeof(Container)) == 0;
}
} // namespace

// The text forms the client writes and reads: request JSON, the reply's null rewrite, URL-encoded forms and
// what reaches the log.
class TestNetFormats : public QObject
{
    Q_OBJECT

private slots:
    // One member per line, two-space indent, " : " between key and value, and empty containers
    // written as {} and [] on one line.
    void jsonTextHasOneMemberPerLineAndTwoSpaceIndent()
    {
        const QJsonObject body{
            {QStringLiteral("UserID"), QStringLiteral("13800000000")},
            {QStringLiteral("AsList"),
             QJsonArray{QJsonObject{{QStringLiteral("DataStr"), QStringLiteral("好")}}, QStringLiteral("x")}},
            {QStringLiteral("Empty"), QJsonObject()},
            {QStringLiteral("MaintainUserID"), 12},
        };
        // QJsonObject keeps its keys sorted, so the text is deterministic.
        const QString expected = QStringLiteral("{\n"
                                                "  \"AsList\" : [\n"
                                                "    {\n"
                                                "      \"DataStr\" : \"好\"\n"
                                                "    },\n"
                                                "    \"x\"\n"
                                                "  ],\n"
                                                "  \"Empty\" : {},\n"
                                                "  \"MaintainUserID\" : 12,\n"
                                                "  \"UserID\" : \"13800000000\"\n"
                                                "}");
        QCOMPARE(JsonTextWriter::write(body), expected);
        QCOMPARE(JsonTextWriter::write(QJsonArray()), QStringLiteral("[]"));
    }

    void jsonTextValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("quote and backslash") << QJsonValue(QStringLiteral("a\"b\\c")) << "\"a\\\"b\\\\c\"";
        QTest::newRow("control characters")
            << QJsonValue(QStringLiteral("1\n2\t3\x01")) << "\"1\\n2\\t3\\u0001\"";
        QTest::newRow("slash and Chinese stay") << QJsonValue(QStringLiteral("a/b 报修")) << "\"a/b 报修\"";
        QTest::newRow("negative integer") << QJsonValue(-42) << "-42";
        QTest::newRow("integer beyond 2^53") << QJsonValue(qint64(9007199254740993LL)) << "9007199254740993";
        QTest::newRow("fraction") << QJsonValue(116.397) << "116.397";
        QTest::newRow("true") << QJsonValue(true) << "true";
        QTest::newRow("null") << QJsonValue() << "null";
    }
    void jsonTextValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(JsonTextWriter::write(value), text);
    }

    // A key with a quote and a value with a backslash, a newline and Chinese must survive writing
    // and parsing unchanged.
    void jsonTextParsesBackToTheSameValue()
    {
        const QJsonObject body{{QStringLiteral("k\"ey"), QStringLiteral("v\\al\nue 中文")},
                               {QStringLiteral("n"), QJsonArray{1, 2.5, false, QJsonValue()}}};
        const QJsonDocument parsed = QJsonDocument::fromJson(JsonTextWriter::write(body).toUtf8());
        QCOMPARE(parsed.object(), body);
    }

    // The rewrite reaches members, list elements and lists inside lists, and leaves the string
    // "null" alone.
    void nullsAtAnyDepthBecomeEmptyTexts()
    {
        const QByteArray body = R"({"isSuccess":1,"Result":null,
            "Data":{"Name":null,"List":[null,"text",{"Deep":[null]}],"Keep":"null"}})";
        const auto reply = NetResponseManager::parseReply(body);
        QVERIFY(reply.has_value());
        QCOMPARE(reply->value("Result"), QJsonValue(QString("")));
        const QJsonObject data = reply->value("Data").toObject();
        QCOMPARE(data.value("Name"), QJsonValue(QString("")));
        QCOMPARE(data.value("List").toArray().at(0), QJsonValue(QString("")));
        QCOMPARE(data.value("List").toArray().at(1), QJsonValue(QString("text")));
        QCOMPARE(data.value("List").toArray().at(2).toObject().value("Deep").toArray().at(0),
                 QJsonValue(QString("")));
        QCOMPARE(data.value("Keep"), QJsonValue(QString("null")));
        QCOMPARE(reply->value("isSuccess").toInt(), 1);
    }

    // The rewrite copies only the containers on the way to a null; the rest of the reply keeps sharing the
    // parsed data.
    void rewriteCopiesOnlyWhatHoldsANull()
    {
        // Only Other.Deep holds a null, so Data and Other.Keep should stay shared with this tree.
        const QJsonObject parsed = QJsonDocument::fromJson(R"({"isSuccess":1,
            "Data":{"Rows":[{"Photos":[{"Path":"a.jpg"}],"Note":"null"}]},
            "Other":{"Keep":[1,2],"Deep":[{"Photo":null}]}})")
                                       .object();
        const QJsonObject data = parsed.value("Data").toObject();
        // Data holds no null, so the rewrite returns it as is rather than a copy.
        QVERIFY(sharesData(JsonNullRewrite::replacingNulls(data), data));

        const QJsonObject rewritten = JsonNullRewrite::replacingNulls(parsed);
        QVERIFY(!sharesData(rewritten, parsed));
        QVERIFY(sharesData(rewritten.value("Data").toObject(), data));
        const QJsonObject other = rewritten.value("Other").toObject();
        QVERIFY(sharesData(other.value("Keep").toArray(),
                           parsed.value("Other").toObject().value("Keep").toArray()));
        QCOMPARE(other.value("Deep").toArray().at(0).toObject().value("Photo"), QJsonValue(QString("")));
        // The parsed tree itself is left as it was.
        QVERIFY(parsed.value("Other")
                    .toObject()
                    .value("Deep")
                    .toArray()
                    .at(0)
                    .toObject()
                    .value("Photo")
                    .isNull());
    }

    // Nulls are rewritten in the reply's text before it is parsed: the parse must come out as the tree
    // rewrite's, whatever strings, escapes and nesting stand around the nulls.
    void textRewriteGivesTheTreeRewrite_data()
    {
        // Each row puts nulls next to strings, escapes or nesting that a text scan must get right.
        // In "x\\" the two backslashes are one escaped backslash, so the quote ends the string and
        // b's null is real. In "\\\",null" an escaped backslash comes before an escaped quote, so
        // ",null" stays inside the string.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("member and element")
            << QByteArray(R"({"a":null,"L":[null,1,null],"O":{"k":null}})");
        QTest::newRow("white space around") << QByteArray("{ \"a\" :\n\tnull , \"L\" : [ null ,\r\nnull ] }");
        QTest::newRow("lists in lists") << QByteArray(R"({"L":[[null,[null]],{"k":[null]},null]})");
        QTest::newRow("null after a list closes") << QByteArray(R"({"L":[1,[2]],"b":null,"M":[{"a":1},null]})");
        QTest::newRow("escaped quote before null text") << QByteArray(R"({"a":"x\",null,\"","b":null})");
        QTest::newRow("escaped backslash ends the string") << QByteArray(R"({"a":"x\\","b":null})");
        QTest::newRow("three backslashes then a quote") << QByteArray(R"({"a":"\\\",null","b":null})");
        QTest::newRow("null words in strings") << QByteArray(R"({"a":":null","b":"[null","c":",null"})");
        QTest::newRow("no null") << QByteArray(R"({"a":"nullable","n":1})");
    }
    void textRewriteGivesTheTreeRewrite()
    {
        QFETCH(QByteArray, body);
        // The plain parse keeps the nulls; rewriting its tree gives the expected result for
        // parseReply's text rewrite.
        const QJsonDocument plain = QJsonDocument::fromJson(body);
        QVERIFY(plain.isObject());
        const auto reply = NetResponseManager::parseReply(body);
        QVERIFY(reply.has_value());
        QCOMPARE(*reply, JsonNullRewrite::replacingNulls(plain.object()));
    }

    // The rewrite moves nothing, so a body handed over is rewritten where it lies: a reply of megabytes is
    // never held twice. A body still held elsewhere is copied, and stays as it came.
    void textRewriteIsMadeInPlace()
    {
        const QByteArray original(R"({"a":null,"L":[null,"null"]})");
        // Each null, four bytes, becomes "" plus two spaces, the same four bytes, so nothing after
        // it moves.
        const QByteArray expected(R"({"a":""  ,"L":[""  ,"null"]})");
        QByteArray handed = original;
        // detach gives handed a buffer of its own, so the move makes boundedJson the sole owner
        // and it may write into that buffer.
        handed.detach();
        const char* const at = handed.constData();
        const QByteArray rewritten =
            TextBound::boundedJson(std::move(handed), TextBound::Nulls::AsEmptyTexts).value();
        QCOMPARE(rewritten, expected);
        QCOMPARE(rewritten.constData(), at);

        // held shares its buffer with original, so the rewrite has to work on a copy and both keep
        // their bytes and their data pointer.
        const QByteArray held = original;
        QCOMPARE(TextBound::boundedJson(held, TextBound::Nulls::AsEmptyTexts).value(), expected);
        QCOMPARE(held, original);
        QCOMPARE(held.constData(), original.constData());
    }

    // A null where a key belongs is no JSON before the rewrite and stays none after it.
    void nullAsAKeyStaysUnreadable_data()
    {
        // Rewriting a null in key position would turn {null:1} into {"" :1}, which is valid JSON,
        // so the rewrite must tell key positions from values, also after a comma or a closed list
        // or object.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("first key") << QByteArray(R"({null:1})");
        QTest::newRow("key after a comma") << QByteArray(R"({"a":1,null:2})");
        QTest::newRow("key after a nested list") << QByteArray(R"({"a":[null],null:2})");
        QTest::newRow("key after a nested object") << QByteArray(R"({"a":{"b":null},null:2})");
    }
    void nullAsAKeyStaysUnreadable()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!NetResponseManager::parseReply(body).has_value());
    }

    // Strings holding the word null, exactly, inside other words or in quotes, come back
    // unchanged.
    void textHoldingNullIsUnchanged_data()
    {
        QTest::addColumn<QString>("result");
        QTest::newRow("exactly null") << "null";
        QTest::newRow("inside a word") << "nullable annulled";
        QTest::newRow("quoted null") << "say \"null\"";
    }
    void textHoldingNullIsUnchanged()
    {
        QFETCH(QString, result);
        const QJsonObject sent{{"isSuccess", 0}, {"Result", result}};
        // toJson writes the indented form, so the rewrite also sees the word null after a newline
        // and spaces.
        const auto reply = NetResponseManager::parseReply(QJsonDocument(sent).toJson());
        QVERIFY(reply.has_value());
        QCOMPARE(reply->value("Result").toString(), result);
    }

    void repliesThatAreNotAnObjectParseToNothing_data()
    {
        // Each row must give no value: non-object tops, HTML, truncated text, and malformed UTF-8
        // in values, keys, after escapes and after the object.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("top-level list") << QByteArray(R"([{"isSuccess":1}])");
        QTest::newRow("scalar") << QByteArray("1");
        QTest::newRow("bare null") << QByteArray("null");
        QTest::newRow("html error page") << QByteArray("<html><body>500</body></html>");
        QTest::newRow("truncated") << QByteArray(R"({"isSuccess":1,"Data":)");
        QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"Result\":\"\xff\xfe\"}");
        QTest::newRow("overlong UTF-8") << QByteArray("{\"Result\":\"\xc0\xaf\"}");
        QTest::newRow("UTF-8 of a surrogate") << QByteArray("{\"Result\":\"\xed\xa0\x80\"}");
        QTest::newRow("UTF-8 cut short") << QByteArray("{\"Result\":\"\xe4\xb8\"}");
        QTest::newRow("UTF-8 beyond U+10FFFF") << QByteArray("{\"Result\":\"\xf4\x90\x80\x80\"}");
        QTest::newRow("invalid UTF-8 in a key") << QByteArray("{\"\xff\":1}");
        QTest::newRow("invalid UTF-8 after an escape") << QByteArray("{\"Result\":\"\\n\xff\"}");
        QTest::newRow("invalid UTF-8 escaped") << QByteArray("{\"Result\":\"o\\\xdc\"}");
        QTest::newRow("invalid UTF-8 after the object") << QByteArray("{\"isSuccess\":1}\xff");
    }
    void repliesThatAreNotAnObjectParseToNothing()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!NetResponseManager::parseReply(body).has_value());
    }

    // Every reserved character is percent-encoded, space as %20 rather than +, and % itself too,
    // so "100%25" becomes "100%2525" and does not decode to "100%".
    void urlEncodingKeepsEveryCharacterAsTyped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plus") << "1+1" << QByteArray("1%2B1");
        QTest::newRow("ampersand") << "a&b" << QByteArray("a%26b");
        QTest::newRow("equals") << "a=b" << QByteArray("a%3Db");
        QTest::newRow("hash") << "12#7" << QByteArray("12%237");
        QTest::newRow("percent") << "100%25" << QByteArray("100%2525");
        QTest::newRow("space") << "a b" << QByteArray("a%20b");
        QTest::newRow("Chinese") << "报修" << QByteArray("%E6%8A%A5%E4%BF%AE");
        QTest::newRow("unreserved stay") << "a-b_c.d~" << QByteArray("a-b_c.d~");
    }
    void urlEncodingKeepsEveryCharacterAsTyped()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        FormFields fields;
        // The same text is used as key and value, so keys are checked with the same encoding.
        fields.set(value, value);
        QCOMPARE(fields.urlEncoded(), encoded + '=' + encoded);
        // And the standard decoding gives the typed text back.
        QCOMPARE(QUrl::fromPercentEncoding(encoded), value);
    }

    // fromObject keeps only string members, so Ignored with 3 is dropped. Setting VillageID again
    // replaces it at position 1, and UserID is appended, giving 3 fields.
    void formFieldsKeepOrderAndReplaceInPlace()
    {
        FormFields fields = FormFields::fromObject({{"Session", "s"}, {"VillageID", "5"}, {"Ignored", 3}});
        fields.set("UserID", "u");
        fields.set("VillageID", "9");
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.fields().at(1), std::make_pair(QString("VillageID"), QString("9")));
        QCOMPARE(fields.urlEncoded(), QByteArray("Session=s&VillageID=9&UserID=u"));
        QVERIFY(!fields.contains("Ignored"));
    }

    // Values of secret keys are removed at any depth, inside lists too, while the key names and
    // other values such as the name stay readable.
    void secretsAreRedactedAtAnyDepth()
    {
        const QJsonObject reply{
            {"Session", "S-TOKEN"},
            {"Data", QJsonObject{{"UserPwd", "P1"},
                                 {"List", QJsonArray{QJsonObject{{"oldPwd", "P2"}}}},
                                 {"password", "P3"},
                                 {"UserName", "张三"}}},
        };
        const QString text = NetLog::textForLog(reply);
        for (const char* secret : {"S-TOKEN", "P1", "P2", "P3"})
            QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("张三")));
        QVERIFY(text.contains(QStringLiteral("UserPwd")));
    }
};

// As in the other test file, the .moc include supports the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestNetFormats)
#include "tst_netformats.moc"
