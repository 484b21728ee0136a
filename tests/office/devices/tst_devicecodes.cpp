/*
 * Unit tests for DeviceCodes and for codeOf from JsonReading. Maintenance cycle codes map to names
 * and back; quarterly is 4 and yearly 3, and unknown codes give an empty name or -1. The equipment
 * state, its colour and the maintenance outcome name code 1 one way and 0, 2, -1 and no code the
 * other. codeOf yields a code only for whole-number values, so text such as "1x", "2.0" or " 1"
 * gets the unknown-code texts. Whether a row counts as maintained comes from its NextMaintainTime
 * against a clock injected through setClock. Only a "yyyy-MM-dd HH:mm:ss" time strictly after now
 * counts. initTestCase pins the time zone, and cleanup removes the clock.
 */
#include "Common/net/JsonReading.h"
#include "office/devices/DeviceCodes.h"

#include <QJsonObject>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

// The device vocabulary: cycle, state and outcome codes, and the maintained status read from a fixed clock.
class TestDeviceCodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Local time is read in one fixed zone, whatever the machine's.
        qputenv("TZ", "Asia/Shanghai");
        // tzset makes the C library reread TZ, so local times built later use the pinned zone.
        tzset();
    }

    // Removes the injected clock so a fixed time does not carry into the next case.
    void cleanup() { DeviceCodes::setClock(nullptr); }

    // The codes are not in display order: quarterly is 4 and yearly 3.
    void cycleBothWays_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("weekly") << qint64(1) << "周维护";
        QTest::newRow("monthly") << qint64(2) << "月维护";
        QTest::newRow("quarterly is 4") << qint64(4) << "季维护";
        QTest::newRow("yearly is 3") << qint64(3) << "年维护";
    }

    void cycleBothWays()
    {
        QFETCH(qint64, code);
        QFETCH(QString, name);
        QCOMPARE(DeviceCodes::cycleName(code), name);
        // Each name maps back to the code it came from.
        QCOMPARE(DeviceCodes::cycleCode(name), code);
    }

    void unknownCycles()
    {
        QCOMPARE(DeviceCodes::cycleName(0), QString());
        QCOMPARE(DeviceCodes::cycleName(5), QString());
        // An unknown name gives -1, not 0.
        QCOMPARE(DeviceCodes::cycleCode(QStringLiteral("日维护")), qint64(-1));
        // The form offers them in this order, whatever their codes.
        QStringList order;
        for (const auto& entry : DeviceCodes::cycleEntries())
            order << QStringLiteral("%1=%2").arg(entry.name).arg(entry.code);
        // cycleEntries lists the cycles in the form's order, with each code beside its name.
        QCOMPARE(order, (QStringList{"周维护=1", "月维护=2", "季维护=4", "年维护=3"}));
    }

    // Only 1 names the available state and the finished outcome; 2, 0 and -1 all fall to the other
    // names.
    void stateAndOutcome_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("1") << qint64(1) << "可用"
                           << "维护完成";
        QTest::newRow("2") << qint64(2) << "不可用"
                           << "设备损坏";
        QTest::newRow("0") << qint64(0) << "不可用"
                           << "设备损坏";
        QTest::newRow("-1") << qint64(-1) << "不可用"
                            << "设备损坏";
    }

    void stateAndOutcome()
    {
        QFETCH(qint64, code);
        QFETCH(QString, state);
        QFETCH(QString, outcome);
        QCOMPARE(DeviceCodes::equipmentStateName(code), state);
        QCOMPARE(DeviceCodes::maintainStateName(code), outcome);
        // Only code 1 shares code 1's colour; every other code tested differs from it.
        QCOMPARE(DeviceCodes::equipmentStateColor(code) == DeviceCodes::equipmentStateColor(1), code == 1);
    }

    // The outcome as a row carries it: a device never maintained has no outcome and claims none.
    void outcomeOfARow_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("number 1") << QJsonObject{{"MaintainState", 1}} << "维护完成";
        QTest::newRow("text 1") << QJsonObject{{"MaintainState", "1"}} << "维护完成";
        QTest::newRow("number 0") << QJsonObject{{"MaintainState", 0}} << "设备损坏";
        QTest::newRow("text 0") << QJsonObject{{"MaintainState", "0"}} << "设备损坏";
        QTest::newRow("text 2") << QJsonObject{{"MaintainState", "2"}} << "设备损坏";
        QTest::newRow("never maintained: empty") << QJsonObject{{"MaintainState", ""}} << "";
        QTest::newRow("never maintained: blank") << QJsonObject{{"MaintainState", " "}} << "";
        // With no MaintainState key the value is undefined and reads like an empty one.
        QTest::newRow("never maintained: absent") << QJsonObject{{"LastMaintainTime", ""}} << "";
        // A code that is no whole number is an outcome the table does not know, as 0 or 2 are.
        QTest::newRow("1x") << QJsonObject{{"MaintainState", "1x"}} << "设备损坏";
        // Text that is not a bare whole number is not trimmed or rounded to 1.
        QTest::newRow("1.0 as text") << QJsonObject{{"MaintainState", "1.0"}} << "设备损坏";
        QTest::newRow("blank, 1") << QJsonObject{{"MaintainState", " 1"}} << "设备损坏";
        // 4294967297 is 2^32 + 1, which a 32-bit truncation would turn into 1; it must stay
        // unknown.
        QTest::newRow("1 past 32 bits") << QJsonObject{{"MaintainState", "4294967297"}} << "设备损坏";
    }

    // Codes that are no whole number, in every device table: each shows its text for an unknown code.
    void codesThatAreNoWholeNumber_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("1x") << QJsonValue("1x");
        QTest::newRow("2.0") << QJsonValue("2.0");
        QTest::newRow("blank, 1") << QJsonValue(" 1");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("abc") << QJsonValue("abc");
        QTest::newRow("huge") << QJsonValue("4294967297");
    }

    void codesThatAreNoWholeNumber()
    {
        QFETCH(QJsonValue, value);
        // codeOf gives an empty optional for every row here.
        const std::optional<int> code = codeOf(value);
        QVERIFY(!code);
        // The tables take the optional directly; an empty one gets each table's unknown-code text.
        QCOMPARE(DeviceCodes::cycleName(code), QString());
        QCOMPARE(DeviceCodes::equipmentStateName(code), QStringLiteral("不可用"));
        QCOMPARE(DeviceCodes::equipmentStateColor(code), DeviceCodes::equipmentStateColor(2));
        QCOMPARE(DeviceCodes::maintainStateName(code), QStringLiteral("设备损坏"));
        // A control case: the text "1" parses, so the misses above do not come from all text being
        // refused.
        QCOMPARE(DeviceCodes::cycleName(codeOf(QJsonValue("1"))), QStringLiteral("周维护"));
    }

    void outcomeOfARow()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, outcome);
        // maintainStateText takes the raw JSON value, so text, numbers, blanks and a missing key
        // all pass through it.
        QCOMPARE(DeviceCodes::maintainStateText(row.value("MaintainState")), outcome);
    }

    void maintainedAgainstTheClock_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("maintained");
        // The clock is fixed at 2025-01-01 10:00:00. One second ahead counts and exactly now does
        // not, so the test is strict.
        QTest::newRow("one second ahead") << "2025-01-01 10:00:01" << true;
        QTest::newRow("now") << "2025-01-01 10:00:00" << false;
        QTest::newRow("one second ago") << "2025-01-01 09:59:59" << false;
        QTest::newRow("a year ahead") << "2026-01-01 10:00:00" << true;
        QTest::newRow("empty") << "" << false;
        // Only the space-separated form without fractions parses; anything else counts as not
        // maintained.
        QTest::newRow("ISO form") << "2025-01-01T10:00:00" << false;
        QTest::newRow("fraction") << "2025-01-01 10:00:00.0" << false;
        QTest::newRow("garbage") << "下周二" << false;
    }

    void maintainedAgainstTheClock()
    {
        QFETCH(QString, next);
        QFETCH(bool, maintained);
        // Built in local time, which initTestCase has pinned.
        const QDateTime now(QDate(2025, 1, 1), QTime(10, 0, 0));
        DeviceCodes::setClock([now] { return now; });
        const QJsonObject row{{"NextMaintainTime", next}};
        QCOMPARE(DeviceCodes::isMaintained(row), maintained);
        QCOMPARE(DeviceCodes::maintainedText(row),
                 maintained ? QStringLiteral("已维护") : QStringLiteral("未维护"));
        // Compared as moments: the same instant given in another zone reads the same.
        QCOMPARE(DeviceCodes::isMaintained(next, now.toTimeZone(QTimeZone("UTC"))), maintained);
    }
};

QTEST_MAIN(TestDeviceCodes)
#include "tst_devicecodes.moc"
