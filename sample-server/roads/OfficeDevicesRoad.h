#pragma once

#include "sample-server/SampleRoad.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

// Equipment maintenance and property fees while the sample server runs: the device list (action 32), adding
// (33), maintenance records (38), recording a maintenance (39), changing (40) and deleting (41) devices,
// and the fee records of a period (56). Devices start as a mix of types and cycles assigned to 13900000002,
// some maintained for this cycle and some due; fee records cover the last two years with sub-items.
class OfficeDevicesRoad : public SampleRoad
{
public:
    OfficeDevicesRoad();

    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;

    // The clock the road reads (tests of the road fix it).
    void setNow(const QDateTime& now) { m_now = now; }

private:
    QDateTime now() const;
    void seed();
    // The office of a device's estate reads and changes it; its maintainer reads it and records its
    // maintenance.
    static bool mayRead(const QJsonObject& device, const SampleAccount& who);
    static bool mayChange(const QJsonObject& device, const SampleAccount& who);
    FixtureReply list(const QJsonObject& fields, const SampleAccount& who) const;
    FixtureReply add(const QJsonObject& fields, const SampleAccount& who, SampleContext& context);
    FixtureReply records(const QJsonObject& fields, const SampleAccount& who) const;
    FixtureReply maintain(const QJsonObject& fields, const SampleAccount& who);
    FixtureReply modify(const QJsonObject& fields, const SampleAccount& who, SampleContext& context);
    FixtureReply remove(const QJsonObject& fields, const SampleAccount& who);
    FixtureReply fees(const QJsonObject& fields) const;
    int indexOf(qint64 deviceId) const;
    static QString typeName(qint64 type, SampleContext& context);
    static QString estateName(qint64 estate);
    QDateTime nextTime(const QDateTime& from, qint64 cycle) const;

    QDateTime m_now;
    bool m_seeded = false;
    QList<QJsonObject> m_devices;
    QHash<qint64, QJsonArray> m_records; // device id -> its maintenance records, newest first
    qint64 m_nextId = 1;
};
