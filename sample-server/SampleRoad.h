#pragma once

#include "tests/support/FixtureReply.h"
#include "tests/support/FixtureRequest.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class UploadStore;

// An account as the server knows it: who it is, and what it may do. Staff accounts hold the modules their
// sign-in lists (the app shows one tile per module) and serve the estates their estate list names; residents
// own the houses of their sign-in.
struct SampleAccount
{
    // The staff modules, by the "RowID" of the sign-in's "ModuleList".
    enum Module : int {
        RepairOrders = 22,    // 我的维修单: grab, arrive at and complete repairs
        ServiceDesk = 23,     // 服务中心: the estate's requests, dispatch, timeliness check
        RepairFees = 24,      // 报修收费: settle completed repairs
        Complaints = 25,      // 业主投诉: assign complaints
        DeviceOffice = 26,    // 设备维护: add, change and delete devices
        Notices = 27,         // 社区通知: the office's notices
        MyApprovals = 37,     // 我的审批: file one's own approvals
        ManageApprovals = 38, // 管理审批: decide approvals
        MyMaintenance = 39,   // 我的维护: maintain the devices one is assigned
    };

    QString id; // the mobile number
    bool staff = false;
    QSet<int> modules;
    QSet<qint64> estates;
    QStringList houses; // a resident's "HouseID"s

    bool isValid() const { return !id.isEmpty(); }
    bool isResident() const { return isValid() && !staff; }
    bool has(int module) const { return staff && modules.contains(module); }
    bool serves(qint64 estate) const { return estates.contains(estate); }
};

// What a road may ask of the server around it. One context serves every road of one data folder; calls
// to the roads are serialised, so neither the context nor a road needs a lock of its own.
class SampleContext
{
public:
    // Where the sessions a request may carry come from. Issued: only those a sign-in issued while the server
    // runs, random each time (what the demo runs). Fixed, for tests that script their accounts: the
    // sessions the canned sign-in replies name are known from the start too, and a sign-in answers them.
    enum class Sessions { Issued, Fixed };

    // Uploaded files are kept in `uploadFolder`, or in a folder of the context's own that goes with it.
    explicit SampleContext(QString dataDirectory, const QString& uploadFolder = QString(),
                           Sessions sessions = Sessions::Issued);
    ~SampleContext();

    QString dataDirectory() const { return m_data; }

    // The account (its mobile number) that signed in with the request's "Session"; empty without a known
    // session. Whatever else the request names ("UserID" among them) never picks the account.
    QString account(const FixtureRequest& request) const;
    // The request's "Session" as sent; empty without one.
    static QString sessionOf(const FixtureRequest& request);
    // That account with its roles; an invalid one without a known session.
    SampleAccount signedIn(const FixtureRequest& request) const;
    // A known account by its number; an invalid one when there is none.
    SampleAccount accountOf(const QString& id) const;
    void addAccount(const SampleAccount& account);
    // Signs `account` in (its password checked already): a new session no one can guess, or with fixed
    // sessions the one its canned reply names (`cannedSession`) when there is one. An account keeps its
    // latest kSessionsPerAccount sessions; older ones end.
    QString openSession(const QString& account, const QString& cannedSession = QString());
    // Ends every session of `account` but `keep` (a password change keeps the session that made it).
    void endSessions(const QString& account, const QString& keep = QString());
    static constexpr int kSessionsPerAccount = 16;
    // A fresh session that no one can guess: 128 bits from the system's random source, in hex.
    static QString newSession();

    // A number whose SMS code was just verified through this server's gateway may register or set a new
    // password once, within ten minutes: nobody else can take over an account by its number alone.
    void noteVerified(const QString& phone);
    bool takeVerified(const QString& phone);

    // The files the app uploaded, kept on disk and served back while the server runs.
    UploadStore& uploads() { return *m_uploads; }
    const UploadStore& uploads() const { return *m_uploads; }

    // The request's fields as one object: the JSON body as sent, or the form fields as texts.
    static QJsonObject fields(const FixtureRequest& request);
    // What the canned files answer to `path` for `account` ("services/GetUser.ashx", "13800000001"), parsed;
    // nothing when no file answers.
    std::optional<QJsonObject> canned(const QString& path, const QString& account = QString()) const;

    // Reply envelopes as the property-service server writes them.
    static FixtureReply success(const QJsonValue& data = QJsonValue(QString()),
                                const QString& result = QStringLiteral("操作成功"));
    static FixtureReply failure(const QString& result, int code = 0);
    // The refusals every road answers: without a known session (the app goes to its sign-in), and for an
    // account whose role or estate does not allow the action (the app shows the text).
    static FixtureReply notSignedIn();
    static FixtureReply notAllowed();

private:
    void loadAccounts();
    void addSession(const QString& session, const QString& account);

    QString m_data; // canonical
    const Sessions m_sessions;
    QHash<QString, QString> m_accountBySession;
    QHash<QString, QStringList> m_sessionsByAccount; // oldest first
    QHash<QString, SampleAccount> m_accounts;
    QHash<QString, QDeadlineTimer> m_verified;
    std::unique_ptr<UploadStore> m_uploads;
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
