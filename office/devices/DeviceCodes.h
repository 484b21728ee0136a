#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The vocabulary of registered devices: cycle, state and outcome codes with their texts, and whether a
// device counts as maintained for its current cycle. Every device screen reads codes through these, and
// codes from the server with codeOf(): no code (nullopt) reads as a code outside every table.
namespace DeviceCodes {

struct Entry
{
    QString name;
    qint64 code = 0;
};

// The cycles in the order the form offers them: weekly 1, monthly 2, quarterly 4, yearly 3.
const QList<Entry>& cycleEntries();
// The device states the form offers: usable 1, not usable 2.
const QList<Entry>& enableEntries();

// "周维护", "月维护", "季维护", "年维护"; the empty text for an unknown code.
QString cycleName(std::optional<qint64> code);
// The code of a cycle's name; -1 for a name that is none.
qint64 cycleCode(const QString& name);

// "可用" for 1, "不可用" for any other value.
QString equipmentStateName(std::optional<qint64> code);
// Green for usable, red for anything else.
QColor equipmentStateColor(std::optional<qint64> code);
// "维护完成" for 1, "设备损坏" for any other value.
QString maintainStateName(std::optional<qint64> code);
// A row's "MaintainState" as shown: the empty text while the device has no maintenance result (the key
// absent or its text empty, as for a device never maintained), otherwise maintainStateName() of its code.
QString maintainStateText(const QJsonValue& value);

inline constexpr qint64 kMaintainDone = 1;
inline constexpr qint64 kMaintainDamaged = 2;

// The clock the maintained status reads (tests fix it); nullptr restores the system clock.
using Clock = std::function<QDateTime()>;
void setClock(Clock clock);
QDateTime now();

// True when the next maintenance time, read as "yyyy-MM-dd HH:mm:ss" in local time, lies after `at`;
// false when it is missing or in any other form.
bool isMaintained(const QString& nextMaintainTime, const QDateTime& at);
// The same for a device row's "NextMaintainTime", against now().
bool isMaintained(const QJsonObject& device);
// "已维护" or "未维护".
QString maintainedText(const QJsonObject& device);

} // namespace DeviceCodes
