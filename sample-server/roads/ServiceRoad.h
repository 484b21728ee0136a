#pragma once

#include "sample-server/SampleRoad.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#define KESTRUNE_SERVICE_ACTION(path, function)                                                              \
    static const bool kestruneServiceAction_##function =                                                     \
        (ServiceRoad::addAction(QStringLiteral(path), function), true)

// Service requests while the sample server runs: filed by residents, listed for them and for the office,
// read in detail, answered in their reply thread and rated. Each request keeps its whole life (states 1 to
// 7, the resident's photos, the dispatch, the worker's arrival and completion with photos, materials and
// costs, the office's check, the rating, the replies), so the later steps only add their actions. The
// requests of the demo start from roads/ServiceRoad.json and roads/ServiceRoad.<step>.json in the data
// folder; photos filed with a request are kept in the upload store and served (GET) at the paths the request
// records.
class ServiceRoad : public SampleRoad
{
public:
    struct Request
    {
        QString account;     // the resident who filed it
        qint64 category = 1; // 1 repair, 2 complaint, 3 consultation, 4 other
        qint64 villageId = 0;
        QStringList workerIds; // the workers it was dispatched to; once grabbed, the one who holds it
        QJsonObject row;       // the record as the detail sends it
        QJsonArray replies;
    };

    // One call of an action on the request life: the signed-in account and the request's fields.
    struct Call
    {
        const FixtureRequest& request;
        SampleContext& context;
        QString account;
        QJsonObject fields;
        SampleAccount who; // the account with its roles
    };
    using Action = FixtureReply (*)(ServiceRoad& road, const Call& call);

    // The steps after filing (dispatch, grab, arrival, completion, settlement, complaints...) add their
    // actions from their own files beside this one:
    //     KESTRUNE_SERVICE_ACTION("services/SomeAction.ashx", someAction);
    // An action answers only signed-in calls; the others get "请先登录". Which kind of account and which
    // module an action needs is checked before (SampleAccess); an action checks the request it is asked
    // about (its estate, its workers, its owner).
    static void addAction(const QString& path, Action action);

    std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) override;

    QList<Request>& requests() { return m_requests; }
    const QList<Request>& requests() const { return m_requests; }
    Request* find(qint64 serviceId);
    // The user name of an account as its canned profile gives it; the account itself when none does.
    QString nameOf(const QString& account, const SampleContext& context) const;
    // Keeps the request's uploaded files in the upload store while the server runs and returns the paths
    // they are served at ("upload/service/<prefix>_<n>.jpg"); nothing when one could not be kept.
    static std::optional<QStringList> keepPhotos(const FixtureRequest& request, SampleContext& context,
                                                 const QString& prefix);
    // Whether the account may read and answer a request: the resident who filed it, or staff of its estate
    // who work on requests (service desk, complaints, repairs, settlement).
    static bool mayFollow(const Request& request, const SampleAccount& account);

    // A new request's "ServiceID" (requests filed by later steps' actions take theirs here too).
    qint64 takeId() { return m_nextId++; }
    // A number sent either as a JSON number or as text; 0 for anything else.
    static qint64 integer(const QJsonValue& value);
    // The time as the server writes it ("yyyy-MM-dd HH:mm").
    static QString now();

private:
    void seed(const SampleContext& context);

    FixtureReply submit(const FixtureRequest& request, const SampleAccount& account, SampleContext& context);
    FixtureReply residentList(const QJsonObject& fields, const QString& account) const;
    FixtureReply officeList(const QJsonObject& fields, const SampleAccount& account) const;
    FixtureReply stateCounts(const QJsonObject& fields, const SampleAccount& account) const;
    FixtureReply detail(const QJsonObject& fields, const SampleAccount& account);
    FixtureReply replies(const QJsonObject& fields, const SampleAccount& account);
    FixtureReply addReply(const QJsonObject& fields, const SampleAccount& account,
                          const SampleContext& context);
    FixtureReply rate(const QJsonObject& fields, const QString& account);

    bool m_seeded = false;
    qint64 m_nextId = 1;
    QList<Request> m_requests; // oldest first
};
