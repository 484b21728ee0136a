#include "service/codes/ServiceCodes.h"

#include <QJsonArray>
#include <QtTest>

// The code tables and readings that every service screen shows through.
class TestServiceCodes : public QObject
{
    Q_OBJECT

private slots:
    void codeTexts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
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

    void photoPaths_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("a#b") << QJsonValue("a#b") << QStringList{"a", "b"};
        QTest::newRow("a#b#") << QJsonValue("a#b#") << QStringList{"a", "b"};
        QTest::newRow("a") << QJsonValue("a") << QStringList{"a"};
        QTest::newRow("empty") << QJsonValue("") << QStringList{};
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringList{};
        QTest::newRow("array") << QJsonValue(QJsonArray{"x/1.jpg", "x/2.jpg"})
                               << QStringList{"x/1.jpg", "x/2.jpg"};
        // Only one trailing "#" goes; an empty path in the middle stays a path.
        QTest::newRow("a##b") << QJsonValue("a##b") << QStringList{"a", "", "b"};
        QTest::newRow("number") << QJsonValue(12) << QStringList{};
    }

    void photoPaths()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, paths);
        QCOMPARE(ServiceCodes::photoPaths(value), paths);
    }

    void lineTotals_data()
    {
        QTest::addColumn<QJsonValue>("number");
        QTest::addColumn<QJsonValue>("price");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2 x 3.5") << QJsonValue(2) << QJsonValue(3.5) << 7.0 << "   总价:7.0元";
        QTest::newRow("3 x 2.5") << QJsonValue(3) << QJsonValue(2.5) << 7.5 << "   总价:7.5元";
        QTest::newRow("numeric text") << QJsonValue("4") << QJsonValue("1.25") << 5.0 << "   总价:5.0元";
        QTest::newRow("not numeric") << QJsonValue("两个") << QJsonValue(3.5) << 0.0 << "   总价:0.0元";
        // Single precision would give 37037.0098 here; the figure is kept in double.
        QTest::newRow("12345.67 x 3")
            << QJsonValue(12345.67) << QJsonValue(3) << 37037.01 << "   总价:37037.0元";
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
        QVERIFY2(qAbs(ServiceCodes::lineTotal(item) - total) < 1e-6,
                 qPrintable(QString::number(ServiceCodes::lineTotal(item), 'f', 6)));
        QVERIFY2(ServiceCodes::costItemText(item).contains(shown),
                 qPrintable(ServiceCodes::costItemText(item)));
    }

    void costItemText()
    {
        QCOMPARE(ServiceCodes::costItemText(
                     QJsonObject{{"MaterialName", "阀门"}, {"Number", 2}, {"MaterialPrice", 3.5}}),
                 QString("材料名称：阀门   数量：2   单价：3.5   总价:7.0元   备注：无"));
        QCOMPARE(
            ServiceCodes::costItemText(QJsonObject{
                {"MaterialName", "胶带"}, {"Number", "1"}, {"MaterialPrice", "0.5"}, {"Remarks", "备用"}}),
            QString("材料名称：胶带   数量：1   单价：0.5   总价:0.5元   备注：备用"));
    }
};

QTEST_MAIN(TestServiceCodes)
#include "tst_servicecodes.moc"
