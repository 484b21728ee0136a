#pragma once

#include "sample-server/SampleRoad.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// Service requests while the sample server runs: filed by residents, listed for them and for the office,
// read in detail, answered in their reply thread and rated. Each request keeps its whole life (states 1 to
// 7, the resident's photos, the dispatch, the worker's arrival and completion with photos, materials and
// costs, the office's check, the rating, the replies), so the later steps only add their actions. The
// requests of the demo start from roads/ServiceRoad.json in the data folder; photos filed with a request
// are kept and served (GET) at the paths the request records.
class ServiceRoad : public SampleRoad
{
public:
    struct Request
    {
        QString account;     // the resident who filed it
        qint64 category = 1; // 1 repair, 2 complaint, 3 consultation, 4 other
        qint64 villageId = 0;
        QStringList workerIds; // the workers it was dispatched to
        QJsonObject row;       // the record as the detail sends it
        QJsonArray replies;
    };

    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;

    const QList<Request>& requests() const { return m_requests; }

private:
    void seed(const SampleContext& context);
    Request* find(qint64 serviceId);
    QString nameOf(const QString& account, const SampleContext& context) const;

    FixtureReply submit(const FixtureRequest& request, const QString& account, const SampleContext& context);
    FixtureReply residentList(const QJsonObject& fields, const QString& account) const;
    FixtureReply officeList(const QJsonObject& fields) const;
    FixtureReply stateCounts(const QJsonObject& fields) const;
    FixtureReply detail(const QJsonObject& fields);
    FixtureReply replies(const QJsonObject& fields);
    FixtureReply addReply(const QJsonObject& fields, const QString& account, const SampleContext& context);
    FixtureReply rate(const QJsonObject& fields, const QString& account);

    bool m_seeded = false;
    qint64 m_nextId = 1;
    QList<Request> m_requests;           // oldest first
    QHash<QString, QByteArray> m_photos; // uploaded photos by the path they are served at
};
