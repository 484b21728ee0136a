/*
 * Keeps devices, their maintenance records and computed fee records in the road object, and
 * answers seven request paths without checking the method. Every handled request first seeds the
 * devices once, then needs a signed-in account before reply dispatches it. mayRead and mayChange
 * decide access per device, indexOf finds a device by id, and now() is the one clock for every
 * timestamp, so a clock fixed with setNow makes results repeatable. Type names come from the
 * canned equipment type reply, which this road does not answer itself.
 */
#include "sample-server/roads/OfficeDevicesRoad.h"

#include <QRegularExpression>

KESTRUNE_SAMPLE_ROAD(OfficeDevicesRoad);

namespace {
const QString kList = QStringLiteral("services/GetEquipment.ashx");
const QString kAdd = QStringLiteral("services/AddEquipment.ashx");
const QString kTypes = QStringLiteral("services/GetEquipmentType.ashx");
const QString kRecords = QStringLiteral("services/GetMaintainRecord.ashx");
const QString kMaintain = QStringLiteral("services/MaintainEquipment.ashx");
const QString kModify = QStringLiteral("services/UpdateMaintenance.ashx");
const QString kDelete = QStringLiteral("services/DelEquipment.ashx");
const QString kFees = QStringLiteral("services/GetPayList.ashx");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The account every seeded device is assigned to, with the name below.
const QString kMaintainer = QStringLiteral("13900000002");
const QString kMaintainerName = QStringLiteral("钱师傅");

// Numbers arrive as decimal texts; a number is taken too.
qint64 integer(const QJsonValue& value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    return value.toString().trimmed().toLongLong();
}

// A number becomes its truncated integer digits (7.0 gives "7"). Any type other than number or
// string gives an empty string.
QString text(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

// Cents as a two-decimal amount: 4510 gives "45.10".
QString money(int cents)
{
    return QString::number(cents / 100.0, 'f', 2);
}

QJsonObject feeAmounts(const QString& name, const QString& time, int payable, int paid, int penalty)
{
    // The penalty counts as paid only when the amount is paid in full. For example, payable 51200,
    // paid 32000 and penalty 150 give UnpaidMoney "192.00", PayPenalty "0.00" and UnpaidPenalty
    // "1.50".
    const int penaltyPaid = paid >= payable ? penalty : 0;
    return QJsonObject{{"PayName", name},
                       {"PayTime", time},
                       {"PayableMoney", money(payable)},
                       {"PayMoney", money(paid)},
                       {"UnpaidMoney", money(payable - paid)},
                       {"PayablePenalty", money(penalty)},
                       {"PayPenalty", money(penaltyPaid)},
                       {"UnpaidPenalty", money(penalty - penaltyPaid)}};
}
} // namespace

OfficeDevicesRoad::OfficeDevicesRoad() = default;

QDateTime OfficeDevicesRoad::now() const
{
    // The default m_now is invalid, which means the system clock is read on each call.
    return m_now.isValid() ? m_now : QDateTime::currentDateTime();
}

// Cycle 1 adds 7 days, 2 one month, 4 three months and 3 one year. Any other value, including 0
// from a missing cycle, falls back to one month.
QDateTime OfficeDevicesRoad::nextTime(const QDateTime& from, qint64 cycle) const
{
    switch (cycle) {
    case 1:
        return from.addDays(7);
    case 2:
        return from.addMonths(1);
    case 4:
        return from.addMonths(3);
    case 3:
        return from.addYears(1);
    default:
        return from.addMonths(1);
    }
}

QString OfficeDevicesRoad::estateName(qint64 estate)
{
    // Only estates 7 and 9 have names; any other id gives an empty name.
    switch (estate) {
    case 7:
        return QStringLiteral("翠湖花园");
    case 9:
        return QStringLiteral("锦江名苑");
    default:
        return QString(QLatin1String(""));
    }
}

QString OfficeDevicesRoad::typeName(qint64 type, SampleContext& context)
{
    // Looks up the canned type reply on every call; a missing reply or an unknown id gives an
    // empty name.
    const std::optional<QJsonObject> types = context.canned(kTypes);
    for (const QJsonValue& row : types ? types->value("Data").toArray() : QJsonArray()) {
        if (integer(row.toObject().value("EquipmentTypeID")) == type)
            return row.toObject().value("EquipmentTypeName").toString();
    }
    return QString(QLatin1String(""));
}

void OfficeDevicesRoad::seed()
{
    // Runs on the first request reply handles rather than at construction, so a clock fixed with
    // setNow before that request dates the seeded devices and records.
    if (m_seeded)
        return;
    m_seeded = true;
    const QDateTime at = now();
    struct Seed
    {
        const char16_t* name;
        qint64 type;
        const char16_t* typeName;
        qint64 cycle;
        int lastDaysAgo; // < 0: never maintained
        qint64 state;
        qint64 result;
    };
    // All seeds belong to estate 7 and the one maintainer. The last was never maintained, so it
    // has no record and empty times.
    static const Seed seeds[] = {
        {u"1号楼客梯", 1, u"电梯", 2, 5, 1, 1},
        {u"2号楼货梯", 1, u"电梯", 1, 10, 1, 1},
        {u"地下车库消防泵", 2, u"消防设施", 4, 120, 1, 2},
        {u"二次供水水箱", 3, u"供水设备", 3, 30, 1, 1},
        {u"南门配电柜", 4, u"配电设备", 2, -1, 2, 1},
    };
    for (const Seed& s : seeds) {
        // Ids come from the same counter add uses: the five seeds take 1 to 5, and added devices
        // continue from 6.
        const qint64 id = m_nextId++;
        QJsonObject device{{"EquipmentID", QString::number(id)},
                           {"EquipmentName", QString::fromUtf16(s.name)},
                           {"EquipmentType", QString::number(s.type)},
                           {"EquipmentTypeName", QString::fromUtf16(s.typeName)},
                           {"VillageID", "7"},
                           {"VillageName", estateName(7)},
                           {"MaintainCycleType", QString::number(s.cycle)},
                           {"MaintainUserID", kMaintainer},
                           {"MaintainUserName", kMaintainerName},
                           {"EquipmentState", QString::number(s.state)},
                           // A device never maintained has no result yet.
                           {"MaintainState", s.lastDaysAgo >= 0 ? QString::number(s.result) : QString()},
                           {"LastMaintainTime", ""},
                           {"NextMaintainTime", ""}};
        if (s.lastDaysAgo >= 0) {
            // The first seed, monthly and maintained 5 days ago, is due a month after that. The
            // pump, quarterly and maintained 120 days ago, is already past due, and so is the
            // weekly lift maintained 10 days ago.
            const QDateTime last = at.addDays(-s.lastDaysAgo);
            device["LastMaintainTime"] = last.toString(kTimeFormat);
            device["NextMaintainTime"] = nextTime(last, s.cycle).toString(kTimeFormat);
            // Each maintained seed gets one record whose due time equals its maintenance time;
            // result 2 gets the fault text.
            m_records[id].append(
                QJsonObject{{"MaintainUserName", kMaintainerName},
                            {"MaintainTime", last.toString(kTimeFormat)},
                            {"MaturityTime", last.toString(kTimeFormat)},
                            {"MaintainState", QString::number(s.result)},
                            {"Contents", s.result == 1 ? QStringLiteral("例行检查，运行正常")
                                                       : QStringLiteral("水泵密封件老化，已报修")}});
        }
        m_devices.append(device);
    }
}

std::optional<FixtureReply> OfficeDevicesRoad::reply(const FixtureRequest& request, SampleContext& context)
{
    const QString& path = request.path;
    if (path != kList && path != kAdd && path != kRecords && path != kMaintain && path != kModify &&
        path != kDelete && path != kFees)
        return std::nullopt;
    // Seeding happens before the sign-in check, so even a refused request fills the lists.
    seed();
    const QJsonObject fields = SampleContext::fields(request);
    const SampleAccount who = context.signedIn(request);
    if (!who.isValid())
        return SampleContext::notSignedIn();
    if (path == kFees) {
        // A resident's own house only.
        const QString house = text(fields.value("HouseID"));
        // A resident may ask without a HouseID, but a given one must be among the resident's
        // houses. The fee rows returned do not depend on the house.
        if (!who.isResident() || (!house.isEmpty() && !who.houses.contains(house)))
            return SampleContext::notAllowed();
        return fees(fields);
    }
    if (path == kList)
        return list(fields, who);
    if (path == kAdd)
        return add(fields, who, context);
    if (path == kRecords)
        return records(fields, who);
    if (path == kMaintain)
        return maintain(fields, who);
    if (path == kModify)
        return modify(fields, who, context);
    // The only path left here is the delete path.
    return remove(fields, who);
}

bool OfficeDevicesRoad::mayRead(const QJsonObject& device, const SampleAccount& who)
{
    // A device's maintainer reads it without office rights or the estate; the maintainer ids are
    // compared as text.
    return (who.has(SampleAccount::DeviceOffice) && who.serves(integer(device.value("VillageID")))) ||
           text(device.value("MaintainUserID")) == who.id;
}

bool OfficeDevicesRoad::mayChange(const QJsonObject& device, const SampleAccount& who)
{
    return who.has(SampleAccount::DeviceOffice) && who.serves(integer(device.value("VillageID")));
}

int OfficeDevicesRoad::indexOf(qint64 deviceId) const
{
    // Ids are compared as numbers, so "3" and 3 match. A bad id gives 0, which matches nothing
    // because ids start at 1.
    for (int i = 0; i < m_devices.size(); ++i) {
        if (integer(m_devices.at(i).value("EquipmentID")) == deviceId)
            return i;
    }
    return -1;
}

FixtureReply OfficeDevicesRoad::list(const QJsonObject& fields, const SampleAccount& who) const
{
    // An empty MaintainUserID lists every readable device; a given one keeps only that
    // maintainer's devices, still limited by mayRead.
    const QString maintainer = text(fields.value("MaintainUserID"));
    QJsonArray rows;
    for (const QJsonObject& device : m_devices) {
        if ((!maintainer.isEmpty() && text(device.value("MaintainUserID")) != maintainer) ||
            !mayRead(device, who))
            continue;
        rows.append(device);
    }
    return SampleContext::success(rows, QString(QLatin1String("")));
}

FixtureReply OfficeDevicesRoad::add(const QJsonObject& fields, const SampleAccount& who,
                                    SampleContext& context)
{
    const QString name = text(fields.value("EquipmentName")).trimmed();
    if (name.isEmpty())
        return SampleContext::failure(QStringLiteral("请输入设备名"));
    const qint64 type = integer(fields.value("EquipmentType"));
    const qint64 estate = integer(fields.value("VillageID"));
    // The only access check is that the caller serves the estate sent. Type, cycle and maintainer
    // are stored as given.
    if (!who.serves(estate))
        return SampleContext::notAllowed();
    const qint64 id = m_nextId++;
    // A new device starts in state 1 with no result and empty times until it is first maintained.
    m_devices.append(QJsonObject{{"EquipmentID", QString::number(id)},
                                 {"EquipmentName", name},
                                 {"EquipmentType", QString::number(type)},
                                 {"EquipmentTypeName", typeName(type, context)},
                                 {"VillageID", QString::number(estate)},
                                 {"VillageName", estateName(estate)},
                                 {"MaintainCycleType", text(fields.value("MaintainCycleType"))},
                                 {"MaintainUserID", text(fields.value("MaintainUserID"))},
                                 {"MaintainUserName", text(fields.value("MaintainUserName"))},
                                 {"EquipmentState", "1"},
                                 {"MaintainState", ""},
                                 {"LastMaintainTime", ""},
                                 {"NextMaintainTime", ""}});
    return SampleContext::success(QString(QLatin1String("")), QStringLiteral("添加成功"));
}

FixtureReply OfficeDevicesRoad::records(const QJsonObject& fields, const SampleAccount& who) const
{
    // An unknown device id is not refused: it succeeds with whatever is stored under that id,
    // which is normally an empty array.
    const int index = indexOf(integer(fields.value("EquipmentID")));
    if (index >= 0 && !mayRead(m_devices.at(index), who))
        return SampleContext::notAllowed();
    return SampleContext::success(m_records.value(integer(fields.value("EquipmentID"))),
                                  QString(QLatin1String("")));
}

FixtureReply OfficeDevicesRoad::maintain(const QJsonObject& fields, const SampleAccount& who)
{
    const int index = indexOf(integer(fields.value("EquipmentID")));
    if (index < 0)
        return SampleContext::failure(QStringLiteral("设备不存在"));
    QJsonObject& device = m_devices[index];
    // Recorded by its own maintainer only, under the maintainer's own name.
    if (text(device.value("MaintainUserID")) != who.id)
        return SampleContext::notAllowed();
    const QDateTime at = now();
    // The result sent becomes both the record's result and the device's; a missing one gives 0.
    const qint64 result = integer(fields.value("MaintainState"));
    // The record's due time is the date the device was due before this maintenance. A device never
    // maintained has none, so the maintenance time itself is recorded.
    const QString due = text(device.value("NextMaintainTime"));
    // prepend keeps the records newest first.
    m_records[integer(device.value("EquipmentID"))].prepend(
        QJsonObject{{"MaintainUserName", text(device.value("MaintainUserName"))},
                    {"MaintainTime", at.toString(kTimeFormat)},
                    {"MaturityTime", due.isEmpty() ? at.toString(kTimeFormat) : due},
                    {"MaintainState", QString::number(result)},
                    {"Contents", text(fields.value("Contents"))}});
    device["LastMaintainTime"] = at.toString(kTimeFormat);
    device["MaintainState"] = QString::number(result);
    // The next due date counts from now, not from the old due date: a monthly device maintained
    // late on the 20th is next due on the 20th of the following month.
    device["NextMaintainTime"] =
        nextTime(at, integer(device.value("MaintainCycleType"))).toString(kTimeFormat);
    return SampleContext::success(QString(QLatin1String("")), QStringLiteral("提交成功"));
}

FixtureReply OfficeDevicesRoad::modify(const QJsonObject& fields, const SampleAccount& who,
                                       SampleContext& context)
{
    const int index = indexOf(integer(fields.value("EquipmentID")));
    if (index < 0)
        return SampleContext::failure(QStringLiteral("设备不存在"));
    QJsonObject& device = m_devices[index];
    // The caller needs office rights for the device's current estate and must also serve the
    // estate it is moved to.
    if (!mayChange(device, who) || !who.serves(integer(fields.value("VillageID"))))
        return SampleContext::notAllowed();
    // Type, cycle and estate are always overwritten, so leaving one out resets it (a type of 0
    // with an empty name). Maintainer and state change only when sent, and the device name never
    // changes here.
    const qint64 type = integer(fields.value("EquipmentType"));
    device["EquipmentType"] = QString::number(type);
    device["EquipmentTypeName"] = typeName(type, context);
    device["MaintainCycleType"] = text(fields.value("MaintainCycleType"));
    if (fields.contains("MaintainUserID")) {
        device["MaintainUserID"] = text(fields.value("MaintainUserID"));
        device["MaintainUserName"] = text(fields.value("MaintainUserName"));
    }
    if (fields.contains("EquipmentState"))
        device["EquipmentState"] = text(fields.value("EquipmentState"));
    const qint64 estate = integer(fields.value("VillageID"));
    device["VillageID"] = QString::number(estate);
    device["VillageName"] = estateName(estate);
    return SampleContext::success(QString(QLatin1String("")), QStringLiteral("修改成功"));
}

FixtureReply OfficeDevicesRoad::remove(const QJsonObject& fields, const SampleAccount& who)
{
    // Ids may be separated by commas or '#': "2,4#5" names three devices.
    static const QRegularExpression separators(QStringLiteral("[,#]"));
    const QStringList ids = text(fields.value("DelIdList")).split(separators, Qt::SkipEmptyParts);
    // All or nothing: one device of another estate refuses the whole list.
    for (const QString& id : ids) {
        // Unknown ids are skipped in both passes rather than refused.
        const int index = indexOf(id.toLongLong());
        if (index >= 0 && !mayChange(m_devices.at(index), who))
            return SampleContext::notAllowed();
    }
    int removed = 0;
    for (const QString& id : ids) {
        // indexOf runs again for each id because removals shift the indices. A repeated id is
        // removed once and skipped the second time.
        const int index = indexOf(id.toLongLong());
        if (index >= 0) {
            m_records.remove(integer(m_devices.at(index).value("EquipmentID")));
            m_devices.removeAt(index);
            ++removed;
        }
    }
    // Success needs at least one removal, so a list of only unknown ids fails.
    if (removed == 0)
        return SampleContext::failure(QStringLiteral("设备不存在"));
    return SampleContext::success(QString(QLatin1String("")), QStringLiteral("删除成功"));
}

FixtureReply OfficeDevicesRoad::fees(const QJsonObject& fields) const
{
    // Two years of monthly records up to this month, oldest first; months outside the period sent are left
    // out (a request without one gets them all).
    const QString start = text(fields.value("StartTime"));
    const QString end = text(fields.value("EndTime"));
    // Months are compared as yyyy-MM texts and both ends are inclusive. A start with a day
    // appended excludes its own month, because the shorter month text sorts before it.
    const QDate thisMonth(now().date().year(), now().date().month(), 1);
    QJsonArray rows;
    for (int back = 23; back >= 0; --back) {
        const QString month = thisMonth.addMonths(-back).toString(QStringLiteral("yyyy-MM"));
        if ((!start.isEmpty() && month < start) || (!end.isEmpty() && month > end))
            continue;
        // The three latest months (back 0 to 2) are unpaid; the older 21 are settled.
        const bool settled = back >= 3;
        // Amounts are in cents, and water varies with back % 5: back 0 gives 4200 and back 4 gives
        // 5440, so totals run from 51200 to 52440.
        const int property = 32000, parking = 15000, water = 4200 + (back % 5) * 310;
        const int total = property + parking + water;
        // An unsettled month shows only the property fee paid and owes a 150 cent penalty. Its
        // sub-items split that as 100 for parking and 50 for water.
        QJsonObject record = feeAmounts(QStringLiteral("%1月物业账单").arg(month), month, total,
                                        settled ? total : property, settled ? 0 : 150);
        // Every third month is one item alone, without sub-items.
        if (back % 3 != 1) {
            // Sub-items are attached when back % 3 is 0 or 2, so back 1, 4, 7 and so on stand
            // alone. The three sub-item amounts add up to the record's payable total.
            record["ChildPay"] =
                QJsonArray{feeAmounts(QStringLiteral("物业服务费"), month, property, property, 0),
                           feeAmounts(QStringLiteral("停车管理费"), month, parking, settled ? parking : 0,
                                      settled ? 0 : 100),
                           feeAmounts(QStringLiteral("公摊水电费"), month, water, settled ? water : 0,
                                      settled ? 0 : 50)};
        }
        rows.append(record);
    }
    return SampleContext::success(rows, QString(QLatin1String("")));
}
