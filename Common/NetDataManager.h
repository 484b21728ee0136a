#pragma once

#include "CallbackRequest.h"
#include "FormFields.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QNetworkAccessManager;

// The client of the property-service server: one POST per action, at most 50 transfers at once (the rest
// wait in the queue), a new request of an action cancelling one of the same action still in flight, and
// one request method per server action. Main thread only.
//
// A screen calls a request method with a callback that holds the screen weakly:
//
//     NetDataManager::sharedInstance()->fetchRepairManWithCallBack(
//         [self = QPointer(this)](const QJsonObject& reply) { if (self) self->showWorkers(reply); });
//
// The callback runs only for replies (any HTTP status; an empty object when the body was not a JSON
// object). A request that ends without a reply (transport failure, time-out, empty body) shows its message
// in the progress overlay and calls no callback; a screen that must learn of it (to stop a refresh control)
// sets a no-reply block on the returned request:
//
//     if (auto* request = NetDataManager::sharedInstance()->fetchRepairManWithCallBack(...))
//         request->setNoReplyBlock([self = QPointer(this)] { if (self) self->endRefreshing(); });
//
// Request methods return the queued request (nothing when they send nothing); it stays valid until control
// returns to the event loop.
class NetDataManager : public QObject
{
    Q_OBJECT
public:
    using CallbackBlock = CallbackRequest::CallBackBlock;

    static constexpr int kDefaultMaxConcurrentOperationCount = 50;
    static constexpr int kDefaultTimeOutMs = 30000;

    static NetDataManager* sharedInstance();
    static void destroyInstance();

    // --- Request mechanics ---------------------------------------------------------------------------------

    // Queues a POST of the raw bytes (JSON text, declared as such) to the action's URL. Unless appendData
    // holds "noCancelLastRequest", requests of the same action still waiting or running are cancelled first.
    CallbackRequest* postData(const QByteArray& data, int act, const QJsonObject& appendData);
    CallbackRequest* postData(const QByteArray& data, int act, const QJsonObject& appendData,
                              CallbackBlock callbackBlock);
    // Queues a form POST: multipart with one part "File%d" (from 1) per buffer when there are files,
    // URL-encoded otherwise.
    CallbackRequest* postFileData(const FormFields& fields, int act, const QJsonObject& appendData,
                                  const QList<QByteArray>& data, CallbackBlock callbackBlock);
    // Cancels every waiting or running request of the action: its callback never runs and no message shows.
    void stopRequestByAct(int act);

    // The JSON text of a dictionary or list in the form the server expects (JsonTextWriter).
    static QString getJsonStrFromData(const QJsonValue& data);
    // The parsed value of a JSON text; an undefined value when it does not parse.
    static QJsonValue getDataFromJson(const QString& json);
    // The action's URL: ServerBaseURL followed by its path; the base URL alone for a number without one.
    static QString urlByAct(int act);

    // --- Settings (tests shorten them) ---------------------------------------------------------------------

    int maxConcurrentOperationCount() const { return m_maxConcurrentOperationCount; }
    void setMaxConcurrentOperationCount(int count);
    int timeOutMs() const { return m_timeOutMs; }
    void setTimeOutMs(int ms) { m_timeOutMs = ms; }

    // Seconds since 1970 as used for photo names; tests fix it.
    using Clock = std::function<double()>;
    void setClock(Clock clock);
    double currentTime() const;

    // --- Inspection ----------------------------------------------------------------------------------------

    int runningCount() const { return int(m_running.size()); }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    NetDataManager();
    ~NetDataManager() override;

    CallbackRequest* enqueue(CallbackRequest* request, const QJsonObject& appendData);
    void startWaitingRequests();
    void onRequestEnded(CallbackRequest* request);
    QNetworkAccessManager* managerWithFreeConnection();

    int m_maxConcurrentOperationCount = kDefaultMaxConcurrentOperationCount;
    int m_timeOutMs = kDefaultTimeOutMs;
    Clock m_clock;

    QList<CallbackRequest*> m_waiting;
    QList<CallbackRequest*> m_running;
    // Qt opens at most six connections to one host per access manager, so the transfers are spread over
    // as many managers as the concurrency limit needs.
    std::vector<QNetworkAccessManager*> m_managers;
    QHash<QNetworkAccessManager*, int> m_transfersByManager;
    QHash<CallbackRequest*, QNetworkAccessManager*> m_managerByRequest;
};
