/*
 * Checks the helpers that read one JSON value from a server reply as a 64-bit integer, an int, a
 * flag, a text, a code, a list or a dictionary, whatever JSON type the server sent. Each case goes
 * through valueOf, which wraps it as {"v": ...}, so the helpers see it exactly as a reply member.
 * readings checks the lenient readers side by side on one table. codes checks the strict code
 * reader and that ReplyReading::successCode reads "isSuccess" the same way. The last two cases
 * cover numbers that are not finite and the optional list and dictionary readers.
 */
#include "Common/net/JsonReading.h"
#include "Common/net/ReplyReading.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

namespace {
// One value as it arrives inside a reply ("v" of {"v": ...}); "missing" reads an absent key.
QJsonValue valueOf(const QByteArray& json)
{
    // An empty object's value for a missing key is undefined, which is what a reply without the
    // member yields.
    if (json == "missing")
        return QJsonObject().value(QStringLiteral("v"));
    // Text that does not parse leaves an empty object here, so the value is undefined, just like
    // "missing"; codes() guards against that.
    return QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(QStringLiteral("v"));
}
} // namespace

// How server values read into record fields, whatever type the server sent.
class TestJsonReading : public QObject
{
    Q_OBJECT

private slots:
    // One row per sent value: what intOf, smallIntOf, boolOf and textOf must each give for it.
    void readings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<int>("small");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("text"); // "<null>" for a null text

