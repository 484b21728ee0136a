#pragma once

#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What a road may ask of the server around it. One context serves every road of one data folder; calls
// to the roads are serialised, so neither the context nor a road needs a lock of its own.
class SampleContext
{
public:
    explicit SampleContext(QString dataDirectory);

    QString dataDirectory() const { return m_data; }

    // The account (its mobile number) that signed in with the request's "Session"; without a known session,
    // the request's "UserID"; empty when neither.
    QString account(const FixtureRequest& request) const;
    // The sessions of the canned sign-in replies are known from the start; a road that signs in an account
    // of its own adds its session here.
    void addSession(const QString& session, const QString& account);

    // The request's fields as one object: the JSON body as sent, or the form fields as texts.
    static QJsonObject fields(const FixtureRequest& request);
    // What the canned files answer to `path` for `account` ("services/GetUser.ashx", "13800000001"), parsed;
    // nothing when no file answers.
    std::optional<QJsonObject> canned(const QString& path, const QString& account = QString()) const;

    // Reply envelopes as the property-service server writes them.
    static FixtureReply success(const QJsonValue& data = QJsonValue(QString()),
                                const QString& result = QStringLiteral("操作成功"));
    static FixtureReply failure(const QString& result, int code = 0);

private:
    QString m_data; // canonical
    QHash<QString, QString> m_accountBySession;
};

// A road keeps the state of one area (accounts, service requests, approvals...) while the server runs, so
// that what the app changes shows up in what it reads next.
class SampleRoad
{
public:
    virtual ~SampleRoad() = default;
    // The answer to a POST of an action this road keeps state for, or to a GET of a file it keeps (an
    // uploaded photo); nothing lets the next road, then the canned files, answer.
    virtual std::optional<FixtureReply> reply(const FixtureRequest& request, SampleContext& context) = 0;
};

// Roads register themselves from their own source file, in sample-server/roads/:
//     KESTRUNE_SAMPLE_ROAD(ServiceRoad)
// and are asked in the order of their names.
struct SampleRoadRegistration
{
    using Factory = std::function<std::unique_ptr<SampleRoad>()>;
    SampleRoadRegistration(const char* name, Factory make);
};

#define KESTRUNE_SAMPLE_ROAD(Class)                                                                          \
    static const SampleRoadRegistration kestruneSampleRoad_##Class(                                          \
        #Class, [] { return std::unique_ptr<SampleRoad>(new Class); })
