/*
 * Holds the code tables as function-local statics built on first use, matches server codes against
 * them, and decides the maintained status by comparing a device's next maintenance time with a
 * replaceable clock.
 */
#include "office/devices/DeviceCodes.h"

#include "Common/net/JsonReading.h"

namespace DeviceCodes {

namespace {
Clock& clockSlot()
{
    // One clock for the whole program; an empty function means the system clock.
    static Clock clock;
    return clock;
}
} // namespace

const QList<Entry>& cycleEntries()
{
    // The offered order differs from the code order: quarterly is 4 and yearly 3, so look codes up
    // here rather than by position.
    static const QList<Entry> entries{{QStringLiteral("周维护"), 1},
                                      {QStringLiteral("月维护"), 2},
                                      {QStringLiteral("季维护"), 4},
                                      {QStringLiteral("年维护"), 3}};
    return entries;
}

const QList<Entry>& enableEntries()
{
    static const QList<Entry> entries{{QStringLiteral("可用"), 1}, {QStringLiteral("不可用"), 2}};
    return entries;
}

QString cycleName(std::optional<qint64> code)
{
    for (const Entry& entry : cycleEntries()) {
        // A nullopt code equals no entry, so it falls through to the empty text.
        if (entry.code == code)
            return entry.name;
    }
    return QString(QLatin1String(""));
}

qint64 cycleCode(const QString& name)
{
    for (const Entry& entry : cycleEntries()) {
        if (entry.name == name)
            return entry.code;
    }
    return -1;
}

QString equipmentStateName(std::optional<qint64> code)
{
    return code == 1 ? QStringLiteral("可用") : QStringLiteral("不可用");
}

QColor equipmentStateColor(std::optional<qint64> code)
{
    return code == 1 ? QColor(0, 160, 60) : QColor(220, 30, 30);
}

QString maintainStateName(std::optional<qint64> code)
{
    return code == kMaintainDone ? QStringLiteral("维护完成") : QStringLiteral("设备损坏");
}

QString maintainStateText(const QJsonValue& value)
{
    // A text of only whitespace also counts as no result.
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().trimmed().isEmpty()))
        return QString(QLatin1String(""));
    return maintainStateName(codeOf(value));
}

void setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

QDateTime now()
{
    // An empty std::function converts to false, which is what setClock(nullptr) leaves.
    return clockSlot() ? clockSlot()() : QDateTime::currentDateTime();
}

bool isMaintained(const QString& nextMaintainTime, const QDateTime& at)
{
    if (nextMaintainTime.isEmpty())
        return false;
    const QDateTime next = QDateTime::fromString(nextMaintainTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An unparseable text gives an invalid time and so false; a time equal to `at` is not after
    // it, so it reads as not maintained.
    return next.isValid() && next > at;
}

bool isMaintained(const QJsonObject& device)
{
    return isMaintained(textOf(device.value(QStringLiteral("NextMaintainTime"))), now());
}

QString maintainedText(const QJsonObject& device)
{
    return isMaintained(device) ? QStringLiteral("已维护") : QStringLiteral("未维护");
}

} // namespace DeviceCodes