        // The flag follows the number: zero is false, any other number is true.
        QTest::newRow("number") << QByteArray("42") << qint64(42) << 42 << true << "42";
        QTest::newRow("zero") << QByteArray("0") << qint64(0) << 0 << false << "0";
        // A fraction reads as an integer by dropping its fraction toward zero, giving -3 and not
        // -4, while the text keeps the number as written.
        QTest::newRow("negative fraction") << QByteArray("-3.9") << qint64(-3) << -3 << true << "-3.9";
        // The value fits in 64 bits but not in an int, so smallIntOf stops at the int's top,
        // 2147483647, while intOf keeps the whole value.
        QTest::newRow("large id") << QByteArray("13800000001") << qint64(13800000001) << 2147483647 << true
                                  << "13800000001";
        QTest::newRow("digits text") << QByteArray("\"17\"") << qint64(17) << 17 << true << "17";
        // Leading blanks and a sign are read and trailing letters are ignored, so "  -8" gives -8
        // and "12ab" gives 12; the text stays exactly as sent.
        QTest::newRow("blank and sign") << QByteArray("\"  -8\"") << qint64(-8) << -8 << true << "  -8";
        QTest::newRow("digits then letters") << QByteArray("\"12ab\"") << qint64(12) << 12 << true << "12ab";
        QTest::newRow("letters") << QByteArray("\"abc\"") << qint64(0) << 0 << false << "abc";
        QTest::newRow("empty text") << QByteArray("\"\"") << qint64(0) << 0 << false << "";
        QTest::newRow("zero text") << QByteArray("\"0\"") << qint64(0) << 0 << false << "0";
        QTest::newRow("leading zeros") << QByteArray("\"007\"") << qint64(7) << 7 << true << "007";
        // A text with no leading digits reads as 0, yet "Yes" and " true" still give a true flag
        // while "no", "false", "abc", "" and "0" give false.
        QTest::newRow("yes") << QByteArray("\"Yes\"") << qint64(0) << 0 << true << "Yes";
        QTest::newRow("true text") << QByteArray("\" true\"") << qint64(0) << 0 << true << " true";
        QTest::newRow("no") << QByteArray("\"no\"") << qint64(0) << 0 << false << "no";
        QTest::newRow("false text") << QByteArray("\"false\"") << qint64(0) << 0 << false << "false";
        // A JSON boolean counts as 1 or 0 but has no text, as lists, dictionaries and absent
        // values have none.
        QTest::newRow("json true") << QByteArray("true") << qint64(1) << 1 << true << "<null>";
        QTest::newRow("json false") << QByteArray("false") << qint64(0) << 0 << false << "<null>";
        QTest::newRow("list") << QByteArray("[1]") << qint64(0) << 0 << false << "<null>";
        QTest::newRow("dictionary") << QByteArray("{\"a\":1}") << qint64(0) << 0 << false << "<null>";
        QTest::newRow("missing") << QByteArray("missing") << qint64(0) << 0 << false << "<null>";
        // Digits past the 64-bit range stop at qint64's limits, and smallIntOf then stops at the
        // int's limits, on either side.
        QTest::newRow("text beyond 64 bits")
            << QByteArray("\"99999999999999999999\"") << std::numeric_limits<qint64>::max() << 2147483647
            << true << "99999999999999999999";
        QTest::newRow("text below 64 bits")
            << QByteArray("\"-99999999999999999999\"") << std::numeric_limits<qint64>::min()
            << -2147483647 - 1 << true << "-99999999999999999999";
        // 1e30 as a number stops at the same limits, and its text is the number's own form,
        // "1e+30".
        QTest::newRow("number beyond 64 bits")
            << QByteArray("1e30") << std::numeric_limits<qint64>::max() << 2147483647 << true << "1e+30";
    }

    void readings()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, integer);
        QFETCH(int, small);
        QFETCH(bool, flag);
        QFETCH(QString, text);
        const QJsonValue v = valueOf(json);
        QCOMPARE(intOf(v), integer);
        QCOMPARE(smallIntOf(v), small);
        QCOMPARE(boolOf(v), flag);
        // A null text stands for "no text" and is told apart from the empty text checked below.
        if (text == "<null>")
            QVERIFY(textOf(v).isNull());
        else
            QCOMPARE(textOf(v), text);
        // The empty text is not the absent one.
        if (text.isEmpty())
            QVERIFY(!textOf(v).isNull());
    }

    // A code (a state, a type, "isSuccess") is a whole number in the int range, as a number or as a text of
    // just its digits; anything else is no code at all, read the same way wherever a code is read.
    void codes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isCode");
        QTest::addColumn<int>("code");
        QTest::newRow("number") << QByteArray("7") << true << 7;
        QTest::newRow("number written 7.0") << QByteArray("7.0") << true << 7;
        QTest::newRow("negative number") << QByteArray("-1") << true << -1;
        QTest::newRow("text") << QByteArray("\"7\"") << true << 7;
        QTest::newRow("negative text") << QByteArray("\"-1\"") << true << -1;
        QTest::newRow("zero text") << QByteArray("\"0\"") << true << 0;
        QTest::newRow("leading zeros") << QByteArray("\"0007\"") << true << 7;
        QTest::newRow("int's top") << QByteArray("\"2147483647\"") << true << 2147483647;
        QTest::newRow("int's bottom") << QByteArray("-2147483648") << true << -2147483647 - 1;
        QTest::newRow("7x") << QByteArray("\"7x\"") << false << 0;
        QTest::newRow("text 7.0") << QByteArray("\"7.0\"") << false << 0;
        QTest::newRow("blank before") << QByteArray("\" 7\"") << false << 0;
        QTest::newRow("blank after") << QByteArray("\"7 \"") << false << 0;
        QTest::newRow("plus sign") << QByteArray("\"+7\"") << false << 0;
        QTest::newRow("minus alone") << QByteArray("\"-\"") << false << 0;
        QTest::newRow("empty text") << QByteArray("\"\"") << false << 0;
        QTest::newRow("letters") << QByteArray("\"abc\"") << false << 0;
        QTest::newRow("full-width digit") << QByteArray("\"\xef\xbc\x97\"") << false << 0;
        QTest::newRow("fraction") << QByteArray("7.5") << false << 0;
        QTest::newRow("past int") << QByteArray("2147483648") << false << 0;
        QTest::newRow("text past int") << QByteArray("\"2147483648\"") << false << 0;
        QTest::newRow("huge text") << QByteArray("\"99999999999999999999\"") << false << 0;
        // Leading zeros do not rescue a value past int; the value's size decides, not the count of
        // digits typed.
        QTest::newRow("huge text after zeros") << QByteArray("\"000000000099999999999\"") << false << 0;
        QTest::newRow("huge number") << QByteArray("1e30") << false << 0;
        QTest::newRow("exponent text") << QByteArray("\"7e0\"") << false << 0;
        QTest::newRow("json true") << QByteArray("true") << false << 0;
        QTest::newRow("list") << QByteArray("[7]") << false << 0;
        // An absent code is read as the code 0, not as a missing code, so it passes where any
        // absent number would read 0.
        QTest::newRow("missing: 0, as every absent number") << QByteArray("missing") << true << 0;
    }

    void codes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isCode);
        QFETCH(int, code);
        const QJsonValue v = valueOf(json);
        // Without this guard, a row whose JSON fails to parse would quietly test an absent value
        // instead of the value the row names.
        QVERIFY2(!(json != "missing" && v.isUndefined()), "the row's JSON does not parse");
        const std::optional<int> read = codeOf(v);
        QCOMPARE(read.has_value(), isCode);
        if (isCode)
            QCOMPARE(*read, code);
        // "isSuccess" is read the same way.
        QCOMPARE(ReplyReading::successCode(QJsonObject{{"isSuccess", v}}), isCode ? code : 0);
    }

    // A number that is not finite cannot come in a reply; made otherwise, it reads as no text.
    void textOfANumberThatIsNotFinite()
    {
        QVERIFY(textOf(QJsonValue(std::numeric_limits<double>::infinity())).isNull());
        QVERIFY(textOf(QJsonValue(-std::numeric_limits<double>::infinity())).isNull());
        QVERIFY(textOf(QJsonValue(std::numeric_limits<double>::quiet_NaN())).isNull());
        // NaN and infinity are never codes; 1e300 is finite and so still has a text.
        QVERIFY(!codeOf(QJsonValue(std::numeric_limits<double>::quiet_NaN())));
        QVERIFY(!codeOf(QJsonValue(std::numeric_limits<double>::infinity())));
        QCOMPARE(textOf(QJsonValue(1e300)), QStringLiteral("1e+300"));
    }

    void listsAndDictionariesOnlyWhenTheyAreOne()
    {
        QCOMPARE(arrayOf(valueOf("[1,2]"))->size(), 2);
        // An empty list is still a list; only a value of another type, or an absent one, gives no
        // list.
        QVERIFY(arrayOf(valueOf("[]")).has_value());
        QVERIFY(!arrayOf(valueOf("\"\"")).has_value());
        QVERIFY(!arrayOf(valueOf("{}")).has_value());
        QVERIFY(!arrayOf(valueOf("missing")).has_value());
        QCOMPARE(objectOf(valueOf("{\"a\":1}"))->value("a").toInt(), 1);
        QVERIFY(!objectOf(valueOf("[]")).has_value());
        QVERIFY(!objectOf(valueOf("\"\"")).has_value());
    }
};

QTEST_MAIN(TestJsonReading)
#include "tst_jsonreading.moc"
