/*
 * Data-driven QtTest cases for the service code tables and the readings behind them: code-to-text
 * lookups, `codeOf` refusing anything but a whole number, and amounts that are not finite. They
 * also check right-to-left isolation of outside texts, splitting photo paths at "#", and line
 * totals with their shown text. Each `_data` slot adds columns and rows, and the slot of the same
 * name fetches one row per run and checks it. Both `ServiceCodes` and
 * `WriteInfoViewController::materialText` are held to the same rules, so the server's items and
 * the worker's typed items read alike.
 */
#include "Common/TextParts.h"
#include "Common/net/JsonReading.h"
#include "service/codes/ServiceCodes.h"
#include "service/worker/WriteInfoViewController.h"

#include <QJsonArray>
#include <QtTest>

// The code tables and readings that every service screen shows through.
class TestServiceCodes : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a table, a code and the text expected for it; an empty text means the table
    // does not know the code.
    void codeTexts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
        // Codes 0 and 8 lie outside the state table, so both show as empty.
        QTest::newRow("state 0") << "state" << qint64(0) << "";
        QTest::newRow("state 1") << "state" << qint64(1) << "待处理";
        QTest::newRow("state 7") << "state" << qint64(7) << "已完结";
        QTest::newRow("state 8") << "state" << qint64(8) << "";
        QTest::newRow("satisfied 0") << "satisfied" << qint64(0) << "未评价";
        QTest::newRow("satisfied 3") << "satisfied" << qint64(3) << "不满意";
        QTest::newRow("satisfied 4") << "satisfied" << qint64(4) << "";
        QTest::newRow("timely -1") << "timely" << qint64(-1) << "未评价";
        QTest::newRow("timely 0") << "timely" << qint64(0) << "不及时";
        QTest::newRow("timely 1") << "timely" << qint64(1) << "及时";
        QTest::newRow("timely 2") << "timely" << qint64(2) << "";
        QTest::newRow("category 2") << "category" << qint64(2) << "投诉";
        QTest::newRow("category 5") << "category" << qint64(5) << "";
        QTest::newRow("payment 1") << "payment" << qint64(1) << "有偿服务";
        // Payment code 0 shows 未填写 rather than empty, the same text that an unreadable payment
        // code gives below.
        QTest::newRow("payment 0") << "payment" << qint64(0) << "未填写";
        QTest::newRow("worker tab 2") << "worker" << qint64(2) << "已完成";
        QTest::newRow("worker tab 3") << "worker" << qint64(3) << "";
        QTest::newRow("finance tab 1") << "finance" << qint64(1) << "已审批";
        QTest::newRow("finance tab -1") << "finance" << qint64(-1) << "";
    }

    void codeTexts()
    {
        QFETCH(QString, table);
        QFETCH(qint64, code);
        QFETCH(QString, text);
        QString shown;
        // The table name picks the lookup. Any name not listed falls through to `financeTabName`,
        // so a misspelt name would silently test the finance table.
        if (table == "state")
            shown = ServiceCodes::stateName(code);
        else if (table == "satisfied")
            shown = ServiceCodes::satisfiedText(code);
        else if (table == "timely")
            shown = ServiceCodes::timelyText(code);
        else if (table == "category")
            shown = ServiceCodes::categoryTitle(code);
        else if (table == "payment")
            shown = ServiceCodes::paymentKindText(code);
        else if (table == "worker")
            shown = ServiceCodes::workerTabName(code);
        else
            shown = ServiceCodes::financeTabName(code);
        QCOMPARE(shown, text);
    }

    // A code that is no whole number shows as each table shows a code it does not know, never as the number
    // it starts with: "7x" is not "已完结".
    void codesThatAreNoWholeNumber_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("7x") << QJsonValue("7x");
        QTest::newRow("7.0") << QJsonValue("7.0");
        QTest::newRow("blank, 7") << QJsonValue(" 7");
        QTest::newRow("7, blank") << QJsonValue("7 ");
        QTest::newRow("+7") << QJsonValue("+7");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("abc") << QJsonValue("abc");
        QTest::newRow("huge text") << QJsonValue("4294967303"); // 7 more than 2^32
        // The same too-large value as a JSON number rather than a text.
        QTest::newRow("huge number") << QJsonValue(4294967303.0);
        QTest::newRow("fraction") << QJsonValue(7.5);
        // A boolean is not read as 1.
        QTest::newRow("true") << QJsonValue(true);
    }

    void codesThatAreNoWholeNumber()
    {
        QFETCH(QJsonValue, value);
        // Every row must give no code at all, not a partial or truncated one.
        const std::optional<int> code = codeOf(value);
        QVERIFY(!code);
        // Each lookup given an empty optional shows empty, except `paymentKindText`, which shows
        // 未填写.
        QCOMPARE(ServiceCodes::stateName(code), QString());
        QCOMPARE(ServiceCodes::satisfiedText(code), QString());
        QCOMPARE(ServiceCodes::timelyText(code), QString());
        QCOMPARE(ServiceCodes::categoryTitle(code), QString());
        QCOMPARE(ServiceCodes::complaintDetailTitle(code), QString());
        QCOMPARE(ServiceCodes::paymentKindChoice(code), QString());
        QCOMPARE(ServiceCodes::paymentKindText(code), QStringLiteral("未填写"));
        // The same value as a whole number is known to the tables: the reading, not the table, decides.
        QCOMPARE(ServiceCodes::stateName(codeOf(QJsonValue("7"))), QStringLiteral("已完结"));
        // A JSON number 1 reads as code 1, just as the text "7" reads as 7 in the line above.
        QCOMPARE(ServiceCodes::paymentKindText(codeOf(QJsonValue(1))), QStringLiteral("有偿服务"));
    }

    // An amount that is no finite number shows as an unreadable one does (0 in a total), never as "inf".
    void amountsThatAreNoFiniteNumber_data()
    {
        QTest::addColumn<QJsonValue>("number");
        QTest::addColumn<QJsonValue>("price");
        // Each row pairs an amount that is not finite with a normal one, once as number and once
        // as price.
        QTest::newRow("1e309") << QJsonValue("1e309") << QJsonValue(2);
        QTest::newRow("-1e309") << QJsonValue(2) << QJsonValue("-1e309");
        QTest::newRow("inf") << QJsonValue("inf") << QJsonValue(2);
        QTest::newRow("-inf") << QJsonValue(2) << QJsonValue("-inf");
        QTest::newRow("nan") << QJsonValue("nan") << QJsonValue(2);
        QTest::newRow("NaN") << QJsonValue(2) << QJsonValue("NaN");
        // Each factor is finite, but 1e200 × 1e200 = 1e400 lies past the double range. The product
        // must still show as 0.
        QTest::newRow("product past the range") << QJsonValue(1e200) << QJsonValue("1e200");
        // An unreadable text, kept to show that the older case still gives 0.
        QTest::newRow("unreadable, as it was") << QJsonValue("两个") << QJsonValue(2);
    }

    void amountsThatAreNoFiniteNumber()
    {
        QFETCH(QJsonValue, number);
        QFETCH(QJsonValue, price);
        const QJsonObject item{{"MaterialName", "水管"}, {"Number", number}, {"MaterialPrice", price}};
        // The total of the server's item is exactly 0.0.
        QCOMPARE(ServiceCodes::lineTotal(item), 0.0);
        const QString line = ServiceCodes::costItemText(item);
        QVERIFY2(line.contains(QStringLiteral("   总价:0.0元")), qPrintable(line));
        // What the worker types reads the same way.
        const QJsonObject typed{
            {"materialName", "水管"}, {"materialNumber", textOf(number)}, {"materialPrice", textOf(price)}};
        const QString typedLine = WriteInfoViewController::materialText(typed);
        // Only checks that no "inf元" or "nan元" appears; the typed line is not held to "0.0" here.
        QVERIFY2(!typedLine.contains(QStringLiteral("inf元")) && !typedLine.contains(QStringLiteral("nan元")),
                 qPrintable(typedLine));
    }

    // Digits alone, too many for the worker's total: the total shows as an unreadable one, "0.0".
    void typedAmountPastTheRange_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("price");
        // "1" followed by 309 zeros is 1e309, above the largest double (about 1.8e308).
        QTest::newRow("1 and 309 zeros") << QStringLiteral("1") + QString(309, QLatin1Char('0')) << "2";
        // Two 30-digit texts; the expected line is again a total of 0.0.
        QTest::newRow("product of two") << QString(30, QLatin1Char('9')) << QString(30, QLatin1Char('9'));
        // The control row: 2 × 3.5 = 7.0.
        QTest::newRow("as before: 2 x 3.5") << "2"
                                            << "3.5";
    }

    void typedAmountPastTheRange()
    {
        QFETCH(QString, number);
        QFETCH(QString, price);
        const QString line = WriteInfoViewController::materialText(
            QJsonObject{{"materialName", "水管"}, {"materialNumber", number}, {"materialPrice", price}});
        // Only the control row, whose number is "2", expects 7.0; both long rows expect 0.0.
        const QString expected =
            number == "2" ? QStringLiteral("   总价:7.0元") : QStringLiteral("   总价:0.0元");
        // The failure message is cut to 200 characters, since a line can carry a 310-digit number.
        QVERIFY2(line.contains(expected), qPrintable(line.left(200)));
    }

    // The outside texts of a cost line are each a run of their own: a right-to-left override in one turns
    // that text alone, never the app's words and amounts after it.
    void outsideTextsOfACostLineAreIsolated()
    {
        // U+202E, the right-to-left override.
        const QString rlo = QStringLiteral("\u202E");
        const QJsonObject item{{"MaterialName", rlo + "阀门"},
                               {"Number", rlo + "2"},
                               {"MaterialPrice", 3.5},
                               {"Remarks", rlo + "备用"}};
        const auto run = [](const QString& text) {
            // Wraps a text in U+2068 (first strong isolate) and U+2069 (pop directional isolate).
            return QChar(0x2068) + text + QChar(0x2069);
        };
        // The price 3.5 is a JSON number, so it is not wrapped. The total is 0.0 because the
        // number text with the override in front of it is not numeric.
        QCOMPARE(ServiceCodes::costItemText(item),
                 QStringLiteral("材料名称：%1   数量：%2   单价：3.5   总价:0.0元   备注：%3")
                     .arg(run(rlo + "阀门"), run(rlo + "2"), run(rlo + "备用")));
        QCOMPARE(ServiceCodes::numberText(QJsonValue(rlo + "30")), run(rlo + "30"));
        // Texts with nothing that turns direction stay as they came.
        QCOMPARE(ServiceCodes::numberText(QJsonValue("30")), QStringLiteral("30"));
    }

    void photoPaths_data()
    {
        // Each row gives a `ServicePic`-style value and the paths expected from it.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("a#b") << QJsonValue("a#b") << QStringList{"a", "b"};
        // One trailing "#" makes no empty last path.
        QTest::newRow("a#b#") << QJsonValue("a#b#") << QStringList{"a", "b"};
        QTest::newRow("a") << QJsonValue("a") << QStringList{"a"};
        QTest::newRow("empty") << QJsonValue("") << QStringList{};
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringList{};
        // An array is taken element by element.
        QTest::newRow("array") << QJsonValue(QJsonArray{"x/1.jpg", "x/2.jpg"})
                               << QStringList{"x/1.jpg", "x/2.jpg"};
        // Only one trailing "#" goes; an empty path in the middle stays a path.
        QTest::newRow("a##b") << QJsonValue("a##b") << QStringList{"a", "", "b"};
        // A number is not a text of paths, so it gives none.
        QTest::newRow("number") << QJsonValue(12) << QStringList{};
        // A text of separators makes no more paths than any split of an outside text.
        QTest::newRow("separators only")
            << QJsonValue(QString(64 * 1024, '#')) << QStringList(TextParts::kMostParts, QString());
    }

    void photoPaths()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, paths);
        // Only a text over 1000 characters expects the warning about characters left out. In
        // QtTest, a message that is ignored but never arrives fails the test.
        if (value.toString().size() > 1000)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("parts at \"#\"; the last [0-9]+ characters are left out"));
        QCOMPARE(ServiceCodes::photoPaths(value), paths);
    }

    void lineTotals_data()
    {
        // Each row gives a number and a price, the exact total, and the text the line must
        // contain.
        QTest::addColumn<QJsonValue>("number");
        QTest::addColumn<QJsonValue>("price");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2 x 3.5") << QJsonValue(2) << QJsonValue(3.5) << 7.0 << "   总价:7.0元";
        QTest::newRow("3 x 2.5") << QJsonValue(3) << QJsonValue(2.5) << 7.5 << "   总价:7.5元";
        // Numeric texts are read as numbers: 4 × 1.25 = 5.0.
        QTest::newRow("numeric text") << QJsonValue("4") << QJsonValue("1.25") << 5.0 << "   总价:5.0元";
        QTest::newRow("not numeric") << QJsonValue("两个") << QJsonValue(3.5) << 0.0 << "   总价:0.0元";
        // Single precision would give 37037.0098 here; the figure is kept in double.
        QTest::newRow("12345.67 x 3")
            << QJsonValue(12345.67) << QJsonValue(3) << 37037.01 << "   总价:37037.0元";
        // 123456.78 × 100 = 12345678.0, still shown with one decimal and no exponent.
        QTest::newRow("large") << QJsonValue(123456.78) << QJsonValue(100) << 12345678.0
                               << "   总价:12345678.0元";
    }

    void lineTotals()
    {
        QFETCH(QJsonValue, number);
        QFETCH(QJsonValue, price);
        QFETCH(double, total);
        QFETCH(QString, shown);
        const QJsonObject item{{"MaterialName", "水管"}, {"Number", number}, {"MaterialPrice", price}};
        // The total is compared within 1e-6; a failure prints it with six decimals. The shown text
        // has one decimal, so 37037.01 appears as 37037.0.
        QVERIFY2(qAbs(ServiceCodes::lineTotal(item) - total) < 1e-6,
                 qPrintable(QString::number(ServiceCodes::lineTotal(item), 'f', 6)));
        QVERIFY2(ServiceCodes::costItemText(item).contains(shown),
                 qPrintable(ServiceCodes::costItemText(item)));
    }

    void costItemText()
    {
        // Without `Remarks` the line ends in 备注：无; an item with no unreadable amount shows its
        // total.
        QCOMPARE(ServiceCodes::costItemText(
                     QJsonObject{{"MaterialName", "阀门"}, {"Number", 2}, {"MaterialPrice", 3.5}}),
                 QString("材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：无"));
        // Amounts given as texts are shown as they came, and the total is still figured from them.
        QCOMPARE(
            ServiceCodes::costItemText(QJsonObject{
                {"MaterialName", "胶带"}, {"Number", "1"}, {"MaterialPrice", "0.5"}, {"Remarks", "备用"}}),
            QString("材料名称：胶带   数量：1   单价：0.5   总价:0.5元   备注：备用"));
    }
};

// QtTest's entry point for a program that needs a full application object for its screens.
QTEST_MAIN(TestServiceCodes)
#include "tst_servicecodes.moc"
